#pragma once
// The definition record of one table: what the check engine needs to create the table, bring an
// older layout up to date and keep its indexes and key. The tables themselves are data of this
// form in dbstru/tables/.

#include "dbstru/layouts.h"
#include "platform/store/database.h"

#include <functional>
#include <span>
#include <string>
#include <vector>

namespace klv::dbstru {

struct ColumnDef {
    std::string name{};
    std::string type{};
};
std::vector<ColumnDef> columnDefs(std::span<const layouts::Column> columns);

struct IndexDef {
    std::string name{};  // belongs to its table
    std::vector<std::string> columns{};
};

// What the caller passed to the check; seeds and upgrades may use it.
struct CheckArgs {
    std::string path{};  // the folder as the caller gave it
    std::string rootName{};
    std::string rootPrk{};
    int defaultService = 0;
};

// The table a step works on.
struct CheckContext {
    Database& db;
    const std::string& table;
    const CheckArgs& args;

    // The table name quoted for SQL text.
    std::string quotedTable() const;
};

// One seed row: the columns it fills, with their values.
using SeedRow = std::vector<std::pair<std::string, Value>>;

// One step of an upgrade. It is due when the table lacks `column` (or, with whenPresent, while
// it still has that old column), or when `due` says so. A due step adds the missing columns of
// `add`, runs `sql` ("{T}" stands for the quoted table name), then `run`, then drops `drop`.
struct UpgradeStep {
    std::string column{};
    bool whenPresent = false;
    std::function<bool(CheckContext&)> due{};
    std::vector<ColumnDef> add{};
    std::vector<std::string> sql{};
    std::function<void(CheckContext&)> run{};
    std::vector<std::string> drop{};
};

// Upkeep that runs on every check of an existing table: column := value where it is NULL.
struct NullFill {
    std::string column{};
    Value value{};
};

// Upkeep that needs code: `due` looks (read only), `run` writes.
struct CustomUpkeep {
    std::function<bool(CheckContext&)> due{};
    std::function<void(CheckContext&)> run{};
};

// A rule of the data that the table keeps itself, whoever writes a row: made as triggers with the
// table (tablerules.h) and refused with the words of platform/rules/tablerules.h. A table with
// rules also keeps the width of each of its text columns ("@cTooLong").
struct TableRule {
    enum class Kind {
        NotBlank,     // the column holds a text that is not blank
        NotBlankNew,  // ... in a new row (a row changed later may clear it)
        CodeForm,     // the column's text is a code (platform/text/textform.h)
        NameForm,     // the column's text holds what a name may hold
        ValidDate,    // the column holds a date as the store writes it, or none
        NotValue,     // the column's text is not `value`
        NoCharacter,  // the column's text holds no `value`
        Unique,       // no other row holds the column's value (a blank counts as one value)
        WidthsOnly,   // no rule besides the widths
    };
    Kind kind = Kind::NotBlank;
    std::string column{};
    std::string key{};  // the refusal's words (platform/rules/refusalwords.h)
    std::string value{};
    // Unique: letter case and the blanks at either end aside, as a list that finds a name in any
    // case compares names.
    bool anyCase = false;
    // Unique: only among the rows that hold the same values in `same`, differ in `differ` and of
    // which `where` ("{R}" the row) holds, reading `whereColumns`.
    std::vector<std::string> same{};
    std::vector<std::string> differ{};
    std::string where{};
    std::vector<std::string> whereColumns{};
};

struct TableDef {
    std::vector<ColumnDef> columns{};
    std::vector<std::string> key{};   // PRIMARY KEY columns of a keyed table
    std::vector<IndexDef> indexes{};  // secondary indexes, in order
    bool indexesOnExisting = true;    // false: an existing table gets no index from the check
    std::function<std::vector<SeedRow>(CheckContext&)> seed{};
    std::vector<UpgradeStep> upgrades{};  // in the order of the layout versions
    std::vector<NullFill> upkeep{};
    std::vector<CustomUpkeep> customUpkeep{};
    std::vector<TableRule> rules{};
    // The columns a row is named by where it breaks a rule, as its window shows it (its code and
    // name); empty: the rule's own column.
    std::vector<std::string> shownBy{};
};

}  // namespace klv::dbstru
