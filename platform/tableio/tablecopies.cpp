#include "platform/tableio/tablecopies.h"

#include "platform/security/sha256.h"
#include "platform/store/database.h"

#include <algorithm>
#include <string_view>

namespace klv {

namespace {

// Older copies kept besides the one before the latest import that changed the table.
constexpr int kOlderCopies = 2;

// Each row of a table as its bytes, every value with its type: two rows are the same row when
// their bytes are, as "IS" tells them apart column by column.
void appendValue(std::string& out, const Field& f)
{
    if (f.isNull()) {
        out += 'n';
    } else if (f.isInteger()) {
        const int64_t v = f.integer();
        out += 'i';
        out.append(reinterpret_cast<const char*>(&v), sizeof v);
    } else if (f.isText()) {
        const std::string_view text = f.textView();
        const auto n = static_cast<uint32_t>(text.size());
        out += 't';
        out.append(reinterpret_cast<const char*>(&n), sizeof n);
        out.append(text);
    } else {
        // Compared as SQLite compares them: a whole number equals the integer.
        const double d = f.real();
        const auto i = static_cast<int64_t>(d);
        if (static_cast<double>(i) == d) {
            out += 'i';
            out.append(reinterpret_cast<const char*>(&i), sizeof i);
        } else {
            out += 'r';
            out.append(reinterpret_cast<const char*>(&d), sizeof d);
        }
    }
}

}  // namespace

TableRows readRows(Database& db, const std::string& table, bool withWhole)
{
    TableRows out;
    Statement st = db.prepare("SELECT rowid, * FROM " + quoteIdent(table) + " ORDER BY rowid");
    const int columns = st.columnCount();
    std::string row;
    Sha256 whole;
    while (st.next()) {
        row.clear();
        for (int c = 1; c < columns; ++c)
            appendValue(row, st.field(c));
        if (withWhole) {
            const int64_t id = st.field(0).integer();
            whole.add(std::string_view(reinterpret_cast<const char*>(&id), sizeof id));
            whole.add(row);
        }
        out.rows.push_back(std::hash<std::string_view>{}(row));
    }
    std::sort(out.rows.begin(), out.rows.end());
    if (withWhole)
        out.whole = whole.hexDigest();
    return out;
}

// How many rows of `a` `b` holds too, a row that is there twice counting twice.
int64_t rowsInBoth(const TableRows& a, const TableRows& b)
{
    int64_t both = 0;
    for (auto i = a.rows.begin(), j = b.rows.begin(); i != a.rows.end() && j != b.rows.end();) {
        if (*i < *j) {
            ++i;
        } else if (*j < *i) {
            ++j;
        } else {
            ++both;
            ++i;
            ++j;
        }
    }
    return both;
}

namespace {

// Whether `copy` holds a row that `rows` does not.
bool holdsRowsNotIn(const TableRows& copy, const TableRows& rows)
{
    return rowsInBoth(copy, rows) < static_cast<int64_t>(copy.rows.size());
}

// The older copies of the table: "<name>.bak1", "<name>.bak2" ... in the order they were made.
std::vector<std::string> olderCopies(Database& db, const std::string& backup)
{
    std::vector<std::pair<int, std::string>> numbered;
    for (const std::string& name : db.listTables(backup + "*")) {
        const std::string_view rest = std::string_view(name).substr(std::min(name.size(), backup.size()));
        if (rest.empty() || !std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; })
            || rest.size() > 6)
            continue;
        numbered.emplace_back(std::stoi(std::string(rest)), name);
    }
    std::sort(numbered.begin(), numbered.end());
    std::vector<std::string> out;
    for (auto& [n, name] : numbered)
        out.push_back(std::move(name));
    return out;
}

}  // namespace

std::string copyBeforeImport(Database& db, const std::string& table, const std::string& backup, const TableRows& now)
{
    std::vector<std::string> older = olderCopies(db, backup);
    bool keep = false;
    if (db.tableExists(backup)) {
        const TableRows last = readRows(db, backup, false);
        keep = holdsRowsNotIn(last, now);
        for (size_t i = 0; keep && i < older.size(); ++i)
            keep = readRows(db, older[i], false).rows != last.rows;
        if (keep) {
            db.renameTable(backup, backup + " klv kept");
            older.push_back(backup + " klv kept");
        }
    }
    while (older.size() > static_cast<size_t>(kOlderCopies)) {
        db.dropTable(older.front());
        older.erase(older.begin());
    }
    // Numbered again from 1, through names of their own so that no two meet.
    const auto numbered = [&backup](size_t i) { return backup + std::to_string(i + 1); };
    for (size_t i = 0; i < older.size(); ++i)
        if (older[i] != numbered(i)) {
            const std::string aside = backup + " klv " + std::to_string(i);
            db.renameTable(older[i], aside);
            older[i] = aside;
        }
    for (size_t i = 0; i < older.size(); ++i)
        if (older[i] != numbered(i))
            db.renameTable(older[i], numbered(i));
    db.dropTable(backup);
    db.copyTable(table, backup);
    return keep ? numbered(older.size() - 1) : std::string();
}

}  // namespace klv
