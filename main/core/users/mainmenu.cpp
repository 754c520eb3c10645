/*
 * Holds the main menu as a fixed table of names, depths and shortcuts, in the order menu.db
 * counts. From it come the caption shape the rights rule uses, and each item's rights entry and
 * position. Depth-2 items fall under the last depth-1 item before them, and separators count as
 * positions but are never entries.
 */
#include "main/core/users/mainmenu.h"

#include <iterator>

namespace klv {

namespace {

constexpr MainMenuItem kMenu[] = {
    {"mnuFile", 0, ""},
    {"mnuCalc", 1, ""},
    {"mnuRecalc", 1, ""},
    {"mnuImp", 1, ""},
    {"mnuImpZARK", 2, ""},
    {"mnuTMobil", 2, ""},
    {"mnuPGSM", 2, ""},
    {"mnuPrint", 1, ""},
    {"-", 1, ""},
    {"mnuExit", 1, ""},
    {"mnuSystem", 0, ""},
    {"mnuWorkPref", 1, ""},
    {"mnuPasswSet", 1, ""},
    {"mnuLog", 1, ""},
    {"mnuBatchSet", 1, ""},
    {"mnuArea", 0, ""},
    {"mnuInterCity", 1, ""},
    {"mnuTavKod", 1, ""},
    {"mnuDij", 1, ""},
    {"mnuSzolg", 1, ""},
    {"mnuHon", 1, ""},
    {"mnuPrimer", 1, ""},
    {"mnuDatabase", 0, ""},
    {"mnuSites", 1, ""},
    {"mnuSysnew", 2, ""},
    {"mnuSysmod", 2, ""},
    {"mnuSysdel", 2, ""},
    {"-", 1, ""},
    {"mnuStruct", 1, ""},
    {"mnuCoGroup", 1, ""},
    {"mnuAccount", 1, ""},
    {"mnuHoliday", 1, ""},
    {"mnuNumbers", 1, ""},
    {"mnuDisCount", 1, ""},
    {"mnuCallData", 1, ""},
    {"mnuMobEszk", 1, ""},
    {"mnuList", 0, ""},
    {"mnuCalendar", 1, ""},
    {"mnuOutgo", 1, ""},
    {"mnuCoRep", 2, ""},
    {"mnuExtRep", 2, ""},
    {"mnuDeptRep", 2, ""},
    {"mnuPINRep", 2, ""},
    {"mnuAccRep", 2, ""},
    {"mnuFiltRep", 2, ""},
    {"mnuGlobalsrch", 2, ""},
    {"mnuMobLst", 2, ""},
    {"mnuIncom", 1, ""},
    {"mnuTotalRep", 1, ""},
    {"mnuBrowse", 1, "Ctrl+T"},
    {"mnuLstDel", 1, ""},
    {"mnuHotel", 1, ""},
    {"mnuCharts", 0, ""},
    {"mnuGraph", 1, ""},
    {"mnuCalled", 1, ""},
    {"mnuHelp", 0, ""},
    {"mnuHelpCnt", 1, "Ctrl+F1"},
    {"-", 1, ""},
    {"mnuAbout", 1, ""},
};

constexpr size_t kCount = std::size(kMenu);

// A main item is followed by deeper items exactly when it opens a sub-menu, and such an item is no
// entry of its own.
bool opensSubMenu(size_t i) { return i + 1 < kCount && kMenu[i + 1].depth > kMenu[i].depth; }

}  // namespace

std::span<const MainMenuItem> mainMenuItems() { return kMenu; }

MenuShape mainMenuShape()
{
    MenuShape shape;
    for (const MainMenuItem& item : kMenu) {
        // Depth-2 items are left out of the shape, since rights stop at sub-items; a separator
        // keeps its place as kMenuSeparator so later positions stay counted.
        if (item.depth == 0)
            shape.mains.push_back({std::string(item.name), {}});
        else if (item.depth == 1)
            shape.mains.back().subs.emplace_back(item.name == "-" ? std::string(kMenuSeparator)
                                                                  : std::string(item.name));
    }
    return shape;
}

std::string_view menuEntryOf(std::string_view name)
{
    std::string_view parent;
    for (size_t i = 0; i < kCount; ++i) {
        const MainMenuItem& item = kMenu[i];
        // parent tracks the latest sub-item, which a depth-2 item such as mnuCoRep answers to
        // (here mnuOutgo).
        if (item.depth == 1)
            parent = item.name;
        if (item.name != name || name == "-")
            continue;
        if (item.depth == 0)
            return opensSubMenu(i) ? std::string_view() : item.name;
        return item.depth == 1 ? item.name : parent;
    }
    return {};
}

std::optional<MenuPosition> menuEntryPosition(std::string_view entry)
{
    int main = -1, sub = 0;
    for (size_t i = 0; i < kCount; ++i) {
        const MainMenuItem& item = kMenu[i];
        if (item.depth == 0) {
            ++main;
            sub = 0;
        } else if (item.depth == 1) {
            // Separators are counted too. For mnuImp, mnuFile gives main 0, then Calc, Recalc and
            // Imp make sub 3, giving position {0, 2}.
            ++sub;
        }
        // A depth-2 name is no entry and yields nullopt; the sub-item that opens it must be asked
        // instead.
        if (item.name != entry || entry == "-" || item.depth == 2)
            continue;
        if (item.depth == 0)
            return opensSubMenu(i) ? std::nullopt : std::optional<MenuPosition>(MenuPosition{main, -1});
        return MenuPosition{main, sub - 1};
    }
    return std::nullopt;
}

}  // namespace klv
