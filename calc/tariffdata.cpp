/*
 * Loads the tariff model from the shared folder's tables into in-memory maps and prefix tries, and
 * answers the classification's look-ups from them. load clears the object and feeds every row
 * through the same add methods that fixtures call, then records the code lengths that bound the
 * prefix searches. A package-by-place row is stored as a PlaceTariff holding the index of its
 * PackagePlace in choices_. Its shown name, parsed tariff number and version list are filled in
 * lazily by resolve, on the first placeTariff after any add that cleared resolved_. Pairs of
 * integer ids share one 64-bit key built by key.
 */
#include "calc/tariffdata.h"

#include "calc/calchelpers.h"
#include "platform/store/database.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace klv::calc {

namespace {

// Keys as the look-ups compare them: an empty key field reads as the empty code.
std::string keyText(const Field& f) { return Trim(f.text()); }

}  // namespace

// Asks the database for the longest trimmed code, quoting the table and column names, and caps the
// answer at 17. A NULL maximum, from an empty table or one with only NULL codes, gives 0. For
// example, the codes '06' and '0620' give 4.
int MaxCodeLength(Database& db, const std::string& table, const std::string& column)
{
    try {
        Statement st = db.prepare("SELECT MAX(LENGTH(TRIM(" + quoteIdent(column) + "))) FROM " + quoteIdent(table));
        if (!st.next() || st.field(0).isNull())
            return 0;
        return static_cast<int>(std::min<int64_t>(st.field(0).integer(), 17));
    } catch (const std::exception&) {
        // Without the length every prefix up to the widest code column is tried.
        return 16;
    }
}

// The list is re-sorted stably after each append, so versions with the same VALID keep the order
// they were added in, and an empty VALID (nullopt) sorts before every date. resolved_ is cleared
// so that a place tariff resolved earlier to no versions is looked up again.
void TariffData::addTariff(int64_t package, int64_t tariffNumber, TariffVersion v)
{
    auto& list = tariffs_[key(package, tariffNumber)];
    list.push_back(std::move(v));
    resolved_ = false;
    std::stable_sort(list.begin(), list.end(),
                     [](const TariffVersion& a, const TariffVersion& b) { return a.valid < b.valid; });
}

// Assigning a fresh TariffData first drops every row from an earlier load or fixture, and it also
// invalidates the pointers handed out before.
void TariffData::load(Database& db)
{
    *this = TariffData();
    {
        Statement st = db.prepare("SELECT sz_kod, sz_azon FROM \"szolg.db\" ORDER BY rowid");
        while (st.next())
            addServicePackage(keyText(st.field(0)), st.field(1).integer());
    }
    {
        // Codes are trimmed, and blank ones are dropped by addCode.
        Statement st = db.prepare("SELECT kod, hely_id FROM \"kodok.db\"");
        while (st.next())
            addCode(keyText(st.field(0)), st.field(1).integer());
    }
    {
        // Rows are read in whatever order the query returns, and addPackagePlace keeps the first
        // row of each (place, package) pair. PR_Kod stays as trimmed text until resolve parses it.
        Statement st = db.prepare("SELECT Hely_ID, SP_ID, Hely_ID_Mod, PR_Kod, Sp_mod FROM \"csomag.db\"");
        while (st.next())
            addPackagePlace(st.field(0).integer(), st.field(1).integer(),
                            PackagePlace{st.field(2).integer(), Trim(st.field(3).text()), st.field(4).integer()});
    }
    {
        Statement st = db.prepare("SELECT Hely_ID, Hely FROM \"helynev.db\"");
        while (st.next())
            addPlace(st.field(0).integer(), st.field(1).text());
    }
    {
        Statement st = db.prepare("SELECT kod, varos FROM \"kodnvar.db\"");
        while (st.next())
            addCity(keyText(st.field(0)), st.field(1).text());
    }
    {
        Statement st = db.prepare("SELECT korzet, tol, hely_id FROM \"kodbelf.db\"");
        while (st.next())
            addBlock(keyText(st.field(0)), keyText(st.field(1)), st.field(2).integer());
    }
    {
        // The ORDER BY hands each (package, number) list its versions in VALID order, so the rows
        // are appended here without the sort that addTariff does.
        Statement st = db.prepare("SELECT * FROM \"tblDij.db\" ORDER BY Szolg_ID, Pr_ID, VALID");
        while (st.next()) {
            TariffVersion v;
            v.valid = st["VALID"].date();
            v.id = st["ID"].text();
            // Fee columns A0..A9 and I0..I9 are read by name into zone slots 0..9.
            for (int z = 0; z < 10; ++z) {
                v.a[z] = st["A" + std::to_string(z)].real();
                v.i[z] = st["I" + std::to_string(z)].real();
            }
            v.freeSeconds = st["Kedv"].integer();
            v.unitLength = st["Egyseghossz"].integer();
            v.zones = st["ZONAK"].text();
            v.imod = st["IMOD"].integer();
            // An empty ITIME leaves itimeSeconds at 0.
            if (auto t = st["ITIME"].time())
                v.itimeSeconds = t->secondsOfDay();
            v.firstPeriodRule = st["ELSO_IMP"].boolean();
            v.firstPeriodSeconds = st["ELSO_SEC"].integer();
            v.firstPeriodZone = st["ELSO_DIJ"].text();
            v.chargeGroup = st["DIJCSOP"].integer();
            tariffs_[key(st["Szolg_ID"].integer(), st["Pr_ID"].integer())].push_back(std::move(v));
        }
        resolved_ = false;
    }
    // The lengths are read after the rows, and they bound diallingCodes and servicePrefix for the
    // whole run.
    serviceCodeLength_ = MaxCodeLength(db, "szolg.db", "sz_kod");
    diallingCodeLength_ = MaxCodeLength(db, "kodok.db", "kod");
}

std::optional<std::pair<size_t, int64_t>> TariffData::servicePrefix(std::string_view number) const
{
    std::optional<std::pair<size_t, int64_t>> found;
    // Tries prefixes from serviceCodeLength_ characters down to 1. The callback returns true,
    // which stops the walk at the first hit, and that hit is the longest. A negative length is
    // clamped to 0.
    szolg_.longestFirst(number, 1, static_cast<size_t>(std::max(serviceCodeLength_, 0)),
                        [&](size_t n, int64_t package) {
                            found.emplace(n, package);
                            return true;
                        });
    return found;
}

const std::string* TariffData::city(std::string_view number) const
{
    const std::string* found = nullptr;
    // An empty code would name every number.
    kodnvar_.longestFirst(number, 1, number.size(), [&](size_t, const std::string& name) {
        // The pointer refers to the name held in kodnvar_, so it stays usable only while this
        // object is not reloaded.
        found = &name;
        return true;
    });
    return found;
}

void TariffData::addPackagePlace(int64_t place, int64_t package, PackagePlace p)
{
    if (csomag_.find(key(place, package)))
        return;  // the first row of a key is the one a key search finds
    PlaceTariff t;
    t.package = p.package;
    // choice is the index the PackagePlace receives in choices_ by the push_back that follows.
    t.choice = static_cast<uint32_t>(choices_.size());
    choices_.push_back(std::move(p));
    csomag_.add(key(place, package), t);
    resolved_ = false;
}

void TariffData::resolve() const
{
    // Runs from a const method, which is why csomag_ and resolved_ are mutable. For example,
    // PR_Kod '2' of package 1 gives number 2 and versions = tariff(1, 2). Text that does not parse
    // leaves hasNumber false and versions null.
    csomag_.forEach([&](PlaceTariff& t) {
        const PackagePlace& c = choices_[t.choice];
        t.shownName = placeName(c.shownPlace);
        try {
            t.number = ParseInteger(c.tariffNumber);
            t.hasNumber = true;
        } catch (const std::invalid_argument&) {
            t.hasNumber = false;  // the call that comes to it reports it
        }
        t.versions = t.hasNumber ? tariff(c.package, t.number) : nullptr;
    });
    resolved_ = true;
}

const PlaceTariff* TariffData::placeTariff(int64_t place, int64_t package) const
{
    // Every change through an add method clears resolved_, so the first look-up after a change
    // refills all entries.
    if (!resolved_)
        resolve();
    return csomag_.find(key(place, package));
}

const std::string* TariffData::placeName(int64_t place) const
{
    auto it = helynev_.find(place);
    return it == helynev_.end() ? nullptr : &it->second;
}

namespace {

// The key of a block: area, a separator no code holds, and the block's first number. Built on
// the stack for the look-up of every call.
class BlockKey {
public:
    // area "62" and from "123456" become the 9 bytes "62\x1f123456" in buffer_. Only keys longer
    // than the 48-byte buffer go to the heap.
    BlockKey(std::string_view area, std::string_view from)
    {
        if (area.size() + from.size() + 1 > sizeof buffer_) {
            long_.append(area).append(1, '\x1f').append(from);
            view_ = long_;
            return;
        }
        std::memcpy(buffer_, area.data(), area.size());
        buffer_[area.size()] = '\x1f';
        std::memcpy(buffer_ + area.size() + 1, from.data(), from.size());
        view_ = std::string_view(buffer_, area.size() + from.size() + 1);
    }
    // view_ points into this object's own buffer_ or long_, so a copy would point at the source's
    // memory.
    BlockKey(const BlockKey&) = delete;
    BlockKey& operator=(const BlockKey&) = delete;
    std::string_view view() const { return view_; }

private:
    char buffer_[48];
    std::string long_;
    std::string_view view_;
};

}  // namespace

void TariffData::addBlock(std::string_view area, std::string_view from, int64_t place)
{
    // The map stores an owning string, while look-ups use the view directly.
    kodbelf_.emplace(std::string(BlockKey(area, from).view()), place);
}

std::optional<int64_t> TariffData::block(std::string_view area, std::string_view from) const
{
    // The transparent StringHash and equal_to<> let find take the string_view, so a look-up builds
    // no std::string.
    auto it = kodbelf_.find(BlockKey(area, from).view());
    return it == kodbelf_.end() ? std::nullopt : std::optional<int64_t>(it->second);
}

const std::vector<TariffVersion>* TariffData::tariff(int64_t package, int64_t tariffNumber) const
{
    auto it = tariffs_.find(key(package, tariffNumber));
    // A key with an empty version list is reported as nullptr, the same as an absent tariff.
    return it == tariffs_.end() || it->second.empty() ? nullptr : &it->second;
}

}  // namespace klv::calc
