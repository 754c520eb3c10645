// List profiles by name: every writer of filter.db finds a profile by its name as stored, so a
// name typed with blanks around it, or in other letters, is the profile it names, not a second
// row of that name; the table refuses such a second row from any writer.
#include "main/core/cumulative/cumulativeprofile.h"
#include "main/core/lists/filterprofiles.h"

#include "dbstru/klvdbstru.h"
#include "platform/rules/refused.h"
#include "platform/store/database.h"
#include "testsupport/tablerows.h"
#include "testsupport/tempfolder.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using klv::Database;
namespace lists = klv::lists;

TEST(FilterProfiles, ANameWithBlanksAroundItOrInOtherLettersIsTheProfileOfThatName)
{
    struct Writer {
        const char* what;
        std::function<int(Database& shared, const std::string& name)> write;  // the id it wrote
    } writers[] = {
        {"the report window's save",
         [](Database& db, const std::string& name) {
             lists::FilterProfile p;
             p.name = name;
             return lists::saveReportProfile(db, p, {1}, lists::ColumnView::natural());
         }},
        {"a listing-period collection",
         [](Database& db, const std::string& name) {
             lists::FilterProfile p;
             p.name = name;
             return lists::collectionProfile(db, p);
         }},
        {"a cumulative list's settings",
         [](Database& db, const std::string& name) {
             klv::cumulative::CumulativeProfile p;
             p.name = name;
             return klv::cumulative::saveCumulativeProfile(db, p, klv::Date{2024, 3, 1}).value_or(-1);
         }},
    };
    for (const Writer& w : writers) {
        klv::testing::TempFolder tmp;
        const std::string shared = tmp.path();
        CHKDB_SYSDBF(shared.c_str());
        CHKDB_FILTER(shared.c_str());
        CHKDB_FILTNOD(shared.c_str());
        CHKDB_VIEW(shared.c_str());
        Database db(shared);
        const int first = w.write(db, "Havi");
        for (const char* typed : {"Havi ", "  Havi", " Havi  ", "HAVI", " havi"}) {
            EXPECT_EQ(w.write(db, typed), first) << w.what << ": \"" << typed << "\"";
            EXPECT_EQ(lists::profileCount(db, typed), 1) << w.what << ": \"" << typed << "\"";
            ASSERT_TRUE(lists::findProfile(db, typed)) << w.what;
        }
        EXPECT_EQ(klv::testing::one(shared, R"(SELECT COUNT(*) FROM "filter.db" WHERE "Profile" LIKE '%Havi%')"), "1")
            << w.what;
        const int other = w.write(db, "Heti ");
        EXPECT_NE(other, first) << w.what;
        EXPECT_EQ(klv::testing::one(shared,
                                    "SELECT \"Profile\" || '|' FROM \"filter.db\" WHERE \"Prof_ID\" = "
                                        + std::to_string(other)),
                  "Heti|")
            << w.what << ": stored without its blanks";
    }
}

// The profile manager's new profile: a name known with blanks around it is known, and a profile
// without a name is one profile too.
TEST(FilterProfiles, TheManagerKnowsANameTypedWithBlanks)
{
    klv::testing::TempFolder tmp;
    const std::string shared = tmp.path();
    CHKDB_FILTER(shared.c_str());
    CHKDB_VIEW(shared.c_str());
    Database db(shared);
    const int alap = lists::createDefaultProfile(db, "Alap");
    EXPECT_EQ(lists::profileCount(db, "Alap "), 1);
    EXPECT_EQ(lists::findProfile(db, " Alap")->id, alap);
    EXPECT_EQ(lists::profileCount(db, "   "), 0);
    lists::cloneProfile(db, alap, " ");
    EXPECT_EQ(lists::profileCount(db, ""), 1) << "a profile without a name is found by an empty one";
    EXPECT_EQ(lists::profileCount(db, "  "), 1);

    // "Default" and "DEFAULT" are one profile: the manager knows it, and the table refuses a second.
    const int ugyfel = lists::createDefaultProfile(db, "Ügyfél");
    EXPECT_EQ(lists::profileCount(db, "ÜGYFÉL"), 1);
    EXPECT_EQ(lists::findProfile(db, "ügyfél")->id, ugyfel);
    try {
        lists::cloneProfile(db, alap, "ÜGYFÉL");
        ADD_FAILURE() << "a second profile of the name in other letters";
    } catch (const klv::Refused& r) {
        EXPECT_EQ(r.key(), "@cNameExists");
        EXPECT_EQ(r.detail(), ": ÜGYFÉL");
    }
    EXPECT_EQ(lists::profileCount(db, "Ügyfél"), 1);
}

}  // namespace
