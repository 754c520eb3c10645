/*
 * Checks the names and codes of master data before they are stored, and keeps names in memory so
 * that duplicates can be found. The require functions throw Refused with a message key. valueTaken
 * asks the database for one matching row. NameIndex keeps two multimaps in step: row keys by
 * compared name, and names by row key. set updates both after each write. ImportedNames numbers
 * the rows of an import from 1, so that each row gets its own key in an index that starts empty.
 */
#include "platform/rules/namerules.h"

#include "platform/rules/refused.h"
#include "platform/store/database.h"
#include "platform/text/ascii.h"
#include "platform/text/textform.h"

namespace klv {

// Exact keeps letter case and only cuts the blanks at either end; AnyCase takes comparedName's
// form instead.
std::string nameKey(std::string_view name, Letters letters)
{
    if (letters == Letters::Exact)
        return std::string(withoutBlanks(name));
    return comparedName(name);
}

void requireNotBlank(std::string_view text, const char* blankKey)
{
    if (withoutBlanks(text).empty())
        throw Refused(blankKey);
}

void requireCodeForm(std::string_view code)
{
    // The store cuts the spaces at the end of a text; what else it would keep is refused.
    std::string_view stored = code;
    while (!stored.empty() && stored.back() == ' ')
        stored.remove_suffix(1);
    // Empty and None both pass, because a blank code is requireNotBlank's matter: a code of
    // trailing spaces only, such as "   ", is cut to empty here and is not refused.
    switch (codeFault(stored)) {
    case CodeFault::Control:
        throw Refused("@cCodeControl", ": \"" + visibleText(stored) + "\"");
    case CodeFault::Blanks:
        throw Refused("@cCodeBlanks", ": \"" + visibleText(stored) + "\"");
    case CodeFault::Compatibility:
        throw Refused("@cCodeCompat", ": \"" + visibleText(stored) + "\"");
    case CodeFault::Scripts:
        throw Refused("@cCodeScripts", ": \"" + visibleText(stored) + "\"");
    case CodeFault::None:
    case CodeFault::Empty:
        break;
    }
}

void requireCode(std::string_view code, const char* blankKey)
{
    // The blank check runs first, so a blank code gets blankKey rather than one of the form
    // refusals.
    requireNotBlank(code, blankKey);
    requireCodeForm(code);
}

void requireNameForm(std::string_view name)
{
    if (nameHoldsControl(name))
        throw Refused("@cNameControl", ": \"" + visibleText(name) + "\"");
}

void requireName(std::string_view name, const char* blankKey)
{
    requireNotBlank(name, blankKey);
    requireNameForm(name);
}

bool valueTaken(Database& db, std::string_view table, std::string_view column, std::string_view value,
                const std::string& exceptRows, const Params& params)
{
    // Trailing spaces are cut so that "A1  " matches a stored "A1", as the store keeps it.
    while (!value.empty() && value.back() == ' ')
        value.remove_suffix(1);
    // exceptRows is pasted into the SQL as it stands; its parameters come from params, and the
    // value is bound after them under klv_value.
    Statement st = db.prepare("SELECT 1 FROM " + quoteIdent(table) + " WHERE " + quoteIdent(column) + " = :klv_value"
                              + (exceptRows.empty() ? std::string() : " AND NOT (" + exceptRows + ")") + " LIMIT 1");
    st.bindAll(params);
    st.bind("klv_value", value);
    // One step is enough: with LIMIT 1 a row comes back only when some row holds the value.
    return st.next();
}

NameIndex::NameIndex(Database& db, const std::string& sql, Letters letters, const Params& params) : letters_(letters)
{
    Statement st = db.prepare(sql);
    st.bindAll(params);
    while (st.next()) {
        const int64_t key = st.field(0).integer();
        const std::string name = st.field(1).text();
        // Each row goes into both maps, keysByName_ under its compared form and namesByKey_ under
        // the name as read, so rows that share a key keep all their names.
        keysByName_.emplace(nameKey(name, letters_), key);
        namesByKey_.emplace(key, name);
    }
}

std::optional<int64_t> NameIndex::find(std::string_view name) const
{
    std::optional<int64_t> lowest;
    // Several rows may share a compared name; the lowest key wins, e.g. keys 7 and 3 both holding
    // "ann" give 3.
    const auto [first, last] = keysByName_.equal_range(nameKey(name, letters_));
    for (auto it = first; it != last; ++it)
        if (!lowest || it->second < *lowest)
            lowest = it->second;
    return lowest;
}

void NameIndex::requireFree(std::string_view name, std::optional<int64_t> self, const char* takenKey) const
{
    const std::string key = nameKey(name, letters_);
    if (self) {
        // As the table's rule lets a change through that leaves the name as it is stored.
        const auto stored = [](std::string_view text) {
            while (!text.empty() && text.back() == ' ')
                text.remove_suffix(1);
            return text;
        };
        // Any stored name of self that equals the new one once trailing spaces are cut lets it
        // through, even where another row holds it too: "Bob " passes for self stored as "Bob".
        const auto [first, last] = namesByKey_.equal_range(*self);
        for (auto it = first; it != last; ++it)
            if (stored(it->second) == stored(name))
                return;
    }
    const auto [first, last] = keysByName_.equal_range(key);
    // Without self, any row holding the compared name refuses; with self, only a row of another
    // key does.
    for (auto it = first; it != last; ++it)
        if (!self || it->second != *self)
            throw Refused(takenKey, ": " + std::string(withoutBlanks(name)));
}

void NameIndex::set(int64_t key, std::string_view name)
{
    // Each old name of key leaves keysByName_, but only its entries for this key, so other rows
    // that share the name keep theirs.
    const auto [first, last] = namesByKey_.equal_range(key);
    for (auto old = first; old != last; ++old) {
        auto [from, to] = keysByName_.equal_range(nameKey(old->second, letters_));
        while (from != to)
            from = from->second == key ? keysByName_.erase(from) : std::next(from);
    }
    // All old names of key are dropped, so after set the key holds exactly this one name.
    namesByKey_.erase(key);
    keysByName_.emplace(nameKey(name, letters_), key);
    namesByKey_.emplace(key, std::string(name));
}

void ImportedNames::add(std::string_view name, const char* takenKey)
{
    // No self is given, so any earlier row with the same compared name refuses; each accepted name
    // then gets a new key (1, 2, ...) and never replaces an earlier one.
    index_.requireFree(name, std::nullopt, takenKey);
    index_.set(++rows_, name);
}

std::string importedText(const ImportRow& row, std::string_view field)
{
    // The first field whose name matches in any ASCII case decides; a null value gives "" just as
    // a missing field does.
    for (const auto& [name, value] : row)
        if (equalsNoCase(name, field))
            return value.isNull() ? std::string() : value.toString();
    return {};
}

}  // namespace klv
