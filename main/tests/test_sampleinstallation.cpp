// The sample installation as a newcomer meets it: laid down on a set-up day, its calls priced by
// the pricing library's import (as the batch program has them priced), the period proposed by the
// listing period window collected, and then the organisation's cumulative list, the extension
// lists, the department plug-in, the mobile bills, the jobs and the hotel room looked at.
#include "common/textlines.h"
#include "dbstru/mobiletables.h"
#include "main/app/dbstrubinding.h"
#include "main/core/cumulative/cumulativelist.h"
#include "main/core/cumulative/desktoprequest.h"
#include "main/core/hotel/hotelstays.h"
#include "main/core/lists/filterprofiles.h"
#include "main/core/lists/listgeneration.h"
#include "main/core/lists/listinfo.h"
#include "main/core/lists/periodcollection.h"
#include "main/core/lists/periodproposal.h"
#include "main/core/lists/reportunits.h"
#include "main/core/sample/samplecalendar.h"
#include "main/core/sample/sampleinstallation.h"
#include "main/core/sample/samplewebuser.h"
#include "main/core/settings/mainsettings.h"
#include "main/tests/pricedsample.h"
#include "platform/fs/fsresult.h"
#include "platform/ini/inifile.h"
#include "platform/security/password.h"
#include "platform/store/database.h"
#include "plugins/dept/core/deptsettings.h"
#include "plugins/dept/core/grouptree.h"
#include "plugins/dept/core/unitlist.h"
#include "testsupport/datafolder.h"
#include "testsupport/files.h"
#include "testsupport/fixedclock.h"
#include "testsupport/tablerows.h"
#include "web/core/prefs.h"
#include "web/core/rights.h"
#include "web/core/webusers.h"

#include <gmock/gmock.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>

namespace {

using klv::Date;
using klv::DateTime;
using klv::Time;
using klv::testing::one;
using klv::testing::rows;
using ::testing::ElementsAre;

// A day whose month before has 28 days: the sample's November moves into February, its 29th
// and 30th onto the 28th.
const DateTime kSetUp{Date{2027, 3, 10}, Time::fromHms(9, 30, 0)};
const Date kFirst{2027, 2, 1}, kLast{2027, 2, 28};

int64_t fillers(double amount) { return std::llround(amount * 100); }

// One installation for every test: laying it down and pricing it are the slow part.
class Sample : public ::testing::Test {
protected:
    static void SetUpTestSuite() { sample_ = std::make_unique<sampletest::PricedSample>(kSetUp); }
    static void TearDownTestSuite() { sample_.reset(); }

    const std::string& shared() const { return sample_->shared(); }
    const std::string& site() const { return sample_->site(); }
    std::string dat() const { return site() + "DAT/"; }

    // The collected period as the listing period window proposes and collects it.
    klv::lists::CollectionResult collectProposedPeriod() { return sample_->collectProposedPeriod(); }

    std::vector<klv::cumulative::CumulativeRow> cumulativeList(klv::cumulative::ListKind kind)
    {
        klv::Database siteDb(site()), sharedDb(shared());
        klv::cumulative::DesktopChoices c;
        c.kind = kind;
        c.siteFolder = site();
        c.profile = *klv::cumulative::findCumulativeProfile(sharedDb, "Default");
        c.siteName = sample_->outcome.siteName;
        c.totalName = "Mind összesen";
        return klv::cumulative::computeCumulativeList(siteDb, klv::cumulative::desktopRequest(siteDb, c)).rows;
    }

    static std::unique_ptr<sampletest::PricedSample> sample_;
};

std::unique_ptr<sampletest::PricedSample> Sample::sample_;

TEST_F(Sample, EveryCallIsPricedInTheMonthBeforeTheSetUpByTheSitesOwnUnits)
{
    ASSERT_TRUE(sample_->outcome.installed);
    EXPECT_EQ(sample_->outcome.firstDay, kFirst);
    EXPECT_EQ(sample_->outcome.lastDay, kLast);
    EXPECT_EQ(klv::IniFile(sample_->data.bin + klv::kIniFileName).readInteger("MAIN", "GraphDays"), 38)
        << "the main window's traffic graph reaches back to the month";
    ASSERT_EQ(sample_->priced, sample_->outcome.calls);
    const std::string out = "\"TO270200.dbf\"", in = "\"TI270200.dbf\"";
    EXPECT_EQ(one(dat(), "SELECT COUNT(*) FROM " + out) + "|" + one(dat(), "SELECT COUNT(*) FROM " + in), "268|52");
    EXPECT_THAT(klv::Database(dat()).listTables("T*"), ElementsAre("TI270200.dbf", "TO270200.dbf"));

    // The master tables know every extension, PIN, account code and trunk the calls name: the
    // pricing registered none of its own.
    EXPECT_EQ(one(site(),
                  "SELECT (SELECT COUNT(*) FROM \"mellek.dbf\") || '|' || (SELECT COUNT(*) FROM "
                  "\"pinkod.dbf\") || '|' || (SELECT COUNT(*) FROM \"account.dbf\") || '|' || (SELECT "
                  "COUNT(*) FROM \"pabx4.dbf\") || '|' || (SELECT COUNT(*) FROM \"csoport.dbf\")"),
              "10|3|3|4|6");
    EXPECT_EQ(one(dat(), "SELECT COUNT(*) FROM " + out + " WHERE PIN IS NOT NULL") + "|"
                  + one(dat(), "SELECT COUNT(*) FROM " + out + " WHERE ACC IS NOT NULL"),
              "15|20");
    EXPECT_EQ(one(dat(), "SELECT COUNT(*) FROM " + in + " WHERE CALLED IS NULL"), "0") << "incoming calls name callers";

    // The tariff's first letter is the direction of the number dialled.
    const std::map<std::string, std::string> directionOfNumber = {
        {"00", "N"}, {"0620", "M"}, {"0630", "M"}, {"0670", "M"}, {"06", "B"}};
    for (const auto& call : rows(dat(), "SELECT CALLED, DK FROM " + out)) {
        std::string want = "H";  // local: any other letter
        for (const auto& [prefix, letter] : directionOfNumber)
            if (call[0].starts_with(prefix) && !call[0].starts_with("061")) {
                want = letter;
                if (prefix != "06")
                    break;
            }
        EXPECT_EQ(call[1].substr(0, 1), want) << call[0];
    }

    // Peak from 07:00 to 18:00 on workdays; off-peak at night, at weekends and on holidays.
    std::set<std::string> holidays;
    for (const auto& h : rows(shared(), "SELECT Hld FROM \"tblHld.db\" WHERE Hld LIKE '2027-02-%'"))
        holidays.insert(h[0]);
    EXPECT_EQ(holidays.size(), 8u) << "the weekends of February";
    for (const auto& call : rows(dat(), "SELECT DDATE, START, ZONA FROM " + out)) {
        const int hour = std::stoi(call[1]) / 3600;
        const bool peak = !holidays.contains(call[0]) && hour >= 7 && hour < 18;
        EXPECT_EQ(call[2], peak ? "1" : "0") << call[0] << " " << call[1];
    }

    // The register marks some numbers official and some private.
    EXPECT_THAT(rows(dat(), "SELECT OFFICIAL, COUNT(*) > 3 FROM " + out + " GROUP BY OFFICIAL"),
                ElementsAre(ElementsAre("H", "1"), ElementsAre("I", "1"), ElementsAre("M", "1")));
}

TEST_F(Sample, TheOrganisationTheExtensionListsAndThePeriodAgreeToTheFiller)
{
    const klv::lists::CollectionResult collected = collectProposedPeriod();
    EXPECT_EQ(collected.outgoingRows, 268);
    EXPECT_EQ(collected.incomingRows, 52);
    EXPECT_EQ(one(site(), "SELECT KI || ' - ' || VI FROM \"gyujto.db\""), "2027-02-01 00:00:00 - 2027-02-28 23:59:00");
    const int64_t period = fillers(collected.netTotal);
    EXPECT_GT(period, 0);

    // The organisation's list: one top node, the organisation, holding the grand total.
    const auto tree = cumulativeList(klv::cumulative::ListKind::CostCentreExtensions);
    ASSERT_FALSE(tree.empty());
    const auto& total = tree.back();
    ASSERT_TRUE(total.isTotal());
    EXPECT_EQ(fillers(total.ossz), period);
    std::vector<const klv::cumulative::CumulativeRow*> tops;
    for (const auto& r : tree)
        if (r.isStructure() && r.strl == 0)
            tops.push_back(&r);
    ASSERT_EQ(tops.size(), 1u);
    EXPECT_EQ(tops[0]->nev, "Minta telephely");
    EXPECT_EQ(fillers(tops[0]->ossz), period);
    for (int d = 0; d < klv::cumulative::kDirectionCount; ++d)
        EXPECT_GT(total.dir[static_cast<size_t>(d)].count, 0) << "direction " << d;

    // Each extension's list totals what its row of the extension list holds: its calls and the
    // bill of its mobile device, which the lists take in.
    std::map<std::string, int64_t> byExtension;
    int64_t mobile = 0;
    for (const auto& r : cumulativeList(klv::cumulative::ListKind::Extensions))
        if (r.isUnit()) {
            byExtension[r.egyseg] = fillers(r.ossz) + fillers(r.mobNd);
            mobile += fillers(r.mobNd);
        }
    EXPECT_EQ(byExtension.size(), 10u) << "every extension called";
    EXPECT_GT(mobile, 0);

    klv::Database siteDb(site());
    klv::lists::ListRequest r;
    r.siteFolder = site();
    r.kind = klv::lists::UnitKind::Extension;
    r.units = klv::lists::siteUnits(siteDb, r.kind);
    r.filters.allo = true;
    r.filters.allForm = 1;
    r.periodStart = DateTime{kFirst, Time{}};
    r.periodEnd = DateTime{kLast, Time::fromHms(23, 59, 0)};
    klv::DbstruTableChecks checks;
    const klv::lists::GenerationResult lists = klv::lists::ListGenerator(checks, r).run();
    ASSERT_EQ(lists.savedLists.size(), 10u);
    klv::Database lst(site() + "LST/");
    int64_t sum = 0;
    for (const std::string& name : lists.savedLists) {
        const auto info = klv::lists::readListInfo(lst, name + ".db");
        ASSERT_TRUE(info);
        const std::string extension = info->unit.substr(1, 3);  // "[100] Kovács Anna"
        EXPECT_EQ(fillers(info->ne), byExtension[extension]) << info->unit;
        sum += fillers(info->ne);
    }
    EXPECT_EQ(sum, period + mobile);
}

TEST_F(Sample, EveryUnitShowsInTheDepartmentPlugin)
{
    const klv::dept::DeptSettings settings = klv::dept::loadDeptSettings(1, 0, sample_->data.bin);
    EXPECT_EQ(settings.site.nodeFilter, 1);
    klv::Database siteDb(site());
    const std::map<klv::dept::UnitKind, std::string> tables = {{klv::dept::UnitKind::Extensions, "mellek.dbf"},
                                                               {klv::dept::UnitKind::Pins, "pinkod.dbf"},
                                                               {klv::dept::UnitKind::Trunks, "pabx4.dbf"}};
    for (const auto& [kind, table] : tables) {
        const klv::dept::GroupTree tree = klv::dept::buildGroupTree(siteDb, kind);
        ASSERT_EQ(tree.size(), 1u) << "the organisation is the one top node";
        EXPECT_EQ(tree[0].kod, "");
        std::multiset<std::string> shown;
        std::function<void(const klv::dept::GroupNode&)> visit = [&,
                                                                  unitKind = kind](const klv::dept::GroupNode& node) {
            klv::dept::UnitListQuery q;
            q.kind = unitKind;
            q.group = node.kod;
            q.nodeFilter = settings.site.nodeFilter;
            q.now = kSetUp;
            for (const klv::dept::UnitRow& unit : klv::dept::unitList(siteDb, q))
                shown.insert(unit.key);
            for (const auto& child : node.children)
                visit(child);
        };
        visit(tree[0]);
        std::multiset<std::string> all;
        for (const auto& unit : rows(site(), "SELECT * FROM \"" + table + "\""))
            all.insert(unit[0]);
        EXPECT_EQ(shown, all) << table;
    }
}

TEST_F(Sample, MobileBillsJobsAndTheHotelRoomHaveSomethingToShow)
{
    // Both operators' bills, in the sample's month, billed to their devices' owners.
    const double first = DateTime{kFirst, Time{}}.dayNumber(),
                 end = DateTime{kLast, Time::fromHms(23, 59, 59)}.dayNumber();
    EXPECT_THAT(rows(site(),
                     "SELECT ESZKOZ, COUNT(*), MIN(IDOPONT) >= :first AND MAX(IDOPONT) <= :end, "
                     "SUM(HIVOTT_TIP = 'H') > 0 FROM \"TMOBIL.DBF\" GROUP BY ESZKOZ",
                     {{"first", first}, {"end", end}}),
                ElementsAre(ElementsAre("30 555 0101", "10", "1", "1"), ElementsAre("36205550202", "9", "1", "1")));
    // The site check made the index that the imports look filed items up by.
    EXPECT_TRUE(klv::Database(site()).indexExists("TMOBIL.DBF", klv::layouts::kBillItemIndex));
    // The second operator's period codes read through its bill's own table.
    EXPECT_THAT(rows(site(), "SELECT DISTINCT IDOSZAK FROM \"TMOBIL.DBF\" WHERE ESZKOZ = '36205550202' ORDER BY 1"),
                ElementsAre(ElementsAre("Csúcsidő"), ElementsAre("Csúcsidőn kívül")));
    collectProposedPeriod();
    std::map<std::string, std::string> mobileCost;
    for (const auto& r : cumulativeList(klv::cumulative::ListKind::Extensions))
        if (r.isUnit() && r.mobNd > 0)
            mobileCost[r.egyseg] = r.mobil;
    EXPECT_EQ(mobileCost, (std::map<std::string, std::string>{{"100", "30 555 0101"}, {"104", "36205550202"}}));

    // A daily and a monthly job, open until an address is set, whose units are the site's.
    EXPECT_THAT(
        rows(shared(), "SELECT TIMETYPE, CLOSED, EXPORT_TYPE, DTS, DTE, START FROM \"BATMAIN.DB\" ORDER BY ID"),
        ElementsAre(ElementsAre("3", "0", "1", "2027-03-10 00:00:00", "2027-03-10 23:59:59", "2027-03-11 06:00:00"),
                    ElementsAre("1", "0", "1", "2027-02-01 00:00:00", "2027-02-28 23:59:59", "2027-03-10 09:30:00")));
    EXPECT_EQ(one(shared(), "SELECT COUNT(*) FROM \"BATMAILS.DB\""), "0");
    for (const auto& unit : rows(shared(), "SELECT ID, EGYSEG FROM \"BATUNIT.DB\""))
        EXPECT_EQ(one(site(),
                      unit[0] == "0" ? "SELECT COUNT(*) FROM \"mellek.dbf\" WHERE Mellek = :u"
                                     : "SELECT COUNT(*) FROM \"csoport.dbf\" WHERE Kod = :u",
                      {{"u", unit[1]}}),
                  "1")
            << unit[1];

    // The guest room's stay lies in the month and its list holds the room's calls.
    const klv::hotel::HotelStays stays(site());
    const auto all = stays.all();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_GE(all[0].checkIn.date, kFirst);
    EXPECT_LE(all[0].checkOut.date, kLast);
    const auto list = stays.writeStayList(all[0]);
    ASSERT_TRUE(list);
    EXPECT_GE(std::stoi(one(site() + "LST/", "SELECT COUNT(*) FROM \"" + *list + "\" WHERE EXT = '109'")), 3);
}

// The sample's site record is a table like any other: a folder name in it that is no plain name
// of one folder is refused as the site store refuses it, a blank one (the data folder itself) by
// naming where it stands, and nothing of the installation stays.
TEST(SampleSiteFolder, ABadFolderNameIsRefusedAndNothingStays)
{
    for (const auto& [dir, refusal] :
         {std::pair{"../../out", "Hibás telephelymappa: ../../out"},
          std::pair{"../../outside", "2. sor, Dir = \"../../outside\" hosszabb 12 karakternél"},
          std::pair{"a/b", "Hibás telephelymappa: a/b"}, std::pair{".", "Hibás telephelymappa: ."},
          std::pair{"", "A minta telephelyének mappaneve üres ("},
          std::pair{"  ", "A minta telephelyének mappaneve üres ("}}) {
        SCOPED_TRACE(dir);
        klv::testing::DataFolder data(false);
        data.useAsProgram();
        const std::string shared = data.temp.path() + "x/y/_data/";
        data.ini("MAIN", "Path2DB", shared);
        const std::string sample = data.temp.sub("sample");
        std::filesystem::copy(KLV_SOURCE_DIR "/sample", sample, std::filesystem::copy_options::recursive);
        std::string sites = klv::testing::readFile(sample + "/shared/sys.dbf.csv");
        const size_t at = sites.find(";minta;");
        ASSERT_NE(at, std::string::npos);
        sites.replace(at, 7, std::string(";") + dir + ";");
        klv::testing::writeFile(sample + "/shared/sys.dbf.csv", sites);

        klv::MainSettings s;
        s.ExeDir = data.bin;
        readMainSettings(klv::IniFile(data.bin + klv::kIniFileName), s, 0);
        klv::DbstruTableChecks checks;
        try {
            klv::installSample(checks, s, sample, kSetUp.date);
            ADD_FAILURE() << "installed";
        } catch (const std::exception& e) {
            EXPECT_THAT(e.what(), ::testing::HasSubstr(refusal));
        }
        EXPECT_FALSE(std::filesystem::exists(shared + "kalvora.sqlite"));
        EXPECT_FALSE(std::filesystem::exists(data.temp.path() + "x/out"));
        EXPECT_FALSE(std::filesystem::exists(shared + "a"));
        EXPECT_FALSE(std::filesystem::exists(shared + "collection"));
    }
}

// The sample's bills with their lines ended by CR alone, LF alone or mixed give every item; a
// damaged line in one fails the installation, and nothing of it stays.
TEST(SampleBills, EveryLineEndGivesEveryItemAndADamagedLineFailsTheInstallation)
{
    const auto lineEnds = [](const std::string& bytes, const std::function<std::string(int)>& end) {
        std::string out;
        int n = 0;
        for (const std::string& line : klv::splitTextLines(bytes))
            out += line + end(n++);
        return out;
    };
    const struct {
        const char* name;
        std::function<std::string(int)> end;
        std::function<void(std::string&)> damage;
    } cases[] = {
        {"CR", [](int) { return "\r"; }, nullptr},
        {"LF", [](int) { return "\n"; }, nullptr},
        {"mixed", [](int n) { return n % 3 == 0 ? "\r"
                                  : n % 3 == 1  ? "\n"
                                                : "\r\n"; }, nullptr},
        {"damaged", [](int) { return "\r\n"; },
         [](std::string& pannon) { pannon.replace(pannon.find("42.50"), 5, "42,50"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        klv::testing::DataFolder data(false);
        data.useAsProgram();
        data.ini("MAIN", "Path2DB", data.shared);
        const std::string sample = data.temp.sub("sample");
        std::filesystem::copy(KLV_SOURCE_DIR "/sample", sample, std::filesystem::copy_options::recursive);
        for (const char* bill : {klv::kSampleFirstBill, klv::kSampleSecondBill}) {
            std::string bytes = lineEnds(klv::testing::readFile(sample + "/" + bill), c.end);
            if (c.damage && bill == klv::kSampleSecondBill)
                c.damage(bytes);
            klv::testing::writeFile(sample + "/" + bill, bytes);
        }
        klv::MainSettings s;
        s.ExeDir = data.bin;
        readMainSettings(klv::IniFile(data.bin + klv::kIniFileName), s, 0);
        klv::DbstruTableChecks checks;
        if (!c.damage) {
            klv::installSample(checks, s, sample, kSetUp.date);
            EXPECT_EQ(one(s.SiteDataPath, "SELECT COUNT(*) FROM \"TMOBIL.DBF\""), "19");
            continue;
        }
        try {
            klv::installSample(checks, s, sample, kSetUp.date);
            ADD_FAILURE() << "installed";
        } catch (const klv::FileError& e) {
            EXPECT_THAT(e.what(), ::testing::HasSubstr("A minta bills/pannon.txt számlájának 23. sora hibás: "));
        }
        EXPECT_FALSE(std::filesystem::exists(data.shared + "kalvora.sqlite"));
    }
}

// The sample's web user: its password kept as every web user's, as a salted digest; the right to
// query both directions of every unit of the site (and no more), its extensions chosen, the
// site's node and the sample's month. The server answers this machine only.
TEST_F(Sample, TheWebUserMayQueryEveryUnitOfTheSite)
{
    klv::Database data(shared());
    const auto users = klv::web::listUsers(data);
    ASSERT_EQ(users.size(), 1u);
    const klv::web::WebUser& user = users[0];
    EXPECT_EQ(user.login, klv::kSampleWebLogin);
    const std::string stored = one(shared(), "SELECT LoginPass FROM \"wwwUsers.db\"");
    EXPECT_TRUE(klv::isSaltedPassword(stored)) << stored;
    EXPECT_TRUE(klv::verifyPassword(klv::kSampleWebPassword, stored));
    EXPECT_TRUE(klv::web::mayQuery(user.rights, 0) && klv::web::mayQuery(user.rights, 1));
    EXPECT_FALSE(klv::web::isAdmin(user.rights));

    const auto codes = [&](const char* sql) {
        std::vector<std::string> all;
        for (const auto& r : rows(site(), sql))
            all.push_back(r[0]);
        return all;
    };
    klv::web::UnitLists everything;
    everything.extensions = codes("SELECT Mellek FROM \"mellek.dbf\"");
    everything.pins = codes("SELECT Kod FROM \"pinkod.dbf\"");
    everything.departments = codes("SELECT COALESCE(Kod, '') FROM \"csoport.dbf\"");  // the organisation: ""
    everything.accounts = codes("SELECT Kod FROM \"account.dbf\"");
    everything.trunkGroups = codes("SELECT CAST(id AS TEXT) FROM \"COGRP.DB\"");
    ASSERT_EQ(everything.extensions.size(), 10u);
    const int site = std::stoi(one(shared(), "SELECT Sys_ID FROM \"sys.dbf\""));
    EXPECT_TRUE(klv::web::CheckUnitRights(data, user.userId, site, false, everything));
    EXPECT_FALSE(klv::web::CheckUnitRights(data, user.userId, site, false, {{"999"}, {}, {}, {}, {}}));
    EXPECT_EQ(one(shared(), "SELECT COUNT(*) FROM \"wwwuSel.db\" WHERE UnitType = 4"), "10");
    EXPECT_THAT(rows(shared(), "SELECT Nod FROM \"wwwuNods.db\""), ElementsAre(ElementsAre("1")));
    const auto prefs = klv::web::readPrefs(data, user.userId);
    ASSERT_TRUE(prefs);
    EXPECT_EQ(prefs->lastStart, kFirst);
    EXPECT_EQ(prefs->lastEnd, kLast);
    EXPECT_EQ(prefs->minValue, 0);

    EXPECT_EQ(sample_->outcome.webPages, "http://127.0.0.1:8080/");
    const klv::IniFile options(sample_->data.bin + "klvnet.ini");
    EXPECT_EQ(options.readString("Config", "ServIP"), "127.0.0.1");
}

TEST(SampleCalendar, MovesByWholeMonthsIntoTheMonthBeforeTheSetUp)
{
    struct Case {
        Date setUp, day, moved;
    };
    const Case cases[] = {
        {{2027, 3, 10}, {2026, 11, 30}, {2027, 2, 28}},    // a day February lacks: its last day
        {{2028, 3, 1}, {2026, 11, 30}, {2028, 2, 29}},     // in a leap year
        {{2027, 1, 5}, {2026, 11, 15}, {2026, 12, 15}},    // across a year end
        {{2026, 12, 15}, {2026, 11, 30}, {2026, 11, 30}},  // the written month is the month before
        {{2026, 12, 15}, {2026, 12, 1}, {2026, 12, 1}},    // a row of the month after moves along
        {{2026, 11, 2}, {2026, 11, 30}, {2026, 10, 30}},   // a set-up in the written month
    };
    for (const Case& c : cases) {
        const klv::SampleCalendar calendar({2026, 11, 1}, c.setUp);
        EXPECT_EQ(calendar.move(c.day), c.moved) << c.setUp.toIso() << " " << c.day.toIso();
    }
}

}  // namespace
