#include "dbstru/engine/tablerules.h"

#include "platform/log/eventlog.h"
#include "platform/log/programlog.h"
#include "platform/notify/notifier.h"
#include "platform/rules/tablerules.h"
#include "platform/store/textclean.h"
#include "platform/text/ascii.h"
#include "platform/text/textform.h"

#include <functional>
#include <map>
#include <optional>
#include <set>

namespace klv::dbstru {

using Kind = TableRule::Kind;

TableRule widthsOnly() { return {.kind = Kind::WidthsOnly}; }

TableRule notBlank(std::string column, std::string key)
{
    return {.kind = Kind::NotBlank, .column = std::move(column), .key = std::move(key)};
}

TableRule notBlankInNewRow(std::string column, std::string key)
{
    return {.kind = Kind::NotBlankNew, .column = std::move(column), .key = std::move(key)};
}

TableRule codeForm(std::string column)
{
    return {.kind = Kind::CodeForm, .column = std::move(column), .key = "@cCodeControl"};
}

TableRule nameForm(std::string column)
{
    return {.kind = Kind::NameForm, .column = std::move(column), .key = "@cNameControl"};
}

TableRule validDate(std::string column)
{
    return {.kind = Kind::ValidDate, .column = std::move(column), .key = "@cValidDate"};
}

TableRule notValue(std::string column, std::string value, std::string key)
{
    return {.kind = Kind::NotValue, .column = std::move(column), .key = std::move(key), .value = std::move(value)};
}

TableRule noCharacter(std::string column, std::string character, std::string key)
{
    return {
        .kind = Kind::NoCharacter, .column = std::move(column), .key = std::move(key), .value = std::move(character)};
}

TableRule unique(std::string column, std::string key)
{
    return {.kind = Kind::Unique, .column = std::move(column), .key = std::move(key)};
}

TableRule uniqueAnyCase(std::string column, std::string key)
{
    return {.kind = Kind::Unique, .column = std::move(column), .key = std::move(key), .anyCase = true};
}

TableRule oneCurrentVersion(std::string column, std::string validColumn, std::string key)
{
    return {.kind = Kind::Unique,
            .column = std::move(column),
            .key = std::move(key),
            .where = "COALESCE({R}." + quoteIdent(validColumn) + ", '3000-01-01') = '3000-01-01'",
            .whereColumns = {std::move(validColumn)}};
}

namespace {

// The tables the rules read, in every store file that holds a ruled table. "text form": row 0
// the character sets of textform.h (b: every blank character, for TRIM; h and s: GLOB patterns
// of a text holding a control character, or a special space), rows 1 to 255 the positions of a
// name's characters. "text fold": the characters of a name as they are compared, c one
// character, f its compare form where that is another character, g what it stands as in a GLOB
// pattern that passes over most other names before they are compared whole (see nameTaken).
constexpr const char* kForm = "\"text form\"";
constexpr const char* kFold = "\"text fold\"";
constexpr int kPositions = 255;

std::string literal(std::string_view text)
{
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

std::string replaceAll(std::string text, std::string_view what, std::string_view with)
{
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

std::string column(const std::string& row, const std::string& name) { return row + "." + quoteIdent(name); }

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

// The form row's values as SQL expressions.
std::string formRowSql()
{
    return charsSql(blankChars()) + ", " + holdsSql(controlChars()) + ", " + holdsSql(specialSpaces());
}

// The rows of "text fold": each character whose compare form is another, with that form; each
// printable ASCII character with what it stands as in the GLOB pattern of a name: its small
// letter, or "?" where ASCII letter case alone does not tell another name of the same compare
// form (a letter another character is compared as, as k the Kelvin sign; the space, which every
// special space is compared as) and for the GLOB's own signs. A character without a row stands
// as "?".
struct FoldRow {
    char32_t c;
    std::optional<char32_t> f;
    std::optional<char> g;
};

std::vector<FoldRow> foldRows()
{
    std::set<char> wild{'*', '?', '['};
    for (const auto& [from, to] : comparedChars())
        if (from >= 0x80 && to < 0x80) {
            wild.insert(asciiLower(static_cast<char>(to)));
            wild.insert(asciiUpper(static_cast<char>(to)));
        }
    std::map<char32_t, FoldRow> rows;
    for (const auto& [from, to] : comparedChars())
        rows[from] = {from, to, std::nullopt};
    for (char c = ' '; c <= '~'; ++c) {
        FoldRow& row = rows[static_cast<char32_t>(c)];
        row.c = static_cast<char32_t>(c);
        row.g = wild.count(c) ? '?' : asciiLower(c);
    }
    std::vector<FoldRow> out;
    for (const auto& [c, row] : rows)
        out.push_back(row);
    return out;
}

// The text of a name of row r as it is compared: without the blanks around it.
std::string trimmedName(const std::string& r, const std::string& name) { return "TRIM(" + column(r, name) + ",t.b)"; }

// x and y (names without their blanks that match the same pattern, so of the same length) hold
// the same name: each character in its compare form.
std::string sameName(const std::string& x, const std::string& y)
{
    return "NOT EXISTS(SELECT 1 FROM " + std::string(kForm) + " p LEFT JOIN " + kFold + " a ON a.c=substr(" + x
        + ",p.n,1) LEFT JOIN " + kFold + " d ON d.c=substr(" + y + ",p.n,1) WHERE p.n BETWEEN 1 AND length(" + x
        + ") AND IFNULL(a.f,substr(" + x + ",p.n,1))<>IFNULL(d.f,substr(" + y + ",p.n,1)))";
}

// Row r's name (of column name) is another row's; others restricts the other rows ("o" the other
// row), "" for all. The pattern of the name (computed once: the LIMIT keeps it from being
// flattened into the scan) passes over most rows cheaply; the rest are compared whole.
std::string nameTaken(const std::string& table, const std::string& name, const std::string& r,
                      const std::string& others)
{
    return "EXISTS(SELECT 1 FROM(SELECT x,(SELECT group_concat(IFNULL(g,'?'),'') FROM " + std::string(kForm)
        + " LEFT JOIN " + kFold + " ON c=substr(x,n,1) WHERE n BETWEEN 1 AND length(x))m FROM(SELECT "
        + trimmedName(r, name) + "x)LIMIT 1)CROSS JOIN(SELECT " + trimmedName("o", name) + "y FROM " + quoteIdent(table)
        + " o" + (others.empty() ? "" : " WHERE " + others) + ")WHERE lower(y)GLOB m AND " + sameName("x", "y") + ")";
}

// One check of a row, and what it reads.
struct Check {
    std::string key;
    std::string column;
    std::string detail;  // shown after the rule's words
    // The row `row` breaks the rule (the form row of "text form" as t); `others` restricts the
    // other rows a rule compares it with (the row itself left out), "" for all.
    std::function<std::string(const std::string& row, const std::string& others)> breaks;
    std::vector<std::string> reads;
    bool onChange = true;
    bool anyCase = false;  // a name compared as names are (the compare of old rows' names)
    // The widths of the text columns (the check of the widths): on update, each column is
    // asked only where it changed.
    std::vector<std::pair<std::string, int>> widths;
};

std::string tooLong(const std::string& r, const std::string& name, int width)
{
    return "length(" + column(r, name) + ") > " + std::to_string(width);
}

std::vector<std::string> tableColumns(Database& db, const std::string& table)
{
    std::vector<std::string> out;
    for (const ColumnInfo& c : db.columns(table))
        out.push_back(c.name);
    return out;
}

bool hasAll(const std::vector<std::string>& present, const std::vector<std::string>& wanted)
{
    for (const std::string& w : wanted) {
        bool found = false;
        for (const std::string& p : present)
            found = found || equalsNoCase(p, w);
        if (!found)
            return false;
    }
    return true;
}

std::vector<Check> checksOf(Database& db, const std::string& table, const TableDef& def)
{
    std::vector<Check> out;
    if (def.rules.empty())
        return out;
    const std::vector<std::string> present = tableColumns(db, table);
    // Every text column keeps its width, told in one check: the stores refuse a text too long
    // for its column before they write, so the table says it to an outside tool, whose user
    // reads the widths. First, so that a compare of names reads no further.
    std::vector<std::pair<std::string, int>> widths;
    for (const ColumnInfo& info : db.columns(table))
        if (const int width = declaredTextWidth(info.declaredType); width > 0)
            widths.emplace_back(info.name, width);
    if (!widths.empty()) {
        Check c{.key = "@cTooLong", .column = {}, .detail = {}, .breaks = {}, .reads = {}, .widths = {}};
        for (const auto& [name, width] : widths) {
            c.detail += (c.detail.empty() ? "" : ", ") + name + " " + std::to_string(width);
            c.reads.push_back(name);
        }
        c.breaks = [widths](const std::string& r, const std::string&) {
            std::string sql;
            for (const auto& [name, width] : widths)
                sql += (sql.empty() ? "" : " OR ") + tooLong(r, name, width);
            return sql;
        };
        c.widths = widths;
        out.push_back(std::move(c));
    }
    for (const TableRule& rule : def.rules) {
        if (rule.kind == Kind::WidthsOnly)
            continue;
        std::vector<std::string> reads{rule.column};
        reads.insert(reads.end(), rule.same.begin(), rule.same.end());
        reads.insert(reads.end(), rule.differ.begin(), rule.differ.end());
        reads.insert(reads.end(), rule.whereColumns.begin(), rule.whereColumns.end());
        if (!hasAll(present, reads))
            continue;  // an older layout the upgrade could not bring up to date
        Check c{.key = rule.key, .column = rule.column, .detail = {}, .breaks = {}, .reads = reads, .widths = {}};
        const std::string name = rule.column;
        const std::string value = rule.value;
        switch (rule.kind) {
        case Kind::NotBlankNew:
            c.onChange = false;
            [[fallthrough]];
        case Kind::NotBlank:
            c.breaks = [name](const std::string& r, const std::string&) {
                return "TRIM(IFNULL(" + column(r, name) + ",''),t.b)=''";
            };
            break;
        case Kind::CodeForm: {
            // A control character anywhere, or a special space inside it; then a blank at an end.
            c.breaks = [name](const std::string& r, const std::string&) {
                const std::string v = column(r, name);
                return v + " GLOB t.h OR " + v + " GLOB t.s AND " + v + "=TRIM(" + v + ",t.b)";
            };
            Check blanks = c;
            blanks.key = "@cCodeBlanks";
            blanks.breaks = [name](const std::string& r, const std::string&) {
                const std::string v = column(r, name);
                return v + "<>TRIM(" + v + ",t.b)";
            };
            out.push_back(std::move(c));
            out.push_back(std::move(blanks));
            continue;
        }
        case Kind::NameForm:
            c.breaks = [name](const std::string& r, const std::string&) { return column(r, name) + " GLOB t.h"; };
            break;
        case Kind::ValidDate:
            c.breaks = [name](const std::string& r, const std::string&) {
                // date() keeps a day the month lacks unless a modifier makes it count the days.
                return column(r, name) + " IS NOT date(" + column(r, name) + ",'+0 days')";
            };
            break;
        case Kind::NotValue:
            c.breaks = [name, value](const std::string& r, const std::string&) {
                return "TRIM(" + column(r, name) + ",t.b)=" + literal(value);
            };
            break;
        case Kind::NoCharacter:
            c.breaks = [name, value](const std::string& r, const std::string&) {
                return "instr(" + column(r, name) + ", " + literal(value) + ") > 0";
            };
            break;
        case Kind::WidthsOnly:
            break;
        case Kind::Unique:
            c.anyCase = rule.anyCase;
            c.breaks = [table, rule](const std::string& r, const std::string& others) {
                std::string match;
                const auto add = [&match](const std::string& term) { match += (match.empty() ? "" : " AND ") + term; };
                if (!rule.anyCase)
                    add(column("o", rule.column) + " IS " + column(r, rule.column));
                for (const std::string& s : rule.same)
                    add(column("o", s) + " IS " + column(r, s));
                for (const std::string& d : rule.differ)
                    add(column("o", d) + " IS NOT " + column(r, d));
                std::string own;
                if (!rule.where.empty()) {
                    add(replaceAll(rule.where, "{R}", "o"));
                    own = replaceAll(rule.where, "{R}", r) + " AND ";
                }
                if (!others.empty())
                    add(others);
                if (rule.anyCase)
                    return own + nameTaken(table, rule.column, r, match);
                return own + "EXISTS (SELECT 1 FROM " + quoteIdent(table) + " o WHERE " + match + ")";
            };
            break;
        }
        out.push_back(std::move(c));
    }
    return out;
}

std::string raise(const std::string& table, const Check& c)
{
    return " THEN RAISE(ABORT, " + literal(tableRuleMessage(c.key, table, c.column, c.detail)) + ")";
}

// Whether an update changed what the check reads.
std::string changed(const Check& c)
{
    std::string out;
    for (const std::string& name : c.reads)
        out += (out.empty() ? "" : " OR ") + column("NEW", name) + " IS NOT " + column("OLD", name);
    return "(" + out + ")";
}

struct Wanted {
    std::string name;
    std::string sql;
};

std::vector<Wanted> wantedTriggers(const std::string& table, const std::vector<Check>& checks)
{
    if (checks.empty())
        return {};
    const std::string t = quoteIdent(table);
    const std::string lower = asciiLowered(table);
    Wanted insert{"rules of " + lower + " on insert", {}};
    Wanted update{"rules of " + lower + " on update", {}};
    // One statement a trigger: the first rule the row breaks refuses it.
    insert.sql = "CREATE TRIGGER " + quoteIdent(insert.name) + " BEFORE INSERT ON " + t + " BEGIN\nSELECT CASE";
    update.sql = "CREATE TRIGGER " + quoteIdent(update.name) + " BEFORE UPDATE ON " + t + " BEGIN\nSELECT CASE";
    for (const Check& c : checks) {
        insert.sql += "\nWHEN " + c.breaks("NEW", "") + raise(table, c);
        if (!c.widths.empty()) {
            std::string sql;
            for (const auto& [name, width] : c.widths)
                sql += (sql.empty() ? "" : " OR ") + column("NEW", name) + " IS NOT " + column("OLD", name) + " AND "
                    + tooLong("NEW", name, width);
            update.sql += "\nWHEN " + sql + raise(table, c);
        } else if (c.onChange) {
            update.sql +=
                "\nWHEN " + changed(c) + " AND (" + c.breaks("NEW", "o.rowid <> OLD.rowid") + ")" + raise(table, c);
        }
    }
    for (Wanted* w : {&insert, &update})
        w->sql += "\nEND FROM " + std::string(kForm) + " t WHERE t.n = 0;\nEND";
    return {insert, update};
}

// The two tables of the rules refuse every write but the rules' own, which makes them anew.
std::vector<Wanted> helperTriggers()
{
    std::vector<Wanted> out;
    for (const char* table : {"text form", "text fold"})
        for (const char* event : {"INSERT", "UPDATE", "DELETE"}) {
            const std::string name = std::string(table) + " read only on " + asciiLowered(event);
            out.push_back({name,
                           "CREATE TRIGGER " + quoteIdent(name) + " BEFORE " + event + " ON " + quoteIdent(table)
                               + " BEGIN SELECT RAISE(ABORT,'A szabályok táblája, nem írható'); END"});
        }
    return out;
}

// The triggers of these names, whatever table they are on now: a table moved aside by an upgrade
// (renamed to a backup) takes its triggers along.
std::map<std::string, std::string> presentTriggers(Database& db, const std::vector<Wanted>& wanted)
{
    std::map<std::string, std::string> out;
    Statement st = db.prepare("SELECT sql FROM sqlite_schema WHERE type = 'trigger' AND name = :name");
    for (const Wanted& w : wanted) {
        st.bind("name", w.name);
        if (st.next())
            out.emplace(w.name, st.field(0).text());
        st.reset();
    }
    return out;
}

bool triggersCurrent(Database& db, const std::vector<Wanted>& wanted)
{
    const std::map<std::string, std::string> present = presentTriggers(db, wanted);
    for (const Wanted& w : wanted) {
        const auto it = present.find(w.name);
        if (it == present.end() || it->second != w.sql)
            return false;
    }
    return true;
}

// A sum over the rows of "text fold" as foldRows gives them, to tell a table whose rows were
// changed.
std::string foldSum()
{
    int64_t sum = 0;
    for (const FoldRow& r : foldRows())
        sum += static_cast<int64_t>(r.c) * 3 + static_cast<int64_t>(r.f.value_or(0)) * 5 + r.g.value_or(0) * 7;
    return std::to_string(foldRows().size()) + "/" + std::to_string(sum);
}

// Whether the tables the rules read are there, whole and as textform.h says.
bool helpersCurrent(Database& db)
{
    if (!db.tableExists("text form") || !db.tableExists("text fold") || !triggersCurrent(db, helperTriggers()))
        return false;
    Statement form = db.prepare("SELECT (SELECT count(*) FROM " + std::string(kForm) + "), (SELECT max(n) FROM " + kForm
                                + "), b IS " + charsSql(blankChars()) + " AND h IS " + holdsSql(controlChars())
                                + " AND s IS " + holdsSql(specialSpaces()) + " FROM " + kForm + " WHERE n = 0");
    if (!form.next() || form.field(0).integer() != kPositions + 1 || form.field(1).integer() != kPositions
        || !form.field(2).boolean())
        return false;
    Statement fold = db.prepare("SELECT count(*), sum(unicode(c) * 3 + IFNULL(unicode(f), 0) * 5 + IFNULL(unicode(g), "
                                "0) * 7) FROM "
                                + std::string(kFold));
    return fold.next()
        && std::to_string(fold.field(0).integer()) + "/" + std::to_string(fold.field(1).integer()) == foldSum();
}

void makeHelpers(Database& db)
{
    db.exec("DROP TABLE IF EXISTS " + std::string(kForm) + "; DROP TABLE IF EXISTS " + kFold);
    db.exec("CREATE TABLE " + std::string(kForm) + " (n INTEGER PRIMARY KEY, b TEXT, h TEXT, s TEXT)");
    db.exec("INSERT INTO " + std::string(kForm) + " VALUES (0, " + formRowSql() + ")");
    std::string positions;
    for (int n = 1; n <= kPositions; ++n)
        positions += (n > 1 ? ", (" : "(") + std::to_string(n) + ")";
    db.exec("INSERT INTO " + std::string(kForm) + " (n) VALUES " + positions);
    db.exec("CREATE TABLE " + std::string(kFold) + " (c TEXT PRIMARY KEY, f TEXT, g TEXT)");
    const auto charSql = [](uint32_t c) { return "char(" + std::to_string(c) + ")"; };
    std::string rows;
    for (const FoldRow& r : foldRows())
        rows += std::string(rows.empty() ? "(" : ", (") + charSql(r.c) + ", "
            + (r.f ? charSql(*r.f) : std::string("NULL")) + ", "
            + (r.g ? charSql(static_cast<uint32_t>(*r.g)) : std::string("NULL")) + ")";
    db.exec("INSERT INTO " + std::string(kFold) + " VALUES " + rows);
    for (const Wanted& w : helperTriggers())
        db.exec(w.sql);
}

// The indexes that made the letter-case rules fast before the rules compared every letter.
void dropOldFoldIndexes(Database& db, const std::string& table, const TableDef& def)
{
    for (const TableRule& rule : def.rules)
        if (rule.kind == Kind::Unique && rule.anyCase && db.indexExists(table, asciiLowered(rule.column) + "_anycase"))
            db.dropIndex(table, asciiLowered(rule.column) + "_anycase");
}

bool oldFoldIndexes(Database& db, const std::string& table, const TableDef& def)
{
    for (const TableRule& rule : def.rules)
        if (rule.kind == Kind::Unique && rule.anyCase && db.indexExists(table, asciiLowered(rule.column) + "_anycase"))
            return true;
    return false;
}

std::string quotedValue(const Field& f) { return "\"" + visibleText(f.text()) + "\""; }

// The row as its window shows it: the values of the columns it is named by and, of a dated
// table, its version.
struct RowNaming {
    std::string columns;  // SQL of the columns, after r.rowid
    size_t count = 0;
    bool dated = false;
};

RowNaming rowNaming(Database& db, const std::string& table, const TableDef& def, const Check& c)
{
    RowNaming n;
    std::vector<std::string> shown = def.shownBy;
    if (shown.empty())
        shown.push_back(c.column.empty() ? c.reads.front() : c.column);
    for (const std::string& s : shown)
        if (db.hasColumn(table, s)) {
            n.columns += ", " + column("r", s);
            ++n.count;
        }
    if (n.count == 0) {
        n.columns = ", r.rowid";  // an older layout without the columns: its place in the table
        n.count = 1;
    }
    for (const TableRule& rule : def.rules)
        n.dated = n.dated || rule.kind == Kind::ValidDate;
    if (n.dated)
        n.columns += ", " + column("r", "Valid");
    return n;
}

std::string versionText(const Field& valid)
{
    if (valid.isNull() || valid.text() == "3000-01-01")
        return "aktuális változat";
    return "a(z) " + visibleText(valid.text()) + " napig érvényes változat";
}

std::string namedRow(Statement& st, const RowNaming& n)
{
    std::string line;
    for (size_t i = 0; i < n.count; ++i)
        line += (i ? ", " : "") + quotedValue(st.field(static_cast<int>(i)));
    if (n.dated)
        line += ", " + versionText(st.field(static_cast<int>(n.count)));
    return line;
}

std::vector<std::string> rowsBreaking(Database& db, const std::string& table, const TableDef& def,
                                      const std::vector<Check>& checks)
{
    std::vector<std::string> lines;
    for (const Check& c : checks) {
        const RowNaming n = rowNaming(db, table, def, c);
        const std::string words = ": " + tableRuleWords(c.key) + c.detail;
        if (c.anyCase) {
            // Names compared here as the stores compare them: reading the table once, not once a row.
            Statement st = db.prepare("SELECT " + n.columns.substr(2) + ", " + column("r", c.column) + " FROM "
                                      + quoteIdent(table) + " r ORDER BY r.rowid");
            std::map<std::string, std::vector<std::string>> byName;
            while (st.next())
                byName[comparedName(st.field(static_cast<int>(n.count + (n.dated ? 1 : 0))).text())].push_back(
                    namedRow(st, n));
            for (const auto& [key, rows] : byName)
                if (rows.size() > 1)
                    for (const std::string& row : rows)
                        lines.push_back(row + words);
            continue;
        }
        Statement st =
            db.prepare("SELECT " + n.columns.substr(2) + " FROM " + quoteIdent(table) + " r, " + kForm
                       + " t WHERE t.n = 0 AND (" + c.breaks("r", "o.rowid <> r.rowid") + ") ORDER BY r.rowid");
        while (st.next())
            lines.push_back(namedRow(st, n) + words);
    }
    return lines;
}

}  // namespace

bool rulesDue(Database& db, const std::string& table, const TableDef& def)
{
    if (def.rules.empty())
        return false;
    return !helpersCurrent(db) || !triggersCurrent(db, wantedTriggers(table, checksOf(db, table, def)))
        || oldFoldIndexes(db, table, def);
}

std::vector<std::string> keepRules(Database& db, const std::string& table, const TableDef& def)
{
    std::vector<std::string> lines;
    if (def.rules.empty())
        return lines;
    if (!helpersCurrent(db))
        makeHelpers(db);
    const std::vector<Check> checks = checksOf(db, table, def);
    const std::vector<Wanted> wanted = wantedTriggers(table, checks);
    if (!triggersCurrent(db, wanted)) {
        lines = rowsBreaking(db, table, def, checks);
        const std::map<std::string, std::string> present = presentTriggers(db, wanted);
        for (const Wanted& w : wanted) {
            if (present.count(w.name))
                db.exec("DROP TRIGGER " + quoteIdent(w.name));
            db.exec(w.sql);
        }
    }
    dropOldFoldIndexes(db, table, def);
    return lines;
}

void tellRowsBreakingRules(std::string_view prefix, const std::vector<std::string>& lines)
{
    if (lines.empty())
        return;
    // Short enough that a line of the event log keeps the row and the rule's words.
    const std::string head = std::string(prefix) + "szabályt sértő meglévő sor, az ablakában javítható: ";
    bool kept = false;
    for (const std::string& line : lines) {
        const bool inLog = writeProgramLog(head + line);
        const bool inEvents = writeProgramEventLog(head + line);
        kept = kept || inLog || inEvents;
    }
    noteRowsBreakingRules(static_cast<int>(lines.size()));
    if (kept)
        return;
    // No log to keep them in: told in one message.
    constexpr size_t kShown = 20;
    std::string text = std::string(prefix)
        + "ezek a meglévő sorok nem felelnek meg a tábla szabályainak. Megmaradtak; a tábla ezentúl minden "
          "új sort és módosítást ezek szerint fogad el:";
    for (size_t i = 0; i < lines.size() && i < kShown; ++i)
        text += "\n" + lines[i];
    if (lines.size() > kShown)
        text += "\n... és még " + std::to_string(lines.size() - kShown) + " sor";
    showWarning(text);
}

}  // namespace klv::dbstru
