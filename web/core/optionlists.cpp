/*
 * Builds the HTML option lists of the pages' select boxes. Some lists are fixed; others come from
 * posted items or from the site rows of the database. SelectNthOption marks one option of a fixed
 * list as selected. Values and texts pass through htmlEscape inside option().
 */
#include "web/core/optionlists.h"

#include "platform/store/database.h"
#include "platform/text/ascii.h"
#include "web/core/htmltext.h"

#include <set>

namespace klv::web {

namespace {

// Padding at the end of the fixed lists; SelectNthOption trims it back by ten to make room for the
// attribute it inserts.
const std::string kEleven(11, ' ');

std::string option(std::string_view value, std::string_view text, bool selected)
{
    return "<option value=\"" + htmlEscape(value) + "\"" + (selected ? " selected" : "") + ">" + htmlEscape(text)
        + "</option>\n";
}

}  // namespace

std::string positionOptions()
{
    std::string out;
    for (int i = 1; i <= 17; ++i)
        out += "<option>&nbsp;" + std::to_string(i) + "</option>";
    return out + kEleven;
}

std::string rowsPerPageOptions()
{
    return "<option>10</option><option>25</option><option>50</option><option>100</option><option>Mind</option>"
        + kEleven;
}

int rowsPerPageChoice(int maxRows)
{
    // Gives the 1-based position of the first choice that is at least maxRows. Example: 30 gives 3
    // (50); 0 or less gives 1. The last threshold is the largest int, so every int finds a place.
    static const int thresholds[] = {10, 25, 50, 100, 2147483647};
    for (int i = 0; i < 5; ++i)
        if (thresholds[i] >= maxRows)
            return i + 1;
    return 2;
}

std::string SelectNthOption(std::string_view options, int n)
{
    if (options.empty() || n < 1)
        return std::string(options);
    // The search runs on a lowered copy to match any case, and the found positions are used in the
    // original. This relies on lowering keeping each byte in place.
    const std::string lowered = asciiLowered(options);
    size_t at = std::string::npos;
    size_t from = 0;
    for (int i = 0; i < n; ++i) {
        at = lowered.find("<option", from);
        if (at == std::string::npos)
            return std::string(options);
        from = at + 1;
    }
    std::string out(options);
    // The insertion goes right after the seven characters of "<option". The string " selected " is
    // ten characters, and the erase below takes ten back from the end, so the list keeps its
    // length.
    out.insert(at + 7, " selected ");
    if (out.size() > 11)
        out.erase(out.size() - 11, 10);
    return out;
}

std::string BuildOptionList(const std::vector<OptionItem>& items, int unitType)
{
    std::string out;
    for (const OptionItem& it : items) {
        // A nameless item shows its code; unit type 5 shows the name alone; any other type shows
        // "[code] name".
        std::string text;
        if (it.name.empty())
            text = it.code;
        else if (unitType == 5)
            text = it.name;
        else
            text = "[" + it.code + "] " + it.name;
        out += option(it.code, text, it.selected);
    }
    return out;
}

std::string NodSelectOptions(Database& data, int userId, const char* nodTable)
{
    std::set<int> chosen;
    Statement mine = data.prepare("SELECT \"Nod\" FROM " + quoteIdent(nodTable) + " WHERE \"UserID\" = :u");
    mine.bind("u", userId);
    while (mine.next())
        chosen.insert(static_cast<int>(mine.field(0).integer(-1)));
    std::string out;
    for (const SiteRow& s : readSites(data, SiteOrder::ByNode))
        out += option(s.nod, s.name, chosen.count(nodeNumber(s.nod)) > 0);
    return out;
}

std::string siteOptions(const std::vector<SiteRow>& sites, int selectedSite)
{
    std::string out;
    for (const SiteRow& s : sites)
        out += option(std::to_string(s.sysId), s.name, s.sysId == selectedSite);
    return out;
}

std::string NodOptions(Database& data, int selectedNode)
{
    std::string out;
    for (const SiteRow& s : readSites(data, SiteOrder::ByNode))
        out += option(s.nod, s.name.empty() ? s.nod : s.name, nodeNumber(s.nod) == selectedNode);
    return out;
}

}  // namespace klv::web
