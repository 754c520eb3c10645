#include "dbstru/engine/tablerules.h"

#include "platform/notify/notifier.h"
#include "platform/rules/tablerules.h"
#include "platform/store/textclean.h"
#include "platform/text/ascii.h"

#include <functional>
#include <map>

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

TableRule noBlanksAround(std::string column)
{
    return {.kind = Kind::NoBlanksAround, .column = std::move(column), .key = "@cCodeBlanks"};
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

// The blanks a name or code is trimmed of (platform/text/trim.h): spaces, tabs, line breaks.
constexpr const char* kBlanks = "char(32, 9, 10, 13)";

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

// A name as a list compares it letter case aside, in SQL that every SQLite reads: its lower()
// folds ASCII only, so the accented capitals of the system's languages (Hungarian, Romanian, and
// the German Ä) are replaced by their small letters first. SQLite parses a few dozen nested calls
// at most; the stores compare every letter (platform/rules/namerules.h), the table these.
std::string foldSql(const std::string& expression)
{
    static const char* const capitals[][2] = {{"Á", "á"}, {"É", "é"}, {"Í", "í"}, {"Ó", "ó"}, {"Ö", "ö"}, {"Ő", "ő"},
                                              {"Ú", "ú"}, {"Ü", "ü"}, {"Ű", "ű"}, {"Ä", "ä"}, {"Ă", "ă"}, {"Â", "â"},
                                              {"Î", "î"}, {"Ș", "ș"}, {"Ț", "ț"}, {"Ş", "ş"}, {"Ţ", "ţ"}};
    std::string folded = "TRIM(COALESCE(" + expression + ", ''), " + kBlanks + ")";
    for (const auto& [capital, small] : capitals)
        folded = "replace(" + folded + ", '" + capital + "', '" + small + "')";
    return "lower(" + folded + ")";
}

std::string column(const std::string& row, const std::string& name) { return row + "." + quoteIdent(name); }

// One check of a row, and what it reads.
struct Check {
    std::string key;
    std::string column;
    std::string detail;  // shown after the rule's words
    // The row `row` breaks the rule; `others` restricts the other rows a rule compares it with
    // (the row itself left out), "" for all.
    std::function<std::string(const std::string& row, const std::string& others)> breaks;
    std::vector<std::string> reads;
    bool onChange = true;
    bool anyCase = false;
};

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
    const std::string t = quoteIdent(table);
    for (const TableRule& rule : def.rules) {
        if (rule.kind == Kind::WidthsOnly)
            continue;
        std::vector<std::string> reads{rule.column};
        reads.insert(reads.end(), rule.same.begin(), rule.same.end());
        reads.insert(reads.end(), rule.differ.begin(), rule.differ.end());
        reads.insert(reads.end(), rule.whereColumns.begin(), rule.whereColumns.end());
        if (!hasAll(present, reads))
            continue;  // an older layout the upgrade could not bring up to date
        Check c{.key = rule.key,
                .column = rule.column,
                .detail = {},
                .breaks = {},
                .reads = reads,
                .anyCase = rule.anyCase};
        const std::string name = rule.column;
        const std::string value = rule.value;
        switch (rule.kind) {
        case Kind::NotBlankNew:
            c.onChange = false;
            [[fallthrough]];
        case Kind::NotBlank:
            c.breaks = [name](const std::string& r, const std::string&) {
                return "TRIM(COALESCE(" + column(r, name) + ", ''), " + kBlanks + ") = ''";
            };
            break;
        case Kind::NoBlanksAround:
            c.breaks = [name](const std::string& r, const std::string&) {
                return column(r, name) + " <> TRIM(" + column(r, name) + ", " + kBlanks + ")";
            };
            break;
        case Kind::NotValue:
            c.breaks = [name, value](const std::string& r, const std::string&) {
                return "TRIM(" + column(r, name) + ", " + kBlanks + ") = " + literal(value);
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
            c.breaks = [t, rule](const std::string& r, const std::string& others) {
                std::string match = rule.anyCase
                    ? foldSql(column("o", rule.column)) + " = " + foldSql(column(r, rule.column))
                    : column("o", rule.column) + " IS " + column(r, rule.column);
                for (const std::string& s : rule.same)
                    match += " AND " + column("o", s) + " IS " + column(r, s);
                for (const std::string& d : rule.differ)
                    match += " AND " + column("o", d) + " IS NOT " + column(r, d);
                std::string own;
                if (!rule.where.empty()) {
                    match += " AND " + replaceAll(rule.where, "{R}", "o");
                    own = replaceAll(rule.where, "{R}", r) + " AND ";
                }
                if (!others.empty())
                    match += " AND " + others;
                return own + "EXISTS (SELECT 1 FROM " + t + " o WHERE " + match + ")";
            };
            break;
        }
        out.push_back(std::move(c));
    }
    // Every text column keeps its width.
    for (const ColumnInfo& info : db.columns(table)) {
        const int width = declaredTextWidth(info.declaredType);
        if (width <= 0)
            continue;
        const std::string name = info.name;
        out.push_back(Check{.key = "@cTooLong",
                            .column = name,
                            .detail = std::to_string(width),
                            .breaks =
                                [name, width](const std::string& r, const std::string&) {
                                    return "length(" + column(r, name) + ") > " + std::to_string(width);
                                },
                            .reads = {name}});
    }
    return out;
}

std::string raise(const std::string& table, const Check& c)
{
    return "SELECT RAISE(ABORT, " + literal(tableRuleMessage(c.key, table, c.column, c.detail)) + ") WHERE ";
}

// Whether an update changed what the check reads.
std::string changed(const Check& c)
{
    std::string out;
    for (const std::string& name : c.reads) {
        const bool fold = c.anyCase && name == c.column;
        out += (out.empty() ? "" : " OR ")
            + (fold ? foldSql(column("NEW", name)) + " IS NOT " + foldSql(column("OLD", name))
                    : column("NEW", name) + " IS NOT " + column("OLD", name));
    }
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
    insert.sql = "CREATE TRIGGER " + quoteIdent(insert.name) + " BEFORE INSERT ON " + t + " FOR EACH ROW BEGIN\n";
    update.sql = "CREATE TRIGGER " + quoteIdent(update.name) + " BEFORE UPDATE ON " + t + " FOR EACH ROW BEGIN\n";
    for (const Check& c : checks) {
        insert.sql += raise(table, c) + c.breaks("NEW", "") + ";\n";
        if (c.onChange)
            update.sql += raise(table, c) + changed(c) + " AND " + c.breaks("NEW", "o.rowid <> OLD.rowid") + ";\n";
    }
    insert.sql += "END";
    update.sql += "END";
    return {insert, update};
}

struct FoldIndex {
    std::string name;
    std::string keySql;
};

std::vector<FoldIndex> foldIndexes(Database& db, const std::string& table, const TableDef& def)
{
    std::vector<FoldIndex> out;
    const std::vector<std::string> present = tableColumns(db, table);
    for (const TableRule& rule : def.rules)
        if (rule.kind == Kind::Unique && rule.anyCase && hasAll(present, {rule.column}))
            out.push_back({asciiLowered(rule.column) + "_anycase", "(" + foldSql(quoteIdent(rule.column)) + ")"});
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

std::vector<std::string> rowsBreaking(Database& db, const std::string& table, const std::vector<Check>& checks)
{
    std::vector<std::string> lines;
    const bool named = db.hasColumn(table, "Nev");
    for (const Check& c : checks) {
        const bool withName = named && !equalsNoCase(c.column, "Nev");
        Statement st = db.prepare("SELECT r.rowid, " + column("r", c.column)
                                  + (withName ? ", r.\"Nev\"" : std::string()) + " FROM " + quoteIdent(table)
                                  + " r WHERE " + c.breaks("r", "o.rowid <> r.rowid") + " ORDER BY r.rowid");
        while (st.next()) {
            std::string line =
                std::to_string(st.field(0).integer()) + ". sor, " + c.column + " \"" + st.field(1).text() + "\"";
            if (withName)
                line += ", Nev \"" + st.field(2).text() + "\"";
            lines.push_back(line + ": " + tableRuleWords(c.key) + c.detail);
        }
    }
    return lines;
}

}  // namespace

bool rulesDue(Database& db, const std::string& table, const TableDef& def)
{
    if (def.rules.empty())
        return false;
    if (!triggersCurrent(db, wantedTriggers(table, checksOf(db, table, def))))
        return true;
    for (const FoldIndex& index : foldIndexes(db, table, def))
        if (!db.indexExists(table, index.name))
            return true;
    return false;
}

std::vector<std::string> keepRules(Database& db, const std::string& table, const TableDef& def)
{
    std::vector<std::string> lines;
    if (def.rules.empty())
        return lines;
    const std::vector<Check> checks = checksOf(db, table, def);
    const std::vector<Wanted> wanted = wantedTriggers(table, checks);
    if (!triggersCurrent(db, wanted)) {
        lines = rowsBreaking(db, table, checks);
        const std::map<std::string, std::string> present = presentTriggers(db, wanted);
        for (const Wanted& w : wanted) {
            if (present.count(w.name))
                db.exec("DROP TRIGGER " + quoteIdent(w.name));
            db.exec(w.sql);
        }
    }
    for (const FoldIndex& index : foldIndexes(db, table, def))
        if (!db.indexExists(table, index.name))
            db.createExpressionIndex(table, index.name, index.keySql);
    return lines;
}

void tellRowsBreakingRules(std::string_view prefix, const std::vector<std::string>& lines)
{
    if (lines.empty())
        return;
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
