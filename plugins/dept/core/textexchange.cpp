/*
 * Adds the structure tables' rules to the platform's delimited-text import, then hands the
 * extended callbacks to importDelimitedText; export goes straight through tableExportData and
 * exportText. The caller's callbacks are taken by value and extended: defaults for Aktiv and Valid
 * where the table has those columns, a Valid conversion, a per-row filer for extensions and PIN
 * codes, and refusal rules for csoport.dbf. Every reason shown goes through one word lookup.
 */
#include "plugins/dept/core/textexchange.h"

#include "platform/grid/columntext.h"
#include "platform/rules/refused.h"
#include "platform/rules/structurerules.h"
#include "platform/store/database.h"
#include "platform/tableio/tableexport.h"
#include "platform/text/ascii.h"
#include "plugins/dept/core/groupstore.h"
#include "plugins/dept/core/unitkind.h"
#include "plugins/dept/core/unitversions.h"

#include <stdexcept>

namespace klv::dept {

namespace {

// Null when the text converts to a null date or textValue throws invalid_argument on it, so an
// empty date and an unreadable one end up alike.
std::optional<Value> dateOf(const std::string& text)
{
    try {
        Value v = textValue(text, ColumnKind::Date);
        return v.isNull() ? std::nullopt : std::optional<Value>(std::move(v));
    } catch (const std::invalid_argument&) {
        return std::nullopt;
    }
}

}  // namespace

std::string exportTableText(Database& site, const std::string& table)
{
    return exportText(tableExportData(site, table), false);
}

ImportResult importTableText(Database& site, const std::string& table, std::string_view fileText, char separator,
                             ImportCallbacks callbacks, const std::function<std::string(std::string_view key)>& word)
{
    if (site.hasColumn(table, "Aktiv"))
        callbacks.rowDefaults.emplace_back("Aktiv", true);
    if (site.hasColumn(table, "Valid"))
        callbacks.rowDefaults.emplace_back("Valid", kCurrentValid);
    // Replaces any valueFor the caller passed, and applies to the Valid field only, matched
    // without regard to case.
    callbacks.valueFor = [](const std::string& field, const std::string& text) -> std::optional<Value> {
        if (!equalsNoCase(field, "Valid"))
            return std::nullopt;
        // A Valid that is no date makes the row the unit's current version.
        return dateOf(text).value_or(Value(kCurrentValid));
    };
    // Holds its own copy of word, so each callback below that captures it keeps its lookup; with
    // no word given, a key such as "@cCodeExists" is shown as it is.
    const auto said = [word](std::string_view key) { return word ? word(key) : std::string(key); };
    callbacks.ruleWords = said;
    // Extensions and PIN codes are filed line by line by their store.
    for (const UnitKind kind : {UnitKind::Extensions, UnitKind::Pins})
        if (equalsNoCase(table, kindInfo(kind).table))
            callbacks.fileRow = [kind, said](Database& db, const ImportRow& row) -> RowFiling {
                // A Refused from the store becomes a refused row whose reason is the key's word
                // directly followed by the detail, instead of ending the import.
                try {
                    return {fileUnitVersion(db, kind, row), {}};
                } catch (const Refused& r) {
                    return {RowFiling::Kind::Refused, said(r.key()) + r.detail()};
                }
            };
    if (equalsNoCase(table, "csoport.dbf")) {
        // An empty text lets the row through; a Kod equal to the root mark refuses just that row,
        // naming the field and the mark.
        callbacks.refuseRow = [](const ImportRow& row) -> std::string {
            for (const auto& [field, value] : row)
                if (equalsNoCase(field, "Kod") && value.toString() == kRootMark)
                    return std::string("Kod ") + kRootMark;
            return {};
        };
        // A repeated code is reported with the code, a broken name rule with its word and detail;
        // an empty text accepts the whole file.
        callbacks.refuseImport = [codes = groupCodeImportRule(), names = groupNameImportRule(),
                                  said](const ImportRow& row) -> std::string {
            if (const std::optional<std::string> code = codes(row))
                return said("@cCodeExists") + ": " + *code;
            try {
                names(row);
            } catch (const Refused& r) {
                return said(r.key()) + r.detail();
            }
            return {};
        };
    }
    return importDelimitedText(site, table, fileText, separator, callbacks);
}

}  // namespace klv::dept
