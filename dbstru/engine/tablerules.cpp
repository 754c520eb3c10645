#include "dbstru/engine/tablerules.h"

#include "dbstru/engine/namekeys.h"
#include "dbstru/engine/ruletext.h"
#include "platform/log/eventlog.h"
#include "platform/log/programlog.h"
#include "platform/notify/notifier.h"
#include "platform/rules/tablerules.h"
#include "platform/store/textclean.h"
#include "platform/text/ascii.h"
#include "platform/text/textform.h"

#include <algorithm>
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

// One check of a row, and what it reads.
struct Check {
    std::string key;
    std::string column;
    std::string detail;  // shown after the rule's words
    // The row `row` breaks the rule. `self` is the rowid the rule leaves out among the rows it
    // compares the row with ("" for none: the row is not written yet); `kept` tells that the
    // row's keys of names are kept already.
    std::function<std::string(const std::string& row, const std::string& self, bool kept)> breaks;
    std::vector<std::string> reads;
    bool onChange = true;
    // A name compared as names are, through the keys of names (namekeys.h); the rows an older
    // site holds are compared in the program, reading the table once.
    std::optional<NameKeys> names;
    // A check of the form of a text (ruletext.h): what breaks it in a text that is not plain,
    // and in a plain one ("" where no plain text breaks it). `breaks` asks both ways.
    struct Form {
        TextKind kind = TextKind::Name;
        std::function<std::string(const std::string& v)> odd;
        std::function<std::string(const std::string& v)> plain;
    };
    std::optional<Form> form;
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

// The check of a rule that reads these columns, its SQL yet to be given.
Check checkOf(const TableRule& rule, std::vector<std::string> reads)
{
    return Check{.key = rule.key,
                 .column = rule.column,
                 .detail = {},
                 .breaks = {},
                 .reads = std::move(reads),
                 .names = {},
                 .form = {},
                 .widths = {}};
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
        Check c{.key = "@cTooLong",
                .column = {},
                .detail = {},
                .breaks = {},
                .reads = {},
                .names = {},
                .form = {},
                .widths = {}};
        for (const auto& [name, width] : widths) {
            c.detail += (c.detail.empty() ? "" : ", ") + name + " " + std::to_string(width);
            c.reads.push_back(name);
        }
        c.breaks = [widths](const std::string& r, const std::string&, bool) {
            std::string sql;
            for (const auto& [name, width] : widths)
                sql += (sql.empty() ? "" : " OR ") + tooLong(r, name, width);
            return sql;
        };
        c.widths = widths;
        out.push_back(std::move(c));
    }
    // The columns that hold codes: their texts are plain without a space.
    std::set<std::string> codes, names;
    for (const TableRule& rule : def.rules) {
        if (rule.kind == Kind::CodeForm)
            codes.insert(asciiLowered(rule.column));
        if (rule.kind == Kind::NameForm)
            names.insert(asciiLowered(rule.column));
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
        Check c = checkOf(rule, reads);
        const std::string name = rule.column;
        const std::string value = rule.value;
        const TextKind kind = codes.count(asciiLowered(name)) ? TextKind::Code : TextKind::Name;
        const auto textForm = [name, kind](Check& check, std::function<std::string(const std::string& v)> odd,
                                           std::function<std::string(const std::string& v)> plain) {
            check.form = Check::Form{kind, odd, plain};
            check.breaks = [name, kind, odd, plain](const std::string& r, const std::string&, bool) {
                const std::string v = column(r, name);
                const std::string p = plain(v);
                return "CASE WHEN " + oddTextSql(v, kind) + " THEN " + withFormSetsSql(odd(v)) + " ELSE "
                    + (p.empty() ? "0" : p) + " END";
            };
        };
        const auto never = [](const std::string&) { return std::string(); };
        const std::string b = blankSetSql();
        switch (rule.kind) {
        case Kind::NotBlankNew:
            c.onChange = false;
            [[fallthrough]];
        case Kind::NotBlank:
            // A plain code of no character is empty; a plain name may be spaces.
            textForm(
                c, [b](const std::string& v) { return "TRIM(IFNULL(" + v + ",'')," + b + ")=''"; },
                [kind](const std::string& v) {
                    return kind == TextKind::Code ? "IFNULL(" + v + ",'')=''" : "trim(IFNULL(" + v + ",''))=''";
                });
            break;
        case Kind::CodeForm: {
            // A control character anywhere (or a byte that is no part of a character), or a special
            // space inside it; then a blank at an end; then a compatibility character; then letters
            // of two scripts that look alike.
            Check blanks = c, compatibility = c, scripts = c;
            textForm(
                c,
                [b](const std::string& v) {
                    return v + " GLOB " + controlPatternSql() + " OR " + holdsNulSql(v) + " OR " + malformedSql(v)
                        + " OR " + v + " GLOB " + specialSpacePatternSql() + " AND " + v + "=TRIM(" + v + "," + b + ")";
                },
                never);
            blanks.key = "@cCodeBlanks";
            textForm(
                blanks, [b](const std::string& v) { return v + "<>TRIM(" + v + "," + b + ")"; }, never);
            compatibility.key = "@cCodeCompat";
            textForm(
                compatibility, [](const std::string& v) { return v + " GLOB " + compatibilityPatternSql(); }, never);
            scripts.key = "@cCodeScripts";
            textForm(
                scripts, [](const std::string& v) { return scriptsMixedSql(v); }, never);
            out.push_back(std::move(c));
            out.push_back(std::move(blanks));
            out.push_back(std::move(compatibility));
            out.push_back(std::move(scripts));
            continue;
        }
        case Kind::NameForm:
            // A plain name may hold an overlong form of its letters (codes: of none).
            textForm(
                c,
                [](const std::string& v) {
                    return v + " GLOB " + controlPatternSql() + " OR " + holdsNulSql(v) + " OR " + malformedSql(v);
                },
                [](const std::string& v) { return plainMisreadSql(v); });
            break;
        case Kind::ValidDate:
            c.breaks = [name](const std::string& r, const std::string&, bool) {
                // date() keeps a day the month lacks unless a modifier makes it count the days.
                const std::string v = column(r, name);
                return v + " IS NOT '3000-01-01' AND " + v + " IS NOT date(" + v + ",'+0 days')";
            };
            break;
        case Kind::NotValue:
            textForm(
                c, [b, value](const std::string& v) { return "TRIM(" + v + "," + b + ")=" + literal(value); },
                [kind, value](const std::string& v) {
                    return (kind == TextKind::Code ? v : "trim(" + v + ")") + "=" + literal(value);
                });
            break;
        case Kind::NoCharacter:
            c.breaks = [name, value](const std::string& r, const std::string&, bool) {
                return "instr(" + column(r, name) + ", " + literal(value) + ") > 0";
            };
            break;
        case Kind::WidthsOnly:
            break;
        case Kind::Unique:
            if (rule.anyCase) {
                // Compared among all the rows: the rule takes no restriction.
                if (!rule.same.empty() || !rule.differ.empty() || !rule.where.empty())
                    throw std::logic_error("A name compared in any letter case is compared with every row");
                c.names = nameKeysOf(table, rule.column);
                c.breaks = [keys = *c.names, name](const std::string& r, const std::string& self, bool kept) {
                    if (kept)
                        return nameOfAnotherSql(keys, self);
                    return nameKeptSql(keys, comparedNameSql(column(r, name)), self);
                };
                break;
            }
            // A name is compared without the blanks around it, as the stores compare it; a code, which
            // has none, to the letter through its index.
            c.breaks = [table, rule, isName = names.count(asciiLowered(rule.column)) > 0](
                           const std::string& r, const std::string& self, bool) {
                std::string match;
                const auto add = [&match](const std::string& term) { match += (match.empty() ? "" : " AND ") + term; };
                if (isName)
                    add("TRIM(" + column("o", rule.column) + "," + blankSetValueSql() + ") IS TRIM("
                        + column(r, rule.column) + "," + blankSetValueSql() + ")");
                else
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
                if (!self.empty())
                    add("o.rowid <> " + self);
                return own + "EXISTS (SELECT 1 FROM " + quoteIdent(table) + " o WHERE " + match + ")";
            };
            break;
        }
        out.push_back(std::move(c));
    }
    return out;
}

std::vector<NameKeys> nameKeysIn(const std::vector<Check>& checks)
{
    std::vector<NameKeys> out;
    for (const Check& c : checks)
        if (c.names)
            out.push_back(*c.names);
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

// One WHEN of the checks of the form of a text (of the row NEW) that follow each other: whether
// the text is plain is asked once, and the number of the first check it breaks picks the words
// the write is refused with (each said once). `onUpdate` leaves out the checks of a new row.
std::string formGroup(const std::string& table, const std::vector<const Check*>& group, bool onUpdate)
{
    const Check::Form& f = *group.front()->form;
    const std::string v = column("NEW", group.front()->column);
    std::string odd, plain, raises;
    for (size_t i = 0; i < group.size(); ++i) {
        const Check& c = *group[i];
        if (onUpdate && !c.onChange)
            continue;
        const std::string n = std::to_string(i + 1);
        odd += " WHEN " + c.form->odd(v) + " THEN " + n;
        if (const std::string p = c.form->plain(v); !p.empty())
            plain += " WHEN " + p + " THEN " + n;
        raises += " WHEN " + n + raise(table, c);
    }
    return "CASE CASE WHEN " + oddTextSql(v, f.kind) + " THEN " + withFormSetsSql("CASE" + odd + " END") + plain
        + " END" + raises + " END THEN NULL";
}

// The triggers of the table. The checks of a table without a key run after the row is written
// (an AFTER trigger knows the rowid the keys of names take, and costs a write less than a BEFORE
// trigger): the row's keys are kept, then the first rule it breaks refuses the write, which
// undoes it. A table with a key is checked before the write, so that a row whose key another
// row has is refused by the rule's words rather than by the key; its keys of names are kept by
// triggers of their own after the write.
std::vector<Wanted> wantedTriggers(const std::string& table, const TableDef& def, const std::vector<Check>& checks)
{
    if (checks.empty())
        return {};
    const bool before = !def.key.empty();
    const std::string t = quoteIdent(table);
    const std::string lower = asciiLowered(table);
    const std::vector<NameKeys> names = nameKeysIn(checks);
    const std::string when = before ? " BEFORE " : " AFTER ";
    Wanted insert{"rules of " + lower + " on insert", {}};
    Wanted update{"rules of " + lower + " on update", {}};
    insert.sql = "CREATE TRIGGER " + quoteIdent(insert.name) + when + "INSERT ON " + t + " BEGIN\n";
    update.sql = "CREATE TRIGGER " + quoteIdent(update.name) + when + "UPDATE ON " + t + " BEGIN\n";
    Wanted keptAfterInsert{"rules of " + lower + " after insert", {}};
    Wanted keptAfterUpdate{"rules of " + lower + " after update", {}};
    Wanted& keepOnInsert = before ? keptAfterInsert : insert;
    Wanted& keepOnUpdate = before ? keptAfterUpdate : update;
    if (before && !names.empty()) {
        keptAfterInsert.sql =
            "CREATE TRIGGER " + quoteIdent(keptAfterInsert.name) + " AFTER INSERT ON " + t + " BEGIN\n";
        keptAfterUpdate.sql =
            "CREATE TRIGGER " + quoteIdent(keptAfterUpdate.name) + " AFTER UPDATE ON " + t + " BEGIN\n";
    }
    for (const NameKeys& k : names) {
        keepOnInsert.sql += keepKeyAfterInsert(k);
        keepOnUpdate.sql += keepKeyAfterUpdate(k);
    }
    insert.sql += "SELECT CASE";
    update.sql += "SELECT CASE";
    const std::string self = before ? "" : "NEW.rowid";
    const std::string updatedSelf = before ? "OLD.rowid" : "NEW.rowid";
    for (size_t i = 0; i < checks.size();) {
        const Check& c = checks[i];
        if (c.form) {
            // The checks of a text's form that follow each other ask once whether it is plain.
            size_t end = i + 1;
            while (end < checks.size() && checks[end].form && equalsNoCase(checks[end].column, c.column))
                ++end;
            const std::vector<const Check*> group = [&] {
                std::vector<const Check*> g;
                for (size_t k = i; k < end; ++k)
                    g.push_back(&checks[k]);
                return g;
            }();
            insert.sql += "\nWHEN " + formGroup(table, group, false);
            if (std::any_of(group.begin(), group.end(), [](const Check* g) { return g->onChange; }))
                update.sql += "\nWHEN " + changed(c) + " AND " + formGroup(table, group, true);
            i = end;
            continue;
        }
        insert.sql += "\nWHEN " + c.breaks("NEW", self, !before) + raise(table, c);
        if (!c.widths.empty()) {
            std::string sql;
            for (const auto& [name, width] : c.widths)
                sql += (sql.empty() ? "" : " OR ") + column("NEW", name) + " IS NOT " + column("OLD", name) + " AND "
                    + tooLong("NEW", name, width);
            update.sql += "\nWHEN " + sql + raise(table, c);
        } else if (c.onChange) {
            update.sql +=
                "\nWHEN " + changed(c) + " AND (" + c.breaks("NEW", updatedSelf, !before) + ")" + raise(table, c);
        }
        ++i;
    }
    for (Wanted* w : {&insert, &update})
        w->sql += "\nEND;\nEND";
    std::vector<Wanted> out{insert, update};
    if (!names.empty()) {
        if (before) {
            for (Wanted* w : {&keptAfterInsert, &keptAfterUpdate})
                w->sql += "END";
            out.push_back(keptAfterInsert);
            out.push_back(keptAfterUpdate);
        }
        Wanted remove{"rules of " + lower + " on delete", {}};
        remove.sql = "CREATE TRIGGER " + quoteIdent(remove.name) + " AFTER DELETE ON " + t + " BEGIN\n";
        for (const NameKeys& k : names)
            remove.sql += dropKeyAfterDelete(k);
        remove.sql += "END";
        out.push_back(remove);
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

bool nameKeysCurrent(Database& db, const std::vector<Check>& checks)
{
    for (const NameKeys& k : nameKeysIn(checks))
        if (!nameKeysCurrent(db, k))
            return false;
    return true;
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
        if (c.names) {
            // Names compared here as the stores compare them: reading the table once, not once a row.
            Statement st = db.prepare("SELECT " + n.columns.substr(2) + ", " + column("r", c.column) + " FROM "
                                      + quoteIdent(table) + " r ORDER BY r.rowid");
            std::map<std::string, std::vector<std::string>> byName;
            while (st.next())
                if (std::string name = comparedName(st.field(static_cast<int>(n.count + (n.dated ? 1 : 0))).text());
                    !name.empty())
                    byName[std::move(name)].push_back(namedRow(st, n));
            for (const auto& [key, rows] : byName)
                if (rows.size() > 1)
                    for (const std::string& row : rows)
                        lines.push_back(row + words);
            continue;
        }
        Statement st = db.prepare("SELECT " + n.columns.substr(2) + " FROM " + quoteIdent(table) + " r WHERE ("
                                  + c.breaks("r", "r.rowid", false) + ") ORDER BY r.rowid");
        while (st.next())
            lines.push_back(namedRow(st, n) + words);
    }
    return lines;
}

}  // namespace

std::vector<std::string> doubledCurrentVersions(Database& db, const std::string& table, const TableDef& def)
{
    std::vector<std::string> lines;
    const std::vector<std::string> present = tableColumns(db, table);
    for (const TableRule& rule : def.rules) {
        if (rule.kind != Kind::Unique || rule.anyCase || rule.where.empty() || !rule.same.empty()
            || !rule.differ.empty())
            continue;
        std::vector<std::string> reads{rule.column};
        reads.insert(reads.end(), rule.whereColumns.begin(), rule.whereColumns.end());
        if (!hasAll(present, reads))
            continue;
        const RowNaming n = rowNaming(db, table, def, checkOf(rule, reads));
        const std::string key = quoteIdent(rule.column);
        // The codes first, through the index of the code; then their rows, as their windows show them.
        Statement st = db.prepare("SELECT " + n.columns.substr(2) + " FROM " + quoteIdent(table) + " r WHERE "
                                  + replaceAll(rule.where, "{R}", "r") + " AND r." + key + " IN (SELECT o." + key
                                  + " FROM " + quoteIdent(table) + " o WHERE " + replaceAll(rule.where, "{R}", "o")
                                  + " GROUP BY o." + key + " HAVING count(*) > 1) ORDER BY r." + key + ", r.rowid");
        const std::string words = ": " + tableRuleWords(rule.key);
        while (st.next())
            lines.push_back(namedRow(st, n) + words);
    }
    return lines;
}

bool rulesDue(Database& db, const std::string& table, const TableDef& def)
{
    if (def.rules.empty())
        return false;
    if (!ruleTextCurrent(db))
        return true;
    const std::vector<Check> checks = checksOf(db, table, def);
    return !triggersCurrent(db, wantedTriggers(table, def, checks)) || !nameKeysCurrent(db, checks)
        || oldFoldIndexes(db, table, def);
}

std::vector<std::string> keepRules(Database& db, const std::string& table, const TableDef& def)
{
    std::vector<std::string> lines;
    if (def.rules.empty())
        return lines;
    // Rows written while the rules' own tables were edited were held by edited rules: named too.
    const bool textNow = ruleTextCurrent(db);
    if (!textNow) {
        makeRuleText(db);
        // Names kept in compare forms that may have changed.
        remakeEveryNameKeys(db);
    }
    const std::vector<Check> checks = checksOf(db, table, def);
    const std::vector<Wanted> wanted = wantedTriggers(table, def, checks);
    const bool triggersNow = triggersCurrent(db, wanted);
    if (!textNow)
        lines = rowsBreaking(db, table, def, checks);
    if (!triggersNow || !nameKeysCurrent(db, checks)) {
        if (!triggersNow && textNow)
            lines = rowsBreaking(db, table, def, checks);
        const std::map<std::string, std::string> present = presentTriggers(db, wanted);
        for (const Wanted& w : wanted)
            if (present.count(w.name))
                db.exec("DROP TRIGGER " + quoteIdent(w.name));
        for (const NameKeys& k : nameKeysIn(checks))
            makeNameKeys(db, k);
        for (const Wanted& w : wanted)
            db.exec(w.sql);
    }
    dropOldFoldIndexes(db, table, def);
    return lines;
}

void keepNameKeys(Database& db, const std::string& table, const TableDef& def)
{
    // Keys are made in the compare forms of the store's text tables; older ones are made anew
    // with the rules.
    if (def.rules.empty() || !ruleTextCurrent(db))
        return;
    for (const NameKeys& k : nameKeysIn(checksOf(db, table, def)))
        if (!nameKeysCurrent(db, k))
            makeNameKeys(db, k);
}

void dropRulesOf(Database& db, const std::string& table)
{
    const std::string lower = asciiLowered(table);
    std::vector<Wanted> triggers;
    for (const char* event : {"on insert", "on update", "on delete", "after insert", "after update"})
        triggers.push_back({"rules of " + lower + " " + event, {}});
    for (const auto& [name, sql] : presentTriggers(db, triggers))
        db.exec("DROP TRIGGER " + quoteIdent(name));
    dropNameKeysOf(db, table);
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
