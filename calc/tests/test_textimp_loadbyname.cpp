// TextImp end to end, through libklvcalc.so loaded by its absolute path as the batch program
// loads it: a site with a layout and a small tariff, a tele.wrk in its collection folder.

#include "calc/klvcalc.h"
#include "calc/tests/importfixture.h"
#include "platform/fs/paths.h"
#include "platform/plugin/pluginlibrary.h"

#include <gmock/gmock.h>

#include <chrono>
#include <filesystem>

using namespace calctest;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

using TextImpFn = int32_t (*)(bool, TMonitorLineProc, int32_t);

// A global because the monitor is a plain function pointer with no room for context. SetUp clears
// it for each test.
std::vector<std::string> gLines;
void collect(const char* line) { gLines.emplace_back(line); }

class TextImpByName : public ImportFixture {
protected:
    void SetUp() override
    {
        // The library comes from its absolute path under KLV_BIN_DIR. A failed load or a missing
        // TextImp export stops the test before any file is written.
        ASSERT_TRUE(lib.isLoaded()) << lib.errorText();
        textImp = lib.symbol<TextImpFn>("TextImp");
        ASSERT_TRUE(textImp);
        // Points the program folder at the fixture's bin. TearDown resets it so that later tests
        // find none set.
        klv::paths::setProgramFolder(bin);
        gLines.clear();
        layout("TESTPBX", {{"IDP1", 1},    {"IDC1", "C"},   {"EXTP", 2},     {"EXTL", 4}, {"YYP", 7},   {"MOP", 9},
                           {"DAP", 11},    {"HOP", 14},     {"MIP", 16},     {"SEP", 18}, {"DHOP", 21}, {"DMIP", 23},
                           {"DSEP", 25},   {"CALLP", 28},   {"CALLL", 16},   {"COP", 45}, {"COL", 1},   {"INCP", 47},
                           {"Incom", "I"}, {"Start", true}, {"ImpTip", true}});
    }
    void TearDown() override { klv::paths::setProgramFolder(std::nullopt); }

    static std::string call(const std::string& ext, const std::string& called, const std::string& dir = " ")
    {
        return place(
            {{1, "C"}, {2, ext}, {7, "240305"}, {14, "101500"}, {21, "000200"}, {28, called}, {45, "1"}, {47, dir}});
    }
    std::vector<std::string> events()
    {
        std::vector<std::string> out;
        for (const auto& r : rows(shared, "SELECT EVT FROM \"log.db\" ORDER BY rowid"))
            out.push_back(r[0]);
        return out;
    }

    klv::PluginLibrary lib{std::string(KLV_BIN_DIR) + "/libklvcalc.so"};
    TextImpFn textImp = nullptr;
};

}  // namespace

TEST_F(TextImpByName, ImportsOnceAndFilesNothingTwice)
{
    const std::string raw = "not a call\r\n" + call("100", "0662123456") + "\r\n" + call("100", "0620123456") + "\r\n"
        + call("100", "12345", "I") + "\r\n";
    writeFile(collection + "tele.wrk", raw);
    // The collector last wrote it a minute ago and writes a new tele.dat now: it let go of it.
    std::filesystem::last_write_time(collection + "tele.wrk",
                                     std::filesystem::file_time_type::clock::now() - std::chrono::minutes(1));
    writeFile(collection + "tele.dat", "");

    // Called with false, the collecting callback and site id 1.
    EXPECT_EQ(textImp(false, collect, 1), 3);
    EXPECT_THAT(messages(), IsEmpty());
    // START 36900 is 10 * 3600 + 15 * 60, and DUR 120 is the two minutes of 000200.
    EXPECT_THAT(rows(dat(), "SELECT EXT, CALLED, DK, N_VAL, START, DUR FROM \"TO240300.dbf\" ORDER BY CALLED"),
                ElementsAre(ElementsAre("100", "0620123456", "M1", "6", "36900", "120"),
                            ElementsAre("100", "0662123456", "B1", "4", "36900", "120")));
    EXPECT_EQ(one(dat(), "SELECT COUNT(*) FROM \"TI240300.dbf\""), "1");
    EXPECT_EQ(gLines.size(), 3u);
    EXPECT_FALSE(std::filesystem::exists(collection + "tele.wrk"));
    EXPECT_EQ(readFile(site + "tele.bak"), raw);
    EXPECT_EQ(readFile(collection + "hibas.txt"), "not a call\r\n");
    EXPECT_THAT(events(), ElementsAre("[Központ] Kimenő:2 Bejövő:1"));

    gLines.clear();
    // A null monitor is accepted, and with nothing new to file the import returns 0.
    EXPECT_EQ(textImp(false, nullptr, 1), 0);
    EXPECT_EQ(one(dat(), "SELECT COUNT(*) FROM \"TO240300.dbf\""), "2");
    EXPECT_EQ(one(dat(), "SELECT COUNT(*) FROM \"TI240300.dbf\""), "1");
    EXPECT_EQ(events().back(), "[Központ] Kimenő:0 Bejövő:0");
    klv::Database db(site);
    EXPECT_THAT(db.listTables("tmp_*"), IsEmpty());
}

TEST_F(TextImpByName, UnknownSiteReturnsNothing)
{
    // Site 99 has no settings, so the import returns 0 with the exchange-type message.
    EXPECT_EQ(textImp(true, nullptr, 99), 0);
    EXPECT_THAT(messages(), ElementsAre("Hibás központtípus beállítás !"));
}
