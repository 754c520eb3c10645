#pragma once
// Test helpers: a raw SQLite connection to a folder's tables (apart from the table store, so
// that the tests read what the checks wrote with another reader), a dump of a whole folder,
// and a fixture with scripted messages, a fixed clock and fresh folders.

#include "platform/notify/scriptednotifier.h"
#include "testsupport/fixedclock.h"
#include "testsupport/tempfolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

struct sqlite3;

namespace dbtest {

using Rows = std::vector<std::vector<std::string>>;  // NULL reads as "NULL"

class RawDb {
public:
    explicit RawDb(const std::string& folder);
    ~RawDb();
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;

    void exec(const std::string& sql);
    Rows rows(const std::string& sql);
    std::string one(const std::string& sql);  // first field of the first row, "" when none
    bool hasTable(const std::string& name);
    std::vector<std::string> columns(const std::string& table);  // names in order
    std::string columnType(const std::string& table, const std::string& column);
    std::vector<std::string> keyColumns(const std::string& table);
    // "name(col,col)" in lower case of each index the table's owner made, sorted.
    std::vector<std::string> indexes(const std::string& table);
    sqlite3* handle() { return db_; }

private:
    sqlite3* db_ = nullptr;
};

// Every table's layout and rows, and every index, of a folder as one text.
std::string dump(const std::string& folder);

// Scripted messages, a fixed clock, a shared and a site folder.
class CheckTest : public ::testing::Test {
public:
    CheckTest();

    std::string shared() const { return sharedDir_; }
    std::string site() const { return siteDir_; }
    std::vector<std::string> messages() const { return notifier_.texts(); }
    void clearMessages() { notifier_.clear(); }

protected:
    klv::ScriptedNotifier notifier_;
    klv::testing::FixedClock clock_{klv::DateTime{{2024, 3, 15}, klv::Time::fromHms(10, 20, 30)}};
    klv::testing::TempFolder temp_;
    std::string sharedDir_;
    std::string siteDir_;
};

}  // namespace dbtest
