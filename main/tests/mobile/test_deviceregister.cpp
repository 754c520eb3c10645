// The register of mobile devices: the owner lists, the rows a new, changed or deleted device
// leaves, the registration from the bill items, and how an owner is shown.

#include "main/tests/mobile/mobiletesting.h"

#include "main/core/mobile/deviceregister.h"
#include "testsupport/rights.h"

using namespace klv;
using namespace klv::mobile;

class DeviceRegistry : public mobiletest::MobileSite {
protected:
    void extension(const std::string& code, const std::string& name, const std::string& valid)
    {
        Database(site).execute("INSERT INTO \"mellek.dbf\" (MELLEK, NEV, Valid) VALUES (:c, :n, :v)",
                               {{"c", code}, {"n", name}, {"v", valid}});
    }
    void pin(const std::string& code, const std::string& name)
    {
        Database(site).execute("INSERT INTO \"pinkod.dbf\" (KOD, NEV) VALUES (:c, :n)", {{"c", code}, {"n", name}});
    }
};

TEST_F(DeviceRegistry, OwnerListsDevicesAndTheirRows)
{
    extension("200", "Nagy Béla", "2200-12-31");
    extension("100", "Kiss Anna", "2025-12-31");
    extension("100", "Kiss Anna Mária", "2200-12-31");
    pin("9001", "Projekt");
    Database db(site);
    DeviceRegister reg(db);

    // The extensions go in as 200, 100, 100 but come back with 100 first and 200 last, and both
    // versions of 100 are kept. ownerIndex gives the first row of a code.
    const auto extensions = reg.owners(false);
    ASSERT_EQ(extensions.size(), 4u);  // the "no owner" entry, then a row per version
    EXPECT_EQ(extensions[0].code, kNoOwner);
    EXPECT_EQ(extensions[1].code, "100");
    EXPECT_EQ(extensions[3].code, "200");
    EXPECT_EQ(ownerIndex(extensions, "100"), 1);
    // The PIN-code list holds the no-owner entry and the one PIN inserted, so it has two entries.
    const auto pins = reg.owners(true);
    ASSERT_EQ(pins.size(), 2u);

    reg.insert(klvtest::granted<klv::rights::MobEszk>(), {"100", "30 111 1111", true, false});
    reg.insert(klvtest::granted<klv::rights::MobEszk>(), {kNoOwner, "30 222 2222", false, false});
    reg.insert(klvtest::granted<klv::rights::MobEszk>(), {"9001", "30 333 3333", true, true});
    reg.insert(klvtest::granted<klv::rights::MobEszk>(), {"", "30 444 4444", false, true});
    const std::vector<std::vector<std::string>> rows = {{"30 111 1111", "100", "M", "I"},
                                                        {"30 222 2222", kNoOwner, "M", ""},
                                                        {"30 333 3333", "9001", "P", "I"},
                                                        {"30 444 4444", "", "P", ""}};
    EXPECT_EQ(devices(), rows);

    // A changed number changes the row; the bill items keep the old one.
    Database(site).execute("INSERT INTO \"TMOBIL.DBF\" (ESZKOZ, IDOPONT) VALUES ('30 111 1111', 46000)");
    // The update finds its row by the old number. The row takes owner 200 and, being not billable,
    // an empty last column.
    reg.update(klvtest::granted<klv::rights::MobEszk>(), "30 111 1111", {"200", "30 555 5555", false, false});
    reg.remove(klvtest::granted<klv::rights::MobEszk>(), "30 222 2222");
    const std::vector<std::vector<std::string>> changed = {
        {"30 333 3333", "9001", "P", "I"}, {"30 444 4444", "", "P", ""}, {"30 555 5555", "200", "M", ""}};
    EXPECT_EQ(devices(), changed);
    EXPECT_EQ(filed()[0].device, "30 111 1111");

    // devices() gives the same three in the same order, so its first entry is the PIN device 30
    // 333 3333.
    const auto list = reg.devices();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_TRUE(list[0].pinOwner);
    EXPECT_TRUE(list[0].billable);
}

TEST_F(DeviceRegistry, RegistrationFromTheBillItemsAddsOnlyUnknownDevices)
{
    Database db(site);
    // The bill items hold 30 999 9999 twice, one registered number, and 'ab 1', which differs from
    // the registered 'AB 1' only by case.
    db.exec("INSERT INTO \"TMOBIL.DBF\" (ESZKOZ, IDOPONT) VALUES ('30 999 9999', 1), ('30 111 1111', 2), "
            "('30 999 9999', 3), ('ab 1', 4)");
    DeviceRegister reg(db);
    reg.insert(klvtest::granted<klv::rights::MobEszk>(), {"100", "30 111 1111", true, false});
    reg.insert(klvtest::granted<klv::rights::MobEszk>(), {"", "AB 1", true, false});
    // Only 30 999 9999 is added, and only once, since the lowercase 'ab 1' counts as known. The
    // new device gets no owner, M and I.
    const auto added = reg.registerFromBills(klvtest::granted<klv::rights::MobEszk>(), reg.devices());
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].number, "30 999 9999");
    const std::vector<std::vector<std::string>> rows = {
        {"30 111 1111", "100", "M", "I"}, {"30 999 9999", kNoOwner, "M", "I"}, {"AB 1", "", "M", "I"}};
    EXPECT_EQ(devices(), rows);
    // A second run against the fresh device list adds nothing.
    EXPECT_TRUE(reg.registerFromBills(klvtest::granted<klv::rights::MobEszk>(), reg.devices()).empty());
}

TEST_F(DeviceRegistry, AnOwnerThatIsGoneOrNoneIsShownAsNoOwner)
{
    const std::vector<Owner> pins = {{kNoOwner, kNoOwner}, {"9001", "Projekt"}};
    // Every case is a billable PIN-owned device. Only an owner found in the PIN list gets the P:
    // kind with its code and its name; any other shows an empty kind and the no-owner name.
    struct {
        Device device;
        std::string kindAndCode, name;
    } cases[] = {
        {{"9001", "1", true, true}, "P:9001", "Projekt"},
        {{"9002", "1", true, true}, "", kNoOwner},  // a PIN code deleted since
        {{kNoOwner, "1", true, true}, "", kNoOwner},
        {{"", "1", true, true}, "", kNoOwner},
    };
    for (const auto& c : cases) {
        const OwnerText t = ownerText(c.device, pins);
        EXPECT_EQ(t.kindAndCode, c.kindAndCode) << c.device.owner;
        EXPECT_EQ(t.name, c.name) << c.device.owner;
    }
}
