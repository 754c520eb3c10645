#include "platform/rules/namerules.h"

#include "platform/rules/refused.h"
#include "platform/store/database.h"
#include "platform/text/ascii.h"
#include "platform/text/qtext.h"
#include "platform/text/trim.h"

namespace klv {

std::string nameKey(std::string_view name, Letters letters)
{
    const std::string_view trimmed = trimBlanks(name);
    if (letters == Letters::Exact)
        return std::string(trimmed);
    return qs(trimmed).toCaseFolded().toStdString();
}

void requireNotBlank(std::string_view text, const char* blankKey)
{
    if (trimBlanks(text).empty())
        throw Refused(blankKey);
}

void requireNoBlanksAround(std::string_view code)
{
    // The store cuts the spaces at the end of a text; what else it would keep is refused.
    std::string_view stored = code;
    while (!stored.empty() && stored.back() == ' ')
        stored.remove_suffix(1);
    if (trimBlanks(stored).size() != stored.size())
        throw Refused("@cCodeBlanks", ": \"" + std::string(stored) + "\"");
}

bool valueTaken(Database& db, std::string_view table, std::string_view column, std::string_view value,
                const std::string& exceptRows, const Params& params)
{
    while (!value.empty() && value.back() == ' ')
        value.remove_suffix(1);
    Statement st = db.prepare("SELECT 1 FROM " + quoteIdent(table) + " WHERE " + quoteIdent(column) + " = :klv_value"
                              + (exceptRows.empty() ? std::string() : " AND NOT (" + exceptRows + ")") + " LIMIT 1");
    st.bindAll(params);
    st.bind("klv_value", value);
    return st.next();
}

NameIndex::NameIndex(Database& db, const std::string& sql, Letters letters, const Params& params) : letters_(letters)
{
    Statement st = db.prepare(sql);
    st.bindAll(params);
    while (st.next()) {
        const int64_t key = st.field(0).integer();
        const std::string name = st.field(1).text();
        keysByName_.emplace(nameKey(name, letters_), key);
        namesByKey_.emplace(key, name);
    }
}

std::optional<int64_t> NameIndex::find(std::string_view name) const
{
    std::optional<int64_t> lowest;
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
        const auto [first, last] = namesByKey_.equal_range(*self);
        for (auto it = first; it != last; ++it)
            if (nameKey(it->second, letters_) == key)
                return;
    }
    const auto [first, last] = keysByName_.equal_range(key);
    for (auto it = first; it != last; ++it)
        if (!self || it->second != *self)
            throw Refused(takenKey, ": " + std::string(trimBlanks(name)));
}

void NameIndex::set(int64_t key, std::string_view name)
{
    const auto [first, last] = namesByKey_.equal_range(key);
    for (auto old = first; old != last; ++old) {
        auto [from, to] = keysByName_.equal_range(nameKey(old->second, letters_));
        while (from != to)
            from = from->second == key ? keysByName_.erase(from) : std::next(from);
    }
    namesByKey_.erase(key);
    keysByName_.emplace(nameKey(name, letters_), key);
    namesByKey_.emplace(key, std::string(name));
}

void ImportedNames::add(std::string_view name, const char* takenKey)
{
    index_.requireFree(name, std::nullopt, takenKey);
    index_.set(++rows_, name);
}

std::string importedText(const ImportRow& row, std::string_view field)
{
    for (const auto& [name, value] : row)
        if (equalsNoCase(name, field))
            return value.isNull() ? std::string() : value.toString();
    return {};
}

}  // namespace klv
