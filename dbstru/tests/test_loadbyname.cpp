// The library loaded by name from the program folder, its checks called through their exported
// symbols.

#include "dbstru/tests/dbtestkit.h"
#include "platform/plugin/pluginlibrary.h"

#include <gmock/gmock.h>

#include <cstdint>

using namespace dbtest;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

using PathProc = void (*)(const char*);
using ReportingProc = bool (*)(const char*, const char*, char*, int32_t);

// Each test loads the built shared library from the binary folder named by KLV_BIN_DIR.
class LoadByName : public CheckTest {
protected:
    klv::PluginLibrary lib_{std::string(KLV_BIN_DIR) + "/libklvdbstru.so"};
};

TEST_F(LoadByName, ACheckRunsThroughItsExportedSymbol)
{
    // A failed load stops the test and prints the loader's error text.
    ASSERT_TRUE(lib_.isLoaded()) << lib_.errorText();
    // Checks take only a path and return nothing; they report through the message list.
    auto mellek = lib_.symbol<PathProc>("CHKDB_MELLEK");
    ASSERT_NE(mellek, nullptr);
    mellek(site().c_str());
    EXPECT_THAT(messages(), IsEmpty());
    EXPECT_TRUE(RawDb(site()).hasTable("mellek.dbf"));

    // A failure comes back as the check's one message.
    mellek((site() + "missing/").c_str());
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_THAT(messages()[0], ::testing::StartsWith("Mellek.dbf: "));
}

TEST_F(LoadByName, ReportingRoutinesGiveTheirErrorBack)
{
    // Reporting routines take a folder, a table, an error buffer and its size, and return success.
    auto deleteIndexes = lib_.symbol<ReportingProc>("DELETEINDEXES");
    ASSERT_NE(deleteIndexes, nullptr);
    char error[100];
    EXPECT_FALSE(deleteIndexes(site().c_str(), "nincs.dbf", error, sizeof error));
    EXPECT_STREQ(error, "Table does not exist: nincs.dbf");
    EXPECT_THAT(messages(), IsEmpty());
}

TEST_F(LoadByName, EveryCheckIsExportedAndNothingOfItsInside)
{
    // All 43 names, the checks and DELETEINDEXES, must resolve as exported symbols.
    for (const char* name :
         {"CHKDB_ACCOUNT",   "CHKDB_BATFILEDB", "CHKDB_BATMAILDB", "CHKDB_BATMAINDB", "CHKDB_BATNODSDB",
          "CHKDB_BATUNITDB", "CHKDB_COGRP",     "CHKDB_CSOMDB",    "CHKDB_CSOPORT",   "CHKDB_DATCONV",
          "CHKDB_DIJCSOP",   "CHKDB_DISCNT",    "CHKDB_FILTER",    "CHKDB_FILTNOD",   "CHKDB_GONGY",
          "CHKDB_GYUJTOK",   "CHKDB_HELYNEVDB", "CHKDB_HOTEL",     "CHKDB_IMPTAB",    "CHKDB_INFO",
          "CHKDB_KKRT",      "CHKDB_KODOKDB",   "CHKDB_KOZP",      "CHKDB_LETOLTDB",  "CHKDB_LOGDB",
          "CHKDB_LSTCONV",   "CHKDB_MELLEK",    "CHKDB_MUNKA",     "CHKDB_PABX",      "CHKDB_PIN",
          "CHKDB_PPPDSCR",   "CHKDB_PRIMER",    "CHKDB_QXW640",    "CHKDB_RECLOG",    "CHKDB_REMLOG",
          "CHKDB_SYSDBF",    "CHKDB_SZLADEF",   "CHKDB_SZOLGDB",   "CHKDB_TELSZCSOP", "CHKDB_UGYFEL",
          "CHKDB_VIEW",      "CHKDB_ZONEV",     "DELETEINDEXES"})
        EXPECT_NE(lib_.rawSymbol(name), nullptr) << name;
    // The checks behind the exports stay inside.
    EXPECT_EQ(lib_.rawSymbol("_ZN3klv6dbstru9chkMellekERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE"),
              nullptr);
    // A second internal C++ function, looked up by its mangled name, must also not resolve.
    EXPECT_EQ(lib_.rawSymbol("_ZN3klv6dbstru10checkTableERNS_8DatabaseERKNSt7__cxx1112basic_stringIcSt11char_"
                             "traitsIcESaIcEEERKNS0_8TableDefERKNS0_9CheckArgsE"),
              nullptr);
}

}  // namespace
