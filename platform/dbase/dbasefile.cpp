#include "platform/dbase/dbasefile.h"

#include "platform/fs/fsresult.h"
#include "platform/store/database.h"

#include <shapefil.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

namespace klv {

namespace {

struct DbfField {
    std::string column;
    char type = 'C';  // C, N, D, L
    int width = 0;
    int decimals = 0;
};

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
    std::sscanf(std::string(declared.substr(open + 1)).c_str(), "%d,%d", &a, &b);
    return {a, b};
}

DbfField fieldOf(const ColumnInfo& c)
{
    DbfField f;
    f.column = c.name;
    const std::string t = upper(c.declaredType);
    const auto [p, s] = typeArguments(t);
    if (t.starts_with("CHAR") || t.starts_with("VARCHAR")) {
        f.width = std::clamp(c.width > 0 ? c.width : 254, 1, 254);
    } else if (t.starts_with("DECIMAL") || t.starts_with("NUMERIC")) {
        f.type = 'N';
        f.width = std::clamp(p > 0 ? p : 20, 1, 20);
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

// The byte length of the longest text of a column: a field of n characters may need more than
// n bytes in UTF-8.
int longestText(Database& db, std::string_view table, const std::string& column)
{
    Statement st = db.prepare("SELECT MAX(LENGTH(CAST(" + quoteIdent(column) + " AS BLOB))) FROM " + quoteIdent(table));
    return st.next() ? static_cast<int>(st.field(0).integer()) : 0;
}

// At most width bytes of a UTF-8 text, never cutting a character in two.
std::string fitUtf8(std::string text, int width)
{
    if (text.size() <= static_cast<size_t>(width))
        return text;
    size_t cut = static_cast<size_t>(width);
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    text.resize(cut);
    return text;
}

class DbfHandle {
public:
    explicit DbfHandle(DBFHandle h) : h_(h) {}
    ~DbfHandle() { close(); }
    DbfHandle(const DbfHandle&) = delete;
    DbfHandle& operator=(const DbfHandle&) = delete;
    DBFHandle get() const { return h_; }
    void close()
    {
        if (h_)
            DBFClose(h_);
        h_ = nullptr;
    }

private:
    DBFHandle h_;
};

// Removes the unfinished file unless it was handed over.
struct TempFile {
    std::string path;
    bool keep = false;
    ~TempFile()
    {
        if (!keep)
            ::unlink(path.c_str());
    }
};

}  // namespace

void exportTableToDbase(Database& db, std::string_view table, const std::string& path)
{
    const std::vector<ColumnInfo> columns = db.columns(table);
    if (columns.empty())
        throw DbError("no such table: " + std::string(table));

    // The library names its file itself from the base name: the unfinished file is a ".dbf"
    // beside the target.
    const std::filesystem::path target(path);
    TempFile temp{
        (target.parent_path() / ("." + target.stem().string() + "-" + std::to_string(::getpid()) + ".dbf")).string()};
    ::unlink(temp.path.c_str());
    DbfHandle dbf(DBFCreateEx(temp.path.c_str(), "LDID/0"));
    if (!dbf.get())
        throw FileError(path + ": " + std::strerror(errno ? errno : EIO));

    std::vector<DbfField> fields;
    for (const ColumnInfo& c : columns) {
        DbfField f = fieldOf(c);
        if (f.type == 'C')
            f.width = std::clamp(std::max(f.width, longestText(db, table, c.name)), 1, 254);
        const std::string name = upper(f.column).substr(0, 10);
        if (DBFAddNativeFieldType(dbf.get(), name.c_str(), f.type, f.width, f.decimals) < 0)
            throw FileError(path + ": the field " + f.column + " cannot be stored");
        fields.push_back(std::move(f));
    }

    Statement st = db.prepare("SELECT * FROM " + quoteIdent(table) + " ORDER BY rowid");
    int row = 0;
    while (st.next()) {
        for (int i = 0; i < static_cast<int>(fields.size()); ++i) {
            const DbfField& f = fields[static_cast<size_t>(i)];
            const Field v = st.field(f.column);
            int ok = 1;
            if (v.isNull()) {
                ok = DBFWriteNULLAttribute(dbf.get(), row, i);
            } else if (f.type == 'N') {
                ok = DBFWriteDoubleAttribute(dbf.get(), row, i, v.real());
            } else if (f.type == 'L') {
                ok = DBFWriteLogicalAttribute(dbf.get(), row, i, v.boolean() ? 'T' : 'F');
            } else if (f.type == 'D') {
                const auto d = v.date();
                char text[16] = "";
                if (d)
                    std::snprintf(text, sizeof text, "%04d%02d%02d", d->year, d->month, d->day);
                // The library's typed writers take a date field for a number; the text goes in as it stands.
                ok = d ? DBFWriteAttributeDirectly(dbf.get(), row, i, text) : DBFWriteNULLAttribute(dbf.get(), row, i);
            } else {
                ok = DBFWriteStringAttribute(dbf.get(), row, i, fitUtf8(v.text(), f.width).c_str());
            }
            if (!ok)
                throw FileError(path + ": the value of " + f.column + " in row " + std::to_string(row + 1)
                                + " does not fit its field");
        }
        ++row;
    }
    dbf.close();
    if (DBFHandle check = DBFOpen(temp.path.c_str(), "rb")) {
        const int written = DBFGetRecordCount(check);
        DBFClose(check);
        if (written != row)
            throw FileError(path + ": the file holds " + std::to_string(written) + " of " + std::to_string(row)
                            + " rows");
    } else {
        throw FileError(path + ": the written file cannot be read back");
    }
    if (::rename(temp.path.c_str(), path.c_str()) != 0)
        throw FileError(path + ": " + std::strerror(errno));
    temp.keep = true;
}

}  // namespace klv
