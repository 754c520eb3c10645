/*
 * Maps each unit kind to its fixed table and field names by the enum's value, and reads whole
 * numbers from typed text.
 */
#include "plugins/dept/core/unitkind.h"

#include <charconv>

namespace klv::dept {

namespace {

// The order must match UnitKind, because kindInfo indexes this array by the enum's integer value.
constexpr UnitKindInfo kKinds[] = {
    {"mellek.dbf", "Mellek", "Csoport", "Nev", "@cCaptExt"},
    {"pinkod.dbf", "Kod", "ID", "Nev", "@cCaptPin"},
    {"pabx4.dbf", "Port", "Csop", "Telszam", "@cCaptCo"},
};

}  // namespace

const UnitKindInfo& kindInfo(UnitKind kind) { return kKinds[static_cast<int>(kind)]; }

UnitKind unitKindOf(int index)
{
    if (index == 1)
        return UnitKind::Pins;
    if (index == 2)
        return UnitKind::Trunks;
    return UnitKind::Extensions;
}

std::optional<int> wholeNumber(const std::string& text)
{
    const std::string t(trimBlanks(text));
    const char* begin = t.data();
    const char* end = t.data() + t.size();
    if (begin != end && *begin == '+')
        ++begin;
    int value = 0;
    // Blanks are trimmed and one leading '+' skipped, and the rest must parse completely: " 42 "
    // gives 42, while "4 2", "" or an out-of-range number give nullopt.
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    if (t.empty() || ec != std::errc() || ptr != end)
        return std::nullopt;
    return value;
}

}  // namespace klv::dept
