#include "dbstru/engine/ruletext.h"

#include "common/utf8text.h"
#include "platform/text/ascii.h"
#include "platform/text/textform.h"

#include <algorithm>
#include <vector>

namespace klv::dbstru {

namespace {

// "text form": row 0 the character sets (b: every blank character, for TRIM; h and s: GLOB
// patterns of a text holding a control character, or a special space; k of one holding a
// compatibility character; l, g and c of one holding a Latin, a Greek or a Cyrillic letter), rows
// 1 to 255 the positions of a text's characters. "text fold": each character whose compare form
// is another, c, with that form, f.
constexpr const char* kForm = "\"text form\"";
constexpr const char* kFold = "\"text fold\"";
constexpr int kPositions = 255;

const std::string kFormSql =
    "CREATE TABLE \"text form\" (n INTEGER PRIMARY KEY, b TEXT, h TEXT, s TEXT, k TEXT, l TEXT, g TEXT, c TEXT)";
const std::string kFoldSql = "CREATE TABLE \"text fold\" (c TEXT PRIMARY KEY, f TEXT NOT NULL)";

// The letters beyond ASCII that the program's languages write: Latin-1's and the Hungarian
// double acute. The plain ones among them are those that are their own compare form.
constexpr CharRange kLanguageLetters[] = {{0xC0, 0xFF}, {0x150, 0x151}, {0x170, 0x171}};

char32_t comparedAs(char32_t c)
{
    const auto& pairs = comparedChars();
    const auto it = std::lower_bound(pairs.begin(), pairs.end(), c,
                                     [](const std::pair<char32_t, char32_t>& p, char32_t v) { return p.first < v; });
    return it != pairs.end() && it->first == c ? it->second : c;
}

// The plain characters of a kind of text: none a control character, none a blank but the plain
// space of a name, each its own compare form but the ASCII capitals, whose compare form is
// SQLite's lower().
std::vector<CharRange> plainChars(TextKind kind)
{
    std::vector<CharRange> out;
    const auto add = [&out](char32_t c) {
        if (!out.empty() && out.back().last + 1 == c)
            out.back().last = c;
        else
            out.push_back({c, c});
    };
    const auto plain = [kind](char32_t c, char32_t form) {
        const bool blank = inChars(c, blankChars());
        return (!blank || (c == U' ' && kind == TextKind::Name)) && !inChars(c, controlChars())
            && comparedAs(c) == form;
    };
    for (char32_t c = 0x20; c <= 0x7E; ++c)
        if (plain(c, static_cast<char32_t>(asciiLower(static_cast<char>(c)))))
            add(c);
    if (kind == TextKind::Name)
        for (const CharRange& r : kLanguageLetters)
            for (char32_t c = r.first; c <= r.last; ++c)
                if (plain(c, c))
                    add(c);
    return out;
}

std::string utf8(char32_t c)
{
    std::string out;
    appendUtf8(out, c);
    return out;
}

// GLOB pattern of a text holding a character that is not plain.
std::string oddPattern(TextKind kind)
{
    std::string p = "*[^";
    for (const CharRange& r : plainChars(kind))
        p += utf8(r.first) + (r.last > r.first ? "-" + utf8(r.last) : std::string());
    return p + "]*";
}

std::string formSet(const char* column) { return "(SELECT " + std::string(column) + " FROM " + kForm + " WHERE n=0)"; }

// SQL of the characters of a set, one by one (U+0000 left out: no SQL text holds it).
std::string charsSql(std::span<const CharRange> chars)
{
    std::string list;
    for (const CharRange& r : chars)
        for (char32_t c = std::max<char32_t>(r.first, 1); c <= r.last; ++c)
            list += (list.empty() ? "" : ",") + std::to_string(static_cast<uint32_t>(c));
    return "char(" + list + ")";
}

// SQL of a GLOB pattern of a text that holds a character of the set.
std::string holdsSql(std::span<const CharRange> chars)
{
    std::string sql = "'*[' || ";
    for (const CharRange& r : chars) {
        const uint32_t first = std::max<uint32_t>(r.first, 1);
        sql += "char(" + std::to_string(first) + ") || ";
        if (r.last > first)
            sql += "'-' || char(" + std::to_string(static_cast<uint32_t>(r.last)) + ") || ";
    }
    return sql + "']*'";
}

// The two tables refuse every write but the rules' own, which makes them anew.
struct Trigger {
    std::string name;
    std::string sql;
};

std::vector<Trigger> readOnlyTriggers()
{
    std::vector<Trigger> out;
    for (const char* table : {"text form", "text fold"})
        for (const char* event : {"INSERT", "UPDATE", "DELETE"}) {
            const std::string name = std::string(table) + " read only on " + asciiLowered(event);
            out.push_back({name,
                           "CREATE TRIGGER " + quoteIdent(name) + " BEFORE " + event + " ON " + quoteIdent(table)
                               + " BEGIN SELECT RAISE(ABORT,'A szabályok táblája, nem írható'); END"});
        }
    return out;
}

std::string schemaSql(Database& db, const char* type, const std::string& name)
{
    Statement st = db.prepare("SELECT sql FROM sqlite_schema WHERE type = :type AND name = :name");
    st.bind("type", std::string(type)).bind("name", name);
    return st.next() ? st.field(0).text() : std::string();
}

// The rows of "text fold" as they are written, in the order written: each character followed by
// its compare form.
const std::string& foldRows()
{
    static const std::string rows = [] {
        std::string out;
        for (const auto& [c, f] : comparedChars()) {
            appendUtf8(out, c);
            appendUtf8(out, f);
        }
        return out;
    }();
    return rows;
}

}  // namespace

bool ruleTextCurrent(Database& db)
{
    if (schemaSql(db, "table", "text form") != kFormSql || schemaSql(db, "table", "text fold") != kFoldSql)
        return false;
    for (const Trigger& t : readOnlyTriggers())
        if (schemaSql(db, "trigger", t.name) != t.sql)
            return false;
    Statement form = db.prepare(
        "SELECT (SELECT count(*) FROM " + std::string(kForm) + "), (SELECT max(n) FROM " + kForm + "), b IS "
        + charsSql(blankChars()) + " AND h IS " + holdsSql(controlChars()) + " AND s IS " + holdsSql(specialSpaces())
        + " AND k IS " + holdsSql(compatibilityChars()) + " AND l IS " + holdsSql(latinChars()) + " AND g IS "
        + holdsSql(greekChars()) + " AND c IS " + holdsSql(cyrillicChars()) + " FROM " + kForm + " WHERE n = 0");
    if (!form.next() || form.field(0).integer() != kPositions + 1 || form.field(1).integer() != kPositions
        || !form.field(2).boolean())
        return false;
    // Every position from 1 to the last, and nothing else in their rows.
    Statement positions =
        db.prepare("SELECT count(*) FROM " + std::string(kForm) + " WHERE n BETWEEN 1 AND " + std::to_string(kPositions)
                   + " AND b IS NULL AND h IS NULL AND s IS NULL AND k IS NULL AND l IS NULL AND g IS "
                     "NULL AND c IS NULL");
    if (!positions.next() || positions.field(0).integer() != kPositions)
        return false;
    // Row for row, in the order written: every row one character and its form, their texts in a row
    // as written. Rows in another order (deleted and written again) count as edited, and are made anew.
    Statement fold = db.prepare("SELECT count(*), sum(length(c) = 1 AND length(f) = 1), group_concat(c || f, '') FROM "
                                + std::string(kFold));
    const int64_t rows = static_cast<int64_t>(comparedChars().size());
    return fold.next() && fold.field(0).integer() == rows && fold.field(1).integer() == rows
        && fold.field(2).text() == foldRows();
}

void makeRuleText(Database& db)
{
    db.exec("DROP TABLE IF EXISTS " + std::string(kForm) + "; DROP TABLE IF EXISTS " + kFold);
    db.exec(kFormSql);
    db.exec("INSERT INTO " + std::string(kForm) + " VALUES (0, " + charsSql(blankChars()) + ", "
            + holdsSql(controlChars()) + ", " + holdsSql(specialSpaces()) + ", " + holdsSql(compatibilityChars()) + ", "
            + holdsSql(latinChars()) + ", " + holdsSql(greekChars()) + ", " + holdsSql(cyrillicChars()) + ")");
    std::string positions;
    for (int n = 1; n <= kPositions; ++n)
        positions += (n > 1 ? ", (" : "(") + std::to_string(n) + ")";
    db.exec("INSERT INTO " + std::string(kForm) + " (n) VALUES " + positions);
    db.exec(kFoldSql);
    // Written as char() of each code point: a bound text would lose its blanks to the store.
    std::string rows;
    for (const auto& [c, f] : comparedChars())
        rows += std::string(rows.empty() ? "(" : ", (") + "char(" + std::to_string(static_cast<uint32_t>(c))
            + "), char(" + std::to_string(static_cast<uint32_t>(f)) + "))";
    db.exec("INSERT INTO " + std::string(kFold) + " VALUES " + rows);
    for (const Trigger& t : readOnlyTriggers())
        db.exec(t.sql);
}

std::string oddTextSql(const std::string& v, TextKind kind)
{
    static const std::string code = oddPattern(TextKind::Code);
    static const std::string name = oddPattern(TextKind::Name);
    // GLOB reads a text up to a NUL byte, which no plain text holds.
    return "(" + v + " GLOB '" + (kind == TextKind::Code ? code : name) + "' OR " + holdsNulSql(v) + ")";
}

std::string plainMisreadSql(const std::string& v)
{
    // The plain letters beyond ASCII take two bytes, the first C3 or C5: without those first
    // bytes, a plain name has as many bytes as characters. An overlong form has more.
    return "length(" + v + ")<>length(CAST(replace(replace(" + v + ",x'C3',''),x'C5','') AS BLOB))";
}

std::string malformedSql(const std::string& v)
{
    // Each character as SQLite reads it, written again: a byte that is no part of a well-formed
    // character reads as another character, or as U+FFFD, whose bytes are others.
    return "EXISTS(SELECT 1 FROM " + std::string(kForm) + " m WHERE m.n BETWEEN 1 AND length(" + v
        + ") AND CAST(substr(" + v + ",m.n,1) AS BLOB)<>CAST(char(unicode(substr(" + v + ",m.n,1))) AS BLOB))";
}

std::string holdsNulSql(const std::string& v) { return "instr(CAST(" + v + " AS BLOB),x'00')>0"; }

// One subquery rather than one a set: each costs a trigger its cursor and registers on every
// write, even where the text is plain and the checks are never run.
std::string withFormSetsSql(const std::string& checks)
{
    return "(SELECT " + checks + " FROM " + kForm + " f WHERE f.n=0)";
}

std::string blankSetSql() { return "f.b"; }
std::string blankSetValueSql() { return formSet("b"); }
std::string controlPatternSql() { return "f.h"; }
std::string specialSpacePatternSql() { return "f.s"; }
std::string compatibilityPatternSql() { return "f.k"; }
std::string scriptsMixedSql(const std::string& v)
{
    return "((" + v + " GLOB f.l)+(" + v + " GLOB f.g)+(" + v + " GLOB f.c))>1";
}

std::string comparedNameSql(const std::string& v)
{
    // The characters in the order of their positions, each in its compare form.
    return "CASE WHEN " + oddTextSql(v, TextKind::Name) + " THEN (SELECT NULLIF(group_concat(IFNULL(d.f,substr(w.y,p.n,"
        + "1)),''),'') FROM (SELECT TRIM(" + v + "," + formSet("b") + ") y) w JOIN " + kForm
        + " p ON p.n BETWEEN 1 AND length(w.y) LEFT JOIN " + kFold
        + " d ON d.c=substr(w.y,p.n,1)) ELSE NULLIF(lower(trim(" + v + ")),'') END";
}

}  // namespace klv::dbstru
