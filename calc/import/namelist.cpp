/*
 * Collects the extension or PIN-code names read from records into an ordered list with one entry
 * per key, and writes them into the site's unit table inside one transaction. For each entry it
 * counts the current-version rows with that key, checks the change against the unit rules, and
 * then updates the name and cost-centre columns that are not empty or inserts a new row with the
 * site's defaults. An entry the rules refuse is logged and skipped; the others still go in the
 * same commit.
 */
#include "calc/import/namelist.h"

#include "calc/calchelpers.h"
#include "calc/calcsettings.h"
#include "calc/calcwords.h"
#include "platform/rules/structurerules.h"
#include "platform/rules/tablerules.h"
#include "platform/store/database.h"

#include <stdexcept>

namespace klv::calc {

namespace {

// VALID of the current version of a unit row; both the lookups and the inserts use it.
const Date kCurrentVersion{3000, 1, 1};

int64_t siteNode(const SiteRecord& site)
{
    try {
        return ParseInteger(site.nod);
    } catch (const std::invalid_argument&) {
        return -1;  // not a number: the unit belongs to every node
    }
}

// Where one kind of unit is written: the unit rules' table, the file name, the key column and the
// group column (the cost centre for extensions, ID for PIN codes).
struct Target {
    UnitTable unit;
    const char* table;
    const char* key;
    const char* group;
};

}  // namespace

void NameList::record(const std::string& key, const std::string& name, const std::string& group)
{
    // A repeated key overwrites its entry in place, so the list keeps the order in which keys were
    // first seen and holds one entry per key.
    if (auto it = index_.find(key); it != index_.end()) {
        entries_[it->second] = NameEntry{key, name, group};
        return;
    }
    index_.emplace(key, entries_.size());
    entries_.push_back(NameEntry{key, name, group});
}

void NameList::clear()
{
    entries_.clear();
    index_.clear();
}

void UpdateExtensionNames(Database& siteDb, const SiteRecord& site, bool isExtension, const NameList& names,
                          const std::function<void(const std::string& line)>& log, int lang)
{
    // Names are written only when there are any, and PIN-code names only when the site keeps PIN
    // codes (pinFigyel).
    if (names.empty() || (!isExtension && !site.pinFigyel))
        return;
    const Target t = isExtension ? Target{UnitTable::Extensions, "mellek.dbf", "MELLEK", "CSOPORT"}
                                 : Target{UnitTable::PinCodes, "pinkod.dbf", "KOD", "ID"};
    const std::string table = quoteIdent(t.table);
    const std::string where = " WHERE " + std::string(t.key) + " = :key AND VALID = :valid";
    const int64_t node = siteNode(site);

    Transaction tx(siteDb);
    Statement find = siteDb.prepare("SELECT COUNT(*) FROM " + table + where);
    Statement setBoth = siteDb.prepare("UPDATE " + table + " SET NEV = :name, " + t.group + " = :grp" + where);
    Statement setName = siteDb.prepare("UPDATE " + table + " SET NEV = :name" + where);
    Statement setGroup = siteDb.prepare("UPDATE " + table + " SET " + t.group + " = :grp" + where);
    Statement insert = isExtension
        ? siteDb.prepare("INSERT INTO " + table
                         + " (MELLEK, NEV, CSOPORT, FIZMOD, IMPDIJ, BESZEDJEGY, ELOF, VALID, "
                           "NOD) VALUES (:key, :name, :grp, :fizmod, :impdij, 0, :elof, :valid, :nod)")
        : siteDb.prepare("INSERT INTO " + table
                         + " (KOD, ID, NEV, FIZMOD, IMPDIJ, VALID, NOD) VALUES (:key, :grp, "
                           ":name, :fizmod, :impdij, :valid, :nod)");

    for (const NameEntry& e : names.entries()) {
        // Extension keys are only trimmed; PIN-code keys keep their digits alone, so the key
        // written and matched can differ from the key recorded.
        const std::string key = isExtension ? Trim(e.key) : DigitsOnly(e.key);
        const std::string name = Trim(e.name);
        const std::string group = Trim(CutUtf8(e.group, 255));
        find.bind("key", key).bind("valid", Value(kCurrentVersion));
        const bool known = find.next() && find.field(0).integer() > 0;
        // The count statement is reset so that it can be bound again for the next entry.
        find.reset();
        const auto write = [&] {
            if (known) {
                // Only non-empty texts overwrite a known unit; when both the name and the group
                // are empty, nothing is written.
                Statement* st = !name.empty() && !group.empty() ? &setBoth
                    : !name.empty()                             ? &setName
                    : !group.empty()                            ? &setGroup
                                                                : nullptr;
                if (!st)
                    return;
                st->bind("key", key).bind("valid", Value(kCurrentVersion));
                // Each update statement carries only some of the parameters, so a parameter is
                // bound only where its statement has it.
                if (st->parameterIndex("name"))
                    st->bind("name", name);
                if (st->parameterIndex("grp"))
                    st->bind("grp", group);
                st->run();
            } else {
                insert.bind("key", key).bind("name", name).bind("grp", group).bind("valid", Value(kCurrentVersion));
                insert.bind("nod", node);
                // A new unit takes its payment mode and pulse charge from the site's defaults for
                // its kind; ELOF exists only in the extension insert.
                insert.bind("fizmod", isExtension ? site.defMelFizm : site.defPinFizm);
                insert.bind("impdij", isExtension ? site.defMelImpd : site.defPinImpd);
                if (isExtension)
                    insert.bind("elof", site.defMelElof);
                insert.run();
            }
        };
        try {
            const UnitTexts texts{.name = name, .group = group};
            // A unit with versions but none current gets one: a version, not a second unit.
            if (known || valueTaken(siteDb, t.table, t.key, key))
                checkUnitChange(siteDb, t.unit, texts);
            else
                checkNewUnit(siteDb, t.unit, key, texts);
            // The write runs under the table rules for this key; a refusal from here or from the
            // unit checks above skips only this entry.
            underTableRules(write, {{t.key, key}});
        } catch (const Refused& r) {
            // The log line names the key as it was read, before trimming or digit filtering.
            log("(UpdateExtensionNames) \"" + e.key + "\" " + refusalText(t.table, r, lang));
        }
    }
    // The commit comes after every entry is handled; an exception other than Refused leaves the
    // loop before it is reached.
    tx.commit();
}

}  // namespace klv::calc
