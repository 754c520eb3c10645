/*
 * Exports a store table to a dBase file: fieldOf types a field from each column's declared type,
 * text fields widen to the longest stored text, and rows go in rowid order, each non-NULL value to
 * a DbaseWriter setter chosen by field type. A throw before commit leaves the writer to remove its
 * temporary file.
 */
#include "platform/dbase/dbasefile.h"

#include "platform/dbase/dbasewriter.h"

#include "platform/fs/fsresult.h"
#include "platform/store/database.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

namespace klv {

namespace {

std::string upper(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// The numbers inside "DECIMAL(20,4)": {20, 4}; {-1, -1} without them.
std::pair<int, int> typeArguments(std::string_view declared)
{
    const size_t open = declared.find('(');
    if (open == std::string_view::npos)
        return {-1, -1};
    int a = -1, b = -1;
    // sscanf stops at the first number it can't read, so "CHAR(10)" gives {10, -1} and
    // "DECIMAL(X)" keeps {-1, -1}; the type is already upper case here.
    std::sscanf(std::string(declared.substr(open + 1)).c_str(), "%d,%d", &a, &b);
    return {a, b};
}

DbaseField fieldOf(const ColumnInfo& c)
{
    DbaseField f;
    f.name = c.name;
    const std::string t = upper(c.declaredType);
    const auto [p, s] = typeArguments(t);
    if (t.starts_with("CHAR") || t.starts_with("VARCHAR")) {
        // A text column's width comes from the column, not from the parentheses: 254 without one,
        // always within 1..254.
        f.width = std::clamp(c.width > 0 ? c.width : 254, 1, 254);
    } else if (t.starts_with("DECIMAL") || t.starts_with("NUMERIC")) {
        f.type = 'N';
        f.width = std::clamp(p > 0 ? p : 20, 1, 20);
        // Decimals stay at least two below the width: DECIMAL(10,9) gives N 10 with 8 decimals,
        // DECIMAL(5) gives N 5 with none.
        f.decimals = std::clamp(s > 0 ? s : 0, 0, std::max(0, f.width - 2));
    } else if (t.starts_with("SMALLINT")) {
        f = {c.name, 'N', 6, 0};
    } else if (t.starts_with("INT") || t.starts_with("BIGINT")) {
        f = {c.name, 'N', 11, 0};
    } else if (t.starts_with("FLOAT") || t.starts_with("DOUBLE") || t.starts_with("REAL") || t.starts_with("MONEY")) {
        f = {c.name, 'N', 20, 4};
    } else if (t == "DATE") {
        f = {c.name, 'D', 8, 0};
    } else if (t.starts_with("BOOL") || t.starts_with("LOGICAL")) {
        f = {c.name, 'L', 1, 0};
    } else if (t == "TIME") {
        f = {c.name, 'C', 8, 0};
    } else if (t.starts_with("TIMESTAMP")) {
        f = {c.name, 'C', 19, 0};
    } else {
        f.width = 254;
    }
    return f;
}

// The characters of the longest text of a column, each one byte in the file: a table that
// holds texts longer than its declared width keeps them whole.
int longestText(Database& db, std::string_view table, const std::string& column)
{
    Statement st = db.prepare("SELECT MAX(LENGTH(" + quoteIdent(column) + ")) FROM " + quoteIdent(table));
    return st.next() ? static_cast<int>(st.field(0).integer()) : 0;
}

}  // namespace

void exportTableToDbase(Database& db, std::string_view table, const std::string& path, const DbaseTextMap& textMap)
{
    const std::vector<ColumnInfo> columns = db.columns(table);
    if (columns.empty())
        throw DbError("no such table: " + std::string(table));

    std::vector<DbaseField> fields;
    for (const ColumnInfo& c : columns) {
        DbaseField f = fieldOf(c);
        // TIME and TIMESTAMP are C too: any text field grows to its longest text, never past 254.
        if (f.type == 'C')
            f.width = std::clamp(std::max(f.width, longestText(db, table, c.name)), 1, 254);
        fields.push_back(std::move(f));
    }
    DbaseWriter file(path, fields);

    // Values are read by position, so SELECT * must list the columns in the order db.columns gave
    // them.
    Statement st = db.prepare("SELECT * FROM " + quoteIdent(table) + " ORDER BY rowid");
    while (st.next()) {
        file.addRow();
        for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
            const Field v = st.field(i);
            // A NULL is left unset; the writer gives unset non-text fields their empty mark when
            // the row ends.
            if (v.isNull())
                continue;
            switch (fields[static_cast<size_t>(i)].type) {
            case 'N':
                file.setNumber(i, v.real());
                break;
            case 'L':
                file.setLogical(i, v.boolean());
                break;
            case 'D':
                // A value that doesn't read as a date stays unset and is written empty.
                if (const auto d = v.date())
                    file.setDate(i, *d);
                break;
            default:
                file.setText(i, textMap ? textMap(columns[static_cast<size_t>(i)].name, v.text()) : v.text());
            }
        }
    }
    // Without this the writer's destructor removes the temporary file and any old file at path
    // stays.
    file.commit();
}

}  // namespace klv
