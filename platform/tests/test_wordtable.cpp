/*
 * Checks WordTable lookups against a small table whose rows hold a key and then a Hungarian,
 * English and Romanian text. Keys match without regard to case, an empty column falls back to a
 * filled one, and the language index is clamped. A missing key turns into the key itself, a later
 * row replaces an earlier one, and the default language is the process-wide one.
 */
#include "platform/words/wordtable.h"

#include <gtest/gtest.h>

namespace {

using klv::WordTable;

const WordTable& sample()
{
    // Built on first use and shared by every test; the all-empty row shows that a key with no text
    // in any column counts as missing.
    static const WordTable table{
        {"%Form%", "Kötegelés", "Batch", "Lot"},
        {"@cNoSite", "Nincs központ", "No site", ""},
        {"btnOk", "Rendben", "", ""},
        {"@cÁrazás", "Árazás", "Pricing", "Tarifare"},
        {"@cEmpty", "", "", ""},
    };
    return table;
}

struct LookupCase {
    const char* key;
    int lang;
    const char* expected;  // nullptr: the table lacks the key
};

TEST(WordTable, FindsKeysWithoutRegardToCaseAndFallsBackToAFilledColumn)
{
    // Worked cases: "@cnosite" in Romanian finds an empty Romanian text and takes English "No
    // site"; "btnok" in Romanian finds both later columns empty and takes Hungarian; index 7 is
    // clamped to 2 and -1 to 0.
    const LookupCase cases[] = {
        {"%Form%", 0, "Kötegelés"},       {"%FORM%", 1, "Batch"},     {"%form%", 2, "Lot"},
        {"@CNOSITE", 0, "Nincs központ"}, {"@cnosite", 2, "No site"},  // Romanian empty: English
        {"BTNOK", 1, "Rendben"},                                       // English empty: Hungarian
        {"btnok", 2, "Rendben"},          {"@CÁRAZÁS", 1, "Pricing"},  // case beyond ASCII
        {"@cEmpty", 0, nullptr},                                       // no text at all counts as missing
        {"@cUnknown", 0, nullptr},        {"%Form%", 7, "Lot"},        // language index clamped
        {"%Form%", -1, "Kötegelés"},
    };
    for (const auto& c : cases) {
        const auto found = sample().find(c.key, c.lang);
        if (c.expected)
            EXPECT_EQ(found, std::optional<std::string>(c.expected)) << c.key << " / " << c.lang;
        else
            EXPECT_EQ(found, std::nullopt) << c.key << " / " << c.lang;
    }
}

TEST(WordTable, MissingKeyYieldsTheKeyLowerCasedOrUnchanged)
{
    EXPECT_EQ(sample().text("@cNoSuchKey", 1), "@cnosuchkey");
    EXPECT_EQ(sample().text("@cEmpty", 1), "@cempty");
    EXPECT_EQ(sample().textOrKey("@cNoSuchKey", 1), "@cNoSuchKey");
    EXPECT_EQ(sample().text("@cNOSITE", 1), "No site");
    EXPECT_EQ(sample().textOrKey("@cNOSITE", 0), "Nincs központ");
}

TEST(WordTable, LaterRowReplacesTheSameKeyInAnyCase)
{
    // "LBLNAME" replaces the row instead of adding one, so its empty English and Romanian columns
    // fall back to the new Hungarian text "Neve".
    WordTable table{{"lblName", "Név", "Name", "Nume"}};
    table.add({"LBLNAME", "Neve", "", ""});
    EXPECT_EQ(table.size(), 1u);
    EXPECT_EQ(table.text("lblname", 2), "Neve");
}

TEST(WordTable, DefaultLanguageIsTheProcesssClamped)
{
    klv::setCurrentLanguage(9);
    EXPECT_EQ(klv::currentLanguage(), klv::kRomanian);
    EXPECT_EQ(sample().text("%Form%"), "Lot");
    klv::setCurrentLanguage(-3);
    EXPECT_EQ(klv::currentLanguage(), klv::kHungarian);
    EXPECT_EQ(sample().text("%Form%"), "Kötegelés");
    klv::setCurrentLanguage(klv::kEnglish);
    EXPECT_EQ(sample().text("%Form%"), "Batch");
    // Puts the process-wide setting back to Hungarian so it does not carry into other tests.
    klv::setCurrentLanguage(klv::kHungarian);
}

}  // namespace
