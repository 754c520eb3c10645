#include "dbstru/tests/dbtestkit.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <stdexcept>

namespace dbtest {

RawDb::RawDb(const std::string& folder)
{
    // The folder is joined without a separator, so it must already end with one.
    const std::string file = folder + "kalvora.sqlite";
    if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
        throw std::runtime_error("cannot open " + file);
    // On a lock, calls wait up to 5000 ms instead of failing at once with SQLITE_BUSY.
    sqlite3_busy_timeout(db_, 5000);
}

RawDb::~RawDb() { sqlite3_close_v2(db_); }

void RawDb::exec(const std::string& sql)
{
    char* err = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        // SQLite may leave err null, in which case the generic text "error" is used.
        const std::string msg = err ? err : "error";
        sqlite3_free(err);
        throw std::runtime_error(msg + " in: " + sql);
    }
}

Rows RawDb::rows(const std::string& sql)
{
    sqlite3_stmt* st = nullptr;
    // A length of -1 reads up to the terminating zero. Only the first statement in sql is
    // prepared.
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
        throw std::runtime_error(std::string(sqlite3_errmsg(db_)) + " in: " + sql);
    Rows out;
    // Stepping stops at the first step that yields no row.
    while (sqlite3_step(st) == SQLITE_ROW) {
        std::vector<std::string> row;
        for (int i = 0; i < sqlite3_column_count(st); ++i) {
            switch (sqlite3_column_type(st, i)) {
            case SQLITE_NULL:
                // A NULL field becomes the text "NULL", which looks the same as a stored text
                // "NULL".
                row.push_back("NULL");
                break;
            case SQLITE_FLOAT: {
                char buf[64];
                // %.17g prints enough digits to round-trip a double, so 0.1 reads as
                // 0.10000000000000001.
                std::snprintf(buf, sizeof buf, "%.17g", sqlite3_column_double(st, i));
                row.push_back(buf);
                break;
            }
            // Integers, text and blobs come through as SQLite's text form, so integer 42 reads
            // "42".
            default:
                row.push_back(reinterpret_cast<const char*>(sqlite3_column_text(st, i)));
                break;
            }
        }
        out.push_back(std::move(row));
    }
    sqlite3_finalize(st);
    return out;
}

std::string RawDb::one(const std::string& sql)
{
    const Rows r = rows(sql);
    // Returns "" both when there is no row and when the first field holds empty text.
    return r.empty() || r[0].empty() ? std::string() : r[0][0];
}

static std::string q(const std::string& name)
{
    // Quotes an identifier and doubles each inner quote, so a"b becomes "a""b".
    std::string out = "\"";
    for (char c : name)
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

bool RawDb::hasTable(const std::string& name)
{
    // The match ignores case, so "sys.dbf" finds SYS.DBF.
    return one("SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = '" + name + "' COLLATE NOCASE")
        == "1";
}

std::vector<std::string> RawDb::columns(const std::string& table)
{
    std::vector<std::string> out;
    for (const auto& r : rows("SELECT name FROM pragma_table_info(" + q(table) + ") ORDER BY cid"))
        out.push_back(r[0]);
    return out;
}

std::string RawDb::columnType(const std::string& table, const std::string& column)
{
    return one("SELECT type FROM pragma_table_info(" + q(table) + ") WHERE name = '" + column + "' COLLATE NOCASE");
}

std::vector<std::string> RawDb::keyColumns(const std::string& table)
{
    std::vector<std::string> out;
    // Ordering by pk lists the key columns in key position. A table without a declared key returns
    // an empty list.
    for (const auto& r : rows("SELECT name FROM pragma_table_info(" + q(table) + ") WHERE pk > 0 ORDER BY pk"))
        out.push_back(r[0]);
    return out;
}

std::vector<std::string> RawDb::indexes(const std::string& table)
{
    std::vector<std::string> out;
    // origin 'c' keeps only indexes made by CREATE INDEX, leaving out the automatic ones behind
    // UNIQUE and PRIMARY KEY.
    for (const auto& r : rows("SELECT name FROM pragma_index_list(" + q(table) + ") WHERE origin = 'c'")) {
        std::string name = r[0];
        const size_t sep = name.find('$');
        // Only the part after the first '$' names the index, so an index "t$kod" on column KOD
        // reads "kod(kod)".
        std::string text = sep == std::string::npos ? name : name.substr(sep + 1);
        text += "(";
        bool first = true;
        for (const auto& c : rows("SELECT name FROM pragma_index_info(" + q(name) + ") ORDER BY seqno")) {
            text += (first ? "" : ",") + c[0];
            first = false;
        }
        text += ")";
        for (char& ch : text)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        out.push_back(text);
    }
    // Sorting makes the comparison independent of the order the indexes were made in.
    std::sort(out.begin(), out.end());
    return out;
}

std::string dump(const std::string& folder)
{
    RawDb db(folder);
    std::string out;
    // Ordering by type puts indexes before tables. An object with no SQL text prints "NULL".
    for (const auto& s : db.rows("SELECT type, name, sql FROM sqlite_schema ORDER BY type, name")) {
        out += s[0] + " " + s[1] + ": " + s[2] + "\n";
        if (s[0] != "table")
            continue;
        // Every value is followed by '|', so a row (1, NULL) prints as "1|NULL|".
        for (const auto& r : db.rows("SELECT * FROM " + q(s[1]) + " ORDER BY rowid")) {
            out += "  ";
            for (const auto& v : r)
                out += v + "|";
            out += "\n";
        }
    }
    return out;
}

// temp_ is declared before both folder members, so it exists when they call sub. The site folder
// lies inside the shared one.
CheckTest::CheckTest() : sharedDir_(temp_.sub("_data")), siteDir_(temp_.sub("_data/SITE1")) {}

}  // namespace dbtest
