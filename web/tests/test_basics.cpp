// The pieces the pages are made of: templates, escaping, form fields, option lists, column
// order, time texts, the options file and the call-density counts.

#include "platform/ini/inifile.h"
#include "platform/store/database.h"
#include "testsupport/tempfolder.h"
#include "web/core/busypicture.h"
#include "web/core/formfields.h"
#include "web/core/htmltext.h"
#include "web/core/optionlists.h"
#include "web/core/pagecontext.h"
#include "web/core/pagetemplate.h"
#include "web/core/resultcolumns.h"
#include "web/core/sites.h"
#include "web/core/websettings.h"
#include "web/tests/webfixture.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace klv;
using namespace klv::web;

namespace {

TEST(Templates, TagsAndRowBlocksAreFilled)
{
    PageTags tags;
    // A text tag is escaped when filled and a markup tag is put in as given; in the expected page,
    // the unknown tag `<#MISSING>` and the block `OTHER`, which has no callback, vanish with their
    // contents, while a bare `<#` stays literal.
    tags.text("NAME", "<Anna & Béla>").markup("LINK", "<a href=\"x\">x</a>");
    RowBlocks blocks;
    // The callback is asked for rows 1, 2, 3, … until it returns false; here row 4 ends the block,
    // so three rows appear, each also filling the outer tag `NAME`.
    blocks["ROWS"] = [](int row, PageTags& t) {
        if (row > 3)
            return false;
        t.text("N", std::to_string(row));
        return true;
    };
    const std::string page =
        fillTemplate("<p><#NAME></p><#LINK><ul><#TABLE_ROWS ROWS><li><#N>/<#NAME></li><#/TABLE_ROWS></ul><#MISSING><#"
                     " end <#TABLE_ROWS OTHER>x</#TABLE_ROWS>.",
                     tags, blocks);
    EXPECT_EQ(page,
              "<p>&lt;Anna &amp; Béla&gt;</p><a href=\"x\">x</a><ul><li>1/&lt;Anna &amp; Béla&gt;</li><li>2/"
              "&lt;Anna &amp; Béla&gt;</li><li>3/&lt;Anna &amp; Béla&gt;</li></ul><# end .");
}

TEST(Templates, TextAsHtml)
{
    EXPECT_EQ(htmlEscape("a<b>\"c\"&'d'"), "a&lt;b&gt;&quot;c&quot;&amp;&#39;d&#39;");
    // A run of spaces keeps its first space plain and turns the rest into `&nbsp;`, a tab becomes
    // `&nbsp;` and CR LF becomes `<br>`: "d   e" gives "d &nbsp;&nbsp;e".
    EXPECT_EQ(htmlForm("a  b\tc\r\nd   e"), "a &nbsp;b&nbsp;c<br>d &nbsp;&nbsp;e");
    // The padding `SecondsToHMS` puts before short hours keeps its width on the page.
    EXPECT_EQ(htmlForm("   1:02:05"), " &nbsp;&nbsp;1:02:05");
}

TEST(FormFields, ValuesListsAndNumbers)
{
    // A name is matched without regard to case, `+` reads as a space and `%21` as `!`, a broken
    // escape such as `%ZZ` stays as sent, and a bare `c` with no `=` still counts as present.
    const std::string body = "a=1&LoginName=Kiss+Anna%21&ext=100&ext=&ext=102%0D%0A103&b=%ZZ&c";
    EXPECT_EQ(paramValue(body, "loginname"), "Kiss Anna!");
    EXPECT_EQ(paramValue(body, "b"), "%ZZ");
    EXPECT_EQ(paramValue(body, "missing"), "");
    EXPECT_TRUE(hasParam(body, "c"));
    // Every `ext` value is gathered, empty ones included, and a value holding CR LF splits into
    // separate items.
    EXPECT_EQ(listField(body, "ext"), (std::vector<std::string>{"100", "", "102", "103"}));
    // A line break at the end adds no empty item; one at the start does.
    EXPECT_EQ(listField("dep=D1%0D%0A", "dep"), (std::vector<std::string>{"D1"}));
    EXPECT_EQ(listField("dep=%0D%0AD1", "dep"), (std::vector<std::string>{"", "D1"}));
    // Spaces around a number and a leading sign are accepted; trailing letters, an empty text and
    // a value too large for an int give no value.
    EXPECT_EQ(wholeNumber(" 42 "), 42);
    EXPECT_EQ(wholeNumber("-7"), -7);
    EXPECT_EQ(wholeNumber("+3"), 3);
    EXPECT_FALSE(wholeNumber("4x"));
    EXPECT_FALSE(wholeNumber("99999999999"));
    EXPECT_FALSE(wholeNumber(""));
}

TEST(OptionLists, SelectNthOptionKeepsTheLength)
{
    const std::string rows = rowsPerPageOptions();
    // Choice 2 marks the option `25` while the list keeps its exact length; choices 0 and 6 fall
    // outside it and leave the list unchanged, as does an empty list.
    const std::string two = SelectNthOption(rows, 2);
    EXPECT_EQ(two.size(), rows.size());
    EXPECT_NE(two.find("<option selected >25</option>"), std::string::npos);
    EXPECT_EQ(SelectNthOption(rows, 0), rows);
    EXPECT_EQ(SelectNthOption(rows, 6), rows);
    EXPECT_EQ(SelectNthOption("", 1), "");
    // Traced values: 25 gives choice 2, 30 gives 3, 0 gives 1 and the largest int gives 5.
    EXPECT_EQ(rowsPerPageChoice(25), 2);
    EXPECT_EQ(rowsPerPageChoice(30), 3);
    EXPECT_EQ(rowsPerPageChoice(0), 1);
    EXPECT_EQ(rowsPerPageChoice(2147483647), 5);
    // The marked entry gets `selected`, its label is escaped and prefixed by its value in
    // brackets; an empty label shows the value in its place.
    EXPECT_EQ(BuildOptionList({{"5", "<x>", true}, {"7", "", false}}, 4),
              "<option value=\"5\" selected>[5] &lt;x&gt;</option>\n<option value=\"7\">7</option>\n");
    EXPECT_EQ(BuildOptionList({{"1234", "Anna", false}}, 5), "<option value=\"1234\">Anna</option>\n");
}

TEST(ResultColumns, OrderTimesAndLabels)
{
    // `index[k]` is where column k stands; the identity puts every column in its own place.
    std::array<int, 17> index{};
    for (int k = 0; k < 17; ++k)
        index[static_cast<size_t>(k)] = k;
    std::vector<int> expected(17);
    for (int k = 0; k < 17; ++k)
        expected[static_cast<size_t>(k)] = k;
    EXPECT_EQ(columnOrder(index), expected);
    index[0] = 16;  // the extension to the end
    index[16] = 0;  // the charge zone to the front
    expected.front() = 16;
    expected.back() = 0;
    EXPECT_EQ(columnOrder(index), expected) << "the columns stand where the user put them";
    index[5] = -1;
    EXPECT_EQ(columnOrder(index)[0], 5) << "a position below the first counts as the first";

    // 3725 s is 1 h 2 min 5 s, padded to ten characters; 100000 s gives 27 hours without wrapping,
    // while `timeOfDayText` wraps at a day (100000 − 86400 = 13600 s = 03:46:40) and shows stars
    // for a negative time.
    EXPECT_EQ(SecondsToHMS(3725), "   1:02:05");
    EXPECT_EQ(SecondsToHMS(100000), "  27:46:40");
    EXPECT_EQ(timeOfDayText(100000), "03:46:40");
    EXPECT_EQ(timeOfDayText(-1), "**:**:**");
    EXPECT_STREQ(columnLabel(12, 0), "Érték");
    EXPECT_STREQ(columnLabel(12, 1), "Csengetés");
    EXPECT_STREQ(columnLabel(4, 1), "Hívó száma");
}

TEST(Settings, DefaultsLieBesideTheProgramsBinFolder)
{
    klv::testing::TempFolder temp;
    // A trailing `bin/` folder is stepped out of; a path without one is kept.
    const std::string base = webBaseFolder(temp.path() + "app/bin/");
    EXPECT_EQ(base, temp.path() + "app/");
    EXPECT_EQ(webBaseFolder(temp.path() + "app/"), temp.path() + "app/");
    IniFile ini(temp.path() + "klvnet.ini");
    WebSettings s = readWebSettings(ini, base);
    EXPECT_EQ(s.DocDir, base + "wwwRoot/");
    EXPECT_EQ(s.TemplateDir, base + "wwwTemplate/");
    EXPECT_EQ(s.DataPath, base + "_data/");
    EXPECT_EQ(s.Port, "80");
    EXPECT_EQ(s.TimeOut, 5);
    // The folder is read back trimmed, and a `TimeOut` of 90 reads back as 59.
    ini.writeString("Config", "DocDir", "  /srv/www  ");
    ini.writeString("Config", "TimeOut", "90");
    s = readWebSettings(ini, base);
    EXPECT_EQ(s.DocDir, "/srv/www/") << "a folder gets its closing separator";
    EXPECT_EQ(s.TimeOut, 59);
    s.Port = "8080";
    writeWebSettings(ini, s);
    // A new `IniFile` on the same path sees the port, so the write reached the file.
    EXPECT_EQ(readWebSettings(IniFile(ini.path()), base).Port, "8080");
}

TEST(Density, CallsCountInTheirSlots)
{
    // A 3600 s slot gives 24 slots a day, a 300 s slot 288; `at` takes the day counted from the
    // period's first day, then the slot.
    DensityCounts hourly({2024, 3, 1}, 3600);
    EXPECT_EQ(hourly.slotCount(), 24);
    // Traced: this 30 min call from 9:50 counts only in slot 9 of day 0, while the hour-long one
    // on day 1 counts in slots 9 and 10.
    hourly.add({{2024, 3, 1}, 9 * 3600 + 50 * 60, 30 * 60});
    hourly.add({{2024, 3, 2}, 9 * 3600 + 50 * 60, 60 * 60});
    hourly.add({{2024, 3, 3}, 23 * 3600 + 30 * 60, 5 * 3600});
    hourly.add({{2024, 4, 1}, 0, 0});   // the 32nd day counts nowhere
    hourly.add({{2024, 2, 29}, 0, 0});  // nor a day before the period
    EXPECT_EQ(hourly.at(0, 9), 1);
    EXPECT_EQ(hourly.at(0, 10), 0);
    EXPECT_EQ(hourly.at(1, 9), 1);
    EXPECT_EQ(hourly.at(1, 10), 1);
    EXPECT_EQ(hourly.at(2, 23), 1) << "a call past midnight ends with its day";
    EXPECT_EQ(hourly.highest(), 1);
    DensityCounts fine({2024, 3, 1}, 300);
    EXPECT_EQ(fine.slotCount(), 288);
    fine.add({{2024, 3, 1}, 0, 0});
    EXPECT_EQ(fine.at(0, 0), 1) << "a call of no duration counts in its start slot";

    const QImage picture = densityPicture(&hourly, {2024, 3, 1});
    EXPECT_EQ(picture.size(), QSize(640, 480));
    // With the highest count at 1, this point is drawn in the sixteenth density colour made
    // opaque; without counts it stays all zero.
    EXPECT_EQ(picture.pixel(40 + 9 * 25 + 10, 5), 0xFF000000u | densityColours()[15]);
    const QImage tooLong = densityPicture(nullptr, {2024, 3, 1});
    EXPECT_EQ(tooLong.pixel(40 + 9 * 25 + 10, 5), 0u);
}

TEST(ErrorPage, TheMessageIsEscaped)
{
    klv::web::testing::WebFixture f;
    WebRequest req;
    WebResponse res;
    PageContext ctx(*f.core, req, res);
    ctx.answerError("no such table: <script>x</script>");
    EXPECT_EQ(res.body.find("<script>"), std::string::npos);
    EXPECT_NE(res.body.find("&lt;script&gt;"), std::string::npos);
}

// A site's folder is its Dir under the data folder; a Dir that is no plain folder name refuses
// the site instead of giving the data folder's tables in its place.
TEST(SiteFolders, AFolderNameThatIsNoFolderRefusesTheSite)
{
    klv::testing::TempFolder tmp;
    Database db(tmp.path());
    db.exec("CREATE TABLE \"SYS.DBF\" (\"Sys_ID\" INTEGER, \"SysName\" CHAR(20), \"Dir\" CHAR(12), \"Nod\" CHAR(2));"
            "INSERT INTO \"SYS.DBF\" VALUES (0, 'Első', NULL, '0'), (1, 'Második', 'masodik', '1'),"
            "(2, 'Út', 'a/b', '2'), (3, 'Fel', '..', '3')");
    // A NULL `Dir` and an unknown site both give the data folder itself.
    EXPECT_EQ(GetSystemDataDir(tmp.path(), db, 0), tmp.path());
    EXPECT_EQ(GetSystemDataDir(tmp.path(), db, 1), tmp.path() + "masodik/");
    EXPECT_EQ(GetSystemDataDir(tmp.path(), db, 9), tmp.path()) << "a site that does not exist";
    for (const int refused : {2, 3})
        EXPECT_THROW(GetSystemDataDir(tmp.path(), db, refused), std::runtime_error) << refused;
}

}  // namespace
