// The query form unit.html: the period, the site or the nodes, and the units the user may
// query, each list limited to the user's rights with the last choice preselected.

#include "common/clock.h"
#include "web/core/htmltext.h"
#include "web/core/optionlists.h"
#include "web/core/pages.h"
#include "web/core/prefs.h"
#include "web/core/resultcolumns.h"
#include "web/core/rights.h"
#include "web/core/sites.h"
#include "web/core/unitlists.h"

#include <cstdio>
#include <set>
#include <stdexcept>

namespace klv::web {

namespace {

// Indexed by month number minus one.
const char* const kMonths[] = {"Január", "Február",   "Március",    "Április", "Május",    "Június",
                               "Július", "Augusztus", "Szeptember", "Október", "November", "December"};

// Offers 13 years, from ten before the current year to two after. A selected year outside that
// span marks no option.
std::string yearOptions(int selected)
{
    const int now = Clock::today().year;
    std::string out;
    for (int y = now - 10; y <= now + 2; ++y)
        out += "<option value=\"" + std::to_string(y) + "\"" + (y == selected ? " selected" : "") + ">"
            + std::to_string(y) + "</option>\n";
    return out;
}

// Values 1..12 carry the month number, and labels come from kMonths.
std::string monthOptions(int selected)
{
    std::string out;
    for (int m = 1; m <= 12; ++m)
        out += "<option value=\"" + std::to_string(m) + "\"" + (m == selected ? " selected" : "") + ">" + kMonths[m - 1]
            + "</option>\n";
    return out;
}

}  // namespace

// Replaces the user's saved choice for one unit type: every old row of the type is deleted, then
// each non-empty line is inserted as given. UnitListSource::items reads these rows back to mark
// the preselected units.
void SaveUnitSelection(Database& data, int userId, int unitType, const std::vector<std::string>& lines)
{
    data.execute("DELETE FROM \"wwwuSel.db\" WHERE \"UserID\" = :u AND \"UnitType\" = :t",
                 {{"u", userId}, {"t", unitType}});
    for (const std::string& unit : lines)
        if (!unit.empty())
            data.execute("INSERT INTO \"wwwuSel.db\" (\"UserID\", \"UnitType\", \"Unit\") VALUES (:u, :t, :unit)",
                         {{"u", userId}, {"t", unitType}, {"unit", unit}});
}

PageResult ShowUnitPage(PageContext& ctx)
{
    // The form needs a session.
    if (!ctx.session)
        return PageResult::Timeout;
    const auto rt = wholeNumber(ctx.query("rt"));
    Session& s = *ctx.session;
    const int rights = s.rights;
    // Only report types 0 and 1 open this form, and only when mayQuery allows the type for the
    // user's rights. Anything else falls back to the home page.
    if (!rt || (*rt != 0 && *rt != 1) || !mayQuery(rights, *rt))
        return PageResult::Home;

    Database& data = ctx.data();
    const bool single = ctx.config.singleSite;
    // The form opens on the session's site; the site chosen in it comes back with reload. A site
    // that cannot be used is refused by name, and the form stays where it was.
    int site = ctx.query("reload") == "1" ? wholeNumber(ctx.form("system")).value_or(0) : s.systemId;
    std::vector<SiteRow> offered;
    PageTags tags;
    if (!single) {
        offered = readSites(data, SiteOrder::ById);
        // The asked site comes first and the session's own site second, so a refused reload can
        // settle back on the session's site.
        const SiteChoice choice = chooseSite(data, s, offered, {site, s.systemId});
        // With no usable site and a refusal text, the page cannot be built. The exception becomes
        // an error answer in WebCore::handle. A user with no permitted site and no text goes on
        // with site -1.
        if (choice.site < 0 && !choice.refused.empty())
            throw std::runtime_error(choice.refused);
        if (!choice.refused.empty()) {
            ctx.notice = choice.refused;
            ctx.noticeIsFailure = true;
        }
        site = choice.site;
        // Only a real site is stored in the session. The folder is always stored, and it is the
        // data folder when no site was found.
        if (site >= 0)
            s.systemId = site;
        s.sysDataPath = choice.folder;
    } else {
        s.sysDataPath = s.dataPath;
    }
    tags.markup("NOTICE", ctx.noticeParagraph());

    // Both ends of the period default to today when the user has no saved preferences.
    Date start = Clock::today(), end = start;
    if (const auto p = readPrefs(data, s.userId)) {
        s.columnIndex = p->index;
        s.columnVisible = p->visible;
        tags.markup("OPTXLS", p->xls ? "checked" : "");
        start = p->lastStart;
        end = p->lastEnd;
        tags.text("OPTLIM", numberText(p->minValue));
        static const char* const orders[] = {"OPTORDEXT", "OPTORDPIN", "OPTORDDEP",
                                             "OPTORDACC", "OPTORDCOL", "OPTORDVAL"};
        // Orders 1..6 check the matching radio tag, so order 3 checks OPTORDDEP. Any other value
        // checks the date order.
        tags.markup(p->order >= 1 && p->order <= 6 ? orders[p->order - 1] : "OPTORDDAT", "checked");
    } else {
        tags.text("OPTLIM", "1");
        tags.markup("OPTORDDAT", "checked");
    }

    // The ampersands are escaped because the address goes into an HTML attribute.
    const std::string reloadAction = "unit.html?sessid=" + s.id + "&amp;rt=" + std::to_string(*rt) + "&amp;reload=1";
    // Single-site mode offers a multi-select of nodes named "sys"; otherwise a site select with a
    // reload button. The tags of the mode not in use get a non-breaking space.
    if (single) {
        tags.markup("SYS1",
                    "<select name=\"sys\" id=\"sys\" multiple size=\"10\" class=\"full\">\n"
                        + NodSelectOptions(data, s.userId, kQueryNodsTable) + "</select>");
        tags.markup("SYS1_CAPT", "<u><b>" + htmlForm("Központok") + "</b></u>");
        tags.markup("SYS1_BTN",
                    "<button type=\"button\" class=\"listbtn\" data-list=\"sys\" data-do=\"all\">Mind "
                    "jelöl</button> <button type=\"button\" class=\"listbtn\" data-list=\"sys\" "
                    "data-do=\"reverse\">Fordít</button> <button type=\"button\" class=\"listbtn\" "
                    "data-list=\"sys\" data-do=\"none\">Mind töröl</button>");
        tags.markup("SYSM", "&nbsp;");
    } else {
        tags.markup("SYSM",
                    "<label for=\"system\" accesskey=\"k\"><u>K</u>" + htmlForm("özpont kiválasztása")
                        + "</label><br>\n<select name=\"system\" id=\"system\" class=\"w20 reload\">\n"
                        + siteOptions(offered, site) + "</select>\n<button type=\"submit\" formaction=\"" + reloadAction
                        + "\" id=\"reloadbtn\">Betöltés</button>");
        tags.markup("SYS1", "&nbsp;");
        tags.markup("SYS1_CAPT", "&nbsp;");
        tags.markup("SYS1_BTN", "&nbsp;");
    }

    tags.markup("OPTSYEAR", yearOptions(start.year));
    tags.markup("OPTEYEAR", yearOptions(end.year));
    tags.markup("OPTSMONTH", monthOptions(start.month));
    tags.markup("OPTEMONTH", monthOptions(end.month));
    tags.text("OPTSDAY", std::to_string(start.day));
    tags.text("OPTEDAY", std::to_string(end.day));

    // Built only after site and s.sysDataPath are settled, since items() reads both.
    const UnitListSource source(data, ctx.core.stores(), s, single, site);
    tags.markup("OPTEXT", BuildOptionList(source.items(kUnitExtension), kUnitExtension));
    tags.markup("OPTPIN", BuildOptionList(source.items(kUnitPin), kUnitPin));
    tags.markup("OPTDEP", BuildOptionList(source.items(kUnitDepartment), kUnitDepartment));
    tags.markup("OPTACC", BuildOptionList(source.items(kUnitAccount), kUnitAccount));
    tags.markup("OPTCOL", BuildOptionList(source.items(kUnitTrunkGroup), kUnitTrunkGroup));

    tags.text("RT", std::to_string(*rt));
    // The admin right as a masked bit, so UT is either 0 or the value of kRightAdmin, not 0 or 1.
    tags.text("UT", std::to_string(rights & kRightAdmin));
    tags.text("REPTYPE", reportTitle(*rt));
    ctx.answerTemplate("unit.html", std::move(tags), {}, true);
    return PageResult::Answered;
}

}  // namespace klv::web
