#pragma once
// The rules a ruled table keeps itself: the table definitions library makes them as triggers
// that refuse a row breaking one of them, whoever writes it (this program, a plug-in or an outside
// tool). Here is the text a table refuses such a row with, and that refusal read back as the
// Refused of its rule, so that a store can tell it in the words of its window or page.

#include "platform/rules/refused.h"
#include "platform/store/dberror.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace klv {

// A row a table refused by one of its rules: the rule's key ("@cCodeEmpty", refusalwords.h), the
// table and the column it is about.
struct TableRuleBreak {
    std::string key;
    std::string table;
    std::string column;  // "" for a rule of several columns (the widths: "@cTooLong")
    std::string detail;  // what the refusal says after the rule's words
};

// The words of a rule as the table says them (in Hungarian; the key itself for a key the refusal
// words do not hold).
std::string tableRuleWords(std::string_view key);

// The text a table refuses a row with: the rule's words, the table and column (none for a rule
// of several columns), and the key ("Üres kód ! ("mellek.dbf"."Mellek") [@cCodeEmpty]"). An
// outside tool shows it as it stands.
std::string tableRuleMessage(std::string_view key, std::string_view table, std::string_view column,
                             std::string_view detail = {});

// The rule a table's refusal names; nullopt for any other error.
std::optional<TableRuleBreak> tableRuleBreak(const DbError& error);

// The values a write gives the columns of its row, for the detail of a refusal.
using ColumnValues = std::vector<std::pair<std::string, std::string>>;

// Rethrows a table's refusal of a row as the Refused of its rule: its detail ": " and the value
// `values` gives the column, where it gives one; its field the column. A text too long for its
// column is named by the first of `values` that is longer than its column, as the stores name
// it ("@cTooLong", the width, ": " and the text). Any other error is left to the caller.
void throwIfTableRule(const DbError& error, const ColumnValues& values = {});

// The rows a table check named as breaking its rules: counted as they are told, so that a
// program that checked several tables tells the user once how many rows it named.
void noteRowsBreakingRules(int rows);
int rowsBreakingRulesNoted();

// Runs a write of a ruled table; the table's refusal of its row comes out as the Refused of the
// rule (throwIfTableRule).
template <class Write>
decltype(auto) underTableRules(Write&& write, const ColumnValues& values = {})
{
    try {
        return write();
    } catch (const DbError& e) {
        throwIfTableRule(e, values);
        throw;
    }
}

}  // namespace klv
