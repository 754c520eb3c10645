/*
 * Reads and writes the device register TESZKOZ.DB and the owner lists of mellek.dbf and
 * pinkod.dbf, and turns a device's owner into the texts a list shows. The write methods take a
 * MobEszk right proof, and registerFromBills goes through insert, so devices found in bills get
 * the same parameter forms as devices added by hand. A row stores the owner kind as RENDELVE "P"
 * or "M" and billability as SZAMLAZANDO "I" or an empty text, and devices() reads them back by
 * those same letters.
 */
#include "main/core/mobile/deviceregister.h"

#include <QString>

namespace klv::mobile {

std::vector<Owner> DeviceRegister::owners(bool pin)
{
    // The "no owner" entry comes first, so index 0 of every list stands for no owner; ownerText
    // relies on that.
    std::vector<Owner> list{{kNoOwner, kNoOwner}};
    Statement q = db_.prepare(pin ? "SELECT KOD AS C, NEV AS N FROM \"pinkod.dbf\" ORDER BY KOD"
                                  : "SELECT MELLEK AS C, NEV AS N FROM \"mellek.dbf\" ORDER BY MELLEK");
    while (q.next())
        list.push_back({q["C"].text(), q["N"].text()});
    return list;
}

std::vector<Device> DeviceRegister::devices()
{
    std::vector<Device> list;
    Statement q = db_.prepare("SELECT TULAJDONOS, ESZKOZ, RENDELVE, SZAMLAZANDO FROM \"TESZKOZ.DB\" ORDER BY ESZKOZ");
    while (q.next())
        list.push_back(
            {q["TULAJDONOS"].text(), q["ESZKOZ"].text(), q["SZAMLAZANDO"].text() == "I", q["RENDELVE"].text() == "P"});
    return list;
}

namespace {

Params deviceParams(const Device& d)
{
    return {{"o", d.owner}, {"d", d.number}, {"r", d.pinOwner ? "P" : "M"}, {"s", d.billable ? "I" : ""}};
}

}  // namespace

void DeviceRegister::insert(RightProof<rights::MobEszk>, const Device& device)
{
    db_.execute("INSERT INTO \"TESZKOZ.DB\" (TULAJDONOS, ESZKOZ, RENDELVE, SZAMLAZANDO) VALUES (:o, :d, :r, :s)",
                deviceParams(device));
}

void DeviceRegister::update(RightProof<rights::MobEszk>, const std::string& oldNumber, const Device& device)
{
    Params params = deviceParams(device);
    params.emplace_back("old", oldNumber);
    // NULLIF turns an empty old number into NULL and IS matches NULL, so an oldNumber of ""
    // rewrites the rows stored without a number.
    db_.execute("UPDATE \"TESZKOZ.DB\" SET TULAJDONOS = :o, ESZKOZ = :d, RENDELVE = :r, SZAMLAZANDO = :s "
                "WHERE ESZKOZ IS NULLIF(:old, '')",
                params);
}

void DeviceRegister::remove(RightProof<rights::MobEszk>, const std::string& number)
{
    db_.execute("DELETE FROM \"TESZKOZ.DB\" WHERE ESZKOZ IS NULLIF(:d, '')", {{"d", number}});
}

std::vector<Device> DeviceRegister::registerFromBills(RightProof<rights::MobEszk> right,
                                                      const std::vector<Device>& known)
{
    // Numbers are compared through QString without regard to case, so "abc" counts as known when
    // `known` holds "ABC".
    auto isKnown = [&](const std::string& number) {
        const QString n = QString::fromStdString(number);
        for (const Device& d : known)
            if (QString::fromStdString(d.number).compare(n, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    std::vector<Device> added;
    Statement q = db_.prepare("SELECT DISTINCT ESZKOZ FROM \"TMOBIL.DBF\" WHERE ESZKOZ IS NOT NULL ORDER BY ESZKOZ");
    while (q.next()) {
        const std::string number = q["ESZKOZ"].text();
        if (!isKnown(number))
            added.push_back({kNoOwner, number, true, false});
    }
    q.reset();
    for (const Device& d : added)
        insert(right, d);
    return added;
}

int ownerIndex(const std::vector<Owner>& owners, const std::string& code)
{
    for (size_t i = 0; i < owners.size(); ++i)
        if (owners[i].code == code)
            return static_cast<int>(i);
    return -1;
}

OwnerText ownerText(const Device& device, const std::vector<Owner>& ownersOfKind)
{
    const int at = ownerIndex(ownersOfKind, device.owner);
    // Index 0 is the "no owner" entry and -1 a code the list lacks; both give no code and the "no
    // owner" name.
    if (at <= 0 || device.owner == kNoOwner)
        return {{}, kNoOwner};
    return {std::string(device.pinOwner ? "P:" : "M:") + device.owner, ownersOfKind[static_cast<size_t>(at)].name};
}

}  // namespace klv::mobile
