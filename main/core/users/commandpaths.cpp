/*
 * Holds the fixed table of command paths. Each row ties a control of a window (menu item, tool
 * button, shortcut, key or button) to the rights entry that governs it and to the window it opens,
 * if any. commandPaths hands out the whole table, windowEntry finds the single entry under which a
 * window is opened, and rightsEntry finds the entry of one control. Both lookups throw logic_error
 * for a name the table lacks, and windowEntry also throws for a window listed under two entries.
 */
#include "main/core/users/commandpaths.h"

#include <stdexcept>
#include <string>

namespace klv {

namespace {

// The main menu's items (in menu order), then the tool bar, the shortcuts and the windows' own
// paths. An item of a sub-menu answers to the sub-item that opens the sub-menu.
const std::vector<CommandPath> kPaths = {
    {kMainWindow, "mnuCalc", PathKind::MenuItem, "", "mnuCalc", ""},
    {kMainWindow, "mnuRecalc", PathKind::MenuItem, "", "mnuRecalc", "Rectime"},
    {kMainWindow, "mnuImpZARK", PathKind::MenuItem, "", "mnuImp", "impZARK:ImportZARK"},
    {kMainWindow, "mnuTMobil", PathKind::MenuItem, "", "mnuImp", "frmTMobilImp"},
    {kMainWindow, "mnuPGSM", PathKind::MenuItem, "", "mnuImp", "frmPGSMImp"},
    {kMainWindow, "mnuPrint", PathKind::MenuItem, "", "mnuPrint", "frmPrintRep"},
    {kMainWindow, "mnuExit", PathKind::MenuItem, "", "mnuExit", ""},
    {kMainWindow, "mnuWorkPref", PathKind::MenuItem, "", "mnuWorkPref", "frmUser"},
    {kMainWindow, "mnuPasswSet", PathKind::MenuItem, "", "mnuPasswSet", "SetPass"},
    {kMainWindow, "mnuLog", PathKind::MenuItem, "", "mnuLog", "LogDialog"},
    {kMainWindow, "mnuBatchSet", PathKind::MenuItem, "", "mnuBatchSet", "BatchDlg"},
    {kMainWindow, "mnuInterCity", PathKind::MenuItem, "", "mnuInterCity", "VarosDlg"},
    {kMainWindow, "mnuTavKod", PathKind::MenuItem, "", "mnuTavKod", "frmKodok"},
    {kMainWindow, "mnuDij", PathKind::MenuItem, "", "mnuDij", "frmDijak"},
    {kMainWindow, "mnuSzolg", PathKind::MenuItem, "", "mnuSzolg", "frmSzolgN"},
    {kMainWindow, "mnuHon", PathKind::MenuItem, "", "mnuHon", "frmHon"},
    {kMainWindow, "mnuPrimer", PathKind::MenuItem, "", "mnuPrimer", "frmKorzetek"},
    // The new site goes on with the localisation and the site settings, each through its own path.
    {kMainWindow, "mnuSysnew", PathKind::MenuItem, "", "mnuSites", "SysNewSet"},
    {kMainWindow, "mnuSysmod", PathKind::MenuItem, "", "mnuSites", "SysName"},
    {kMainWindow, "mnuSysdel", PathKind::MenuItem, "", "mnuSites", "SysDelForm"},
    {kMainWindow, "mnuStruct", PathKind::MenuItem, "", "mnuStruct", "klvdept:DeptStr"},
    {kMainWindow, "mnuCoGroup", PathKind::MenuItem, "", "mnuCoGroup", "frmCoGroup"},
    {kMainWindow, "mnuAccount", PathKind::MenuItem, "", "mnuAccount", "AccParamSet"},
    {kMainWindow, "mnuHoliday", PathKind::MenuItem, "", "mnuHoliday", "UnnepForm"},
    {kMainWindow, "mnuNumbers", PathKind::MenuItem, "", "mnuNumbers", "UgyfelParamSet"},
    {kMainWindow, "mnuDisCount", PathKind::MenuItem, "", "mnuDisCount", "FrmDiscnt"},
    {kMainWindow, "mnuCallData", PathKind::MenuItem, "", "mnuCallData", "DBEditor"},
    {kMainWindow, "mnuMobEszk", PathKind::MenuItem, "", "mnuMobEszk", "frmMobEszkoz"},
    {kMainWindow, "mnuCalendar", PathKind::MenuItem, "", "mnuCalendar", "Kerdez"},
    {kMainWindow, "mnuCoRep", PathKind::MenuItem, "", "mnuOutgo", "ReportForm"},
    {kMainWindow, "mnuExtRep", PathKind::MenuItem, "", "mnuOutgo", "ReportForm"},
    {kMainWindow, "mnuDeptRep", PathKind::MenuItem, "", "mnuOutgo", "ReportForm"},
    {kMainWindow, "mnuPINRep", PathKind::MenuItem, "", "mnuOutgo", "ReportForm"},
    {kMainWindow, "mnuAccRep", PathKind::MenuItem, "", "mnuOutgo", "ReportForm"},
    {kMainWindow, "mnuFiltRep", PathKind::MenuItem, "", "mnuOutgo", "FiltOut"},
    {kMainWindow, "mnuGlobalsrch", PathKind::MenuItem, "", "mnuOutgo", "GlobalForm"},
    {kMainWindow, "mnuMobLst", PathKind::MenuItem, "", "mnuOutgo", "frmMobList"},
    {kMainWindow, "mnuIncom", PathKind::MenuItem, "", "mnuIncom", "FiltIn"},
    {kMainWindow, "mnuTotalRep", PathKind::MenuItem, "", "mnuTotalRep", "frmGongy"},
    {kMainWindow, "mnuBrowse", PathKind::MenuItem, "", "mnuBrowse", "Reporter2"},
    {kMainWindow, "mnuLstDel", PathKind::MenuItem, "", "mnuLstDel", "TalloDel"},
    {kMainWindow, "mnuHotel", PathKind::MenuItem, "", "mnuHotel", "HotelForm"},
    {kMainWindow, "mnuGraph", PathKind::MenuItem, "", "mnuGraph", "klvchart:Stat"},
    {kMainWindow, "mnuCalled", PathKind::MenuItem, "", "mnuCalled", "frm_called"},
    {kMainWindow, "mnuHelpCnt", PathKind::MenuItem, "", "mnuHelpCnt", ""},
    {kMainWindow, "mnuAbout", PathKind::MenuItem, "", "mnuAbout", "AboutBox"},

    // A tool button answers to the command it runs.
    {kMainWindow, "btnCalc", PathKind::ToolButton, "", "mnuCalc", ""},
    {kMainWindow, "btnCalendar", PathKind::ToolButton, "", "mnuCalendar", "Kerdez"},
    {kMainWindow, "btnOutGo", PathKind::ToolButton, "", "mnuOutgo", "SpeedOutLst"},
    {kMainWindow, "btnIncom", PathKind::ToolButton, "", "mnuIncom", "FiltIn"},
    {kMainWindow, "btnTotalRep", PathKind::ToolButton, "", "mnuTotalRep", "frmGongy"},
    {kMainWindow, "btnBrowse", PathKind::ToolButton, "", "mnuBrowse", "Reporter2"},
    {kMainWindow, "btnPrint", PathKind::ToolButton, "", "mnuPrint", "frmPrintRep"},
    {kMainWindow, "btnCharts", PathKind::ToolButton, "", "mnuGraph", "klvchart:Stat"},
    {kMainWindow, "btnLstDel", PathKind::ToolButton, "", "mnuLstDel", "TalloDel"},

    {kMainWindow, "mnuBrowse", PathKind::Shortcut, "Ctrl+T", "mnuBrowse", "Reporter2"},
    {kMainWindow, "mnuHelpCnt", PathKind::Shortcut, "Ctrl+F1", "mnuHelpCnt", ""},

    // The chooser of the outgoing lists behind the tool button.
    {"SpeedOutLst", "btnCo", PathKind::Button, "", "mnuOutgo", "ReportForm"},
    {"SpeedOutLst", "btnExt", PathKind::Button, "", "mnuOutgo", "ReportForm"},
    {"SpeedOutLst", "btnDept", PathKind::Button, "", "mnuOutgo", "ReportForm"},
    {"SpeedOutLst", "btnPin", PathKind::Button, "", "mnuOutgo", "ReportForm"},
    {"SpeedOutLst", "btnAcc", PathKind::Button, "", "mnuOutgo", "ReportForm"},
    {"SpeedOutLst", "btnFilt", PathKind::Button, "", "mnuOutgo", "FiltOut"},
    // The list viewer opens another list through the list browser, prints through the print
    // window and shows the customer register on F9.
    {"Reporter2", "mnuOpen", PathKind::MenuItem, "", "mnuBrowse", "frmBrowser"},
    {"Reporter2", "mnuOpen", PathKind::Shortcut, "Ctrl+O", "mnuBrowse", "frmBrowser"},
    {"Reporter2", "btnOpen", PathKind::ToolButton, "", "mnuBrowse", "frmBrowser"},
    {"Reporter2", "mnuPrint", PathKind::MenuItem, "", "mnuPrint", "frmPrintRep"},
    {"Reporter2", "mnuPrint", PathKind::Shortcut, "Ctrl+P", "mnuPrint", "frmPrintRep"},
    {"Reporter2", "F9", PathKind::Key, "F9", "mnuNumbers", "UgyfelParamSet"},
    // Saved lists are deleted in the viewer's list browser and in the print window too.
    {"frmBrowser", "sbDel", PathKind::Button, "", "mnuLstDel", ""},
    {"frmPrintRep", "btnDel", PathKind::ToolButton, "", "mnuLstDel", ""},
    // The tariff tables from the package's codes and from the packages.
    {"frmKodok", "btnDij", PathKind::Button, "", "mnuDij", "frmDijak"},
    {"frmSzolg", "btnPrice", PathKind::Button, "", "mnuDij", "frmDijak"},
    // The menu rights from the users window.
    {"SetPass", "btnRights", PathKind::Button, "", "mnuPasswSet", "SetMenu"},
    // The directory look-up plug-in from the customer register.
    {"UgyfelParamSet", "mnuWeb", PathKind::MenuItem, "", "mnuNumbers", "klvlookup:Tudakozo"},
};

}  // namespace

// Returns the table itself by reference, in its listed order: menu items, tool buttons, shortcuts,
// then the windows' own controls.
const std::vector<CommandPath>& commandPaths() { return kPaths; }

// Scans every row whose opened window equals the given name, and all such rows must share one
// entry. "ReportForm" is opened by five menu items and five chooser buttons, all under "mnuOutgo",
// so it gives "mnuOutgo". "frmDijak" gives "mnuDij", from the main menu, frmKodok and frmSzolg
// alike.
std::string_view windowEntry(std::string_view window)
{
    // An empty entry means no row has matched yet. Asking for the empty window name matches the
    // rows that open nothing, such as mnuCalc and mnuExit, and throws, because their entries
    // differ.
    std::string_view entry;
    for (const CommandPath& p : kPaths)
        if (p.opens == window) {
            // Repeats that carry the same entry pass, such as Reporter2 opened from the menu item,
            // the tool button and Ctrl+T, all under "mnuBrowse".
            if (!entry.empty() && entry != p.entry)
                throw std::logic_error("a window opened under two rights entries: " + std::string(window));
            entry = p.entry;
        }
    // A window that no row opens, for example one spelled differently from the table, throws
    // instead of getting an empty entry.
    if (entry.empty())
        throw std::logic_error("a window no path opens: " + std::string(window));
    // The view points into the strings of the static table, so it stays valid for as long as the
    // program runs.
    return entry;
}

// Returns the entry of the first row with this window and control, whatever the row's kind.
// "mnuOpen" in Reporter2 has a menu row and a Ctrl+O row, both under "mnuBrowse", so either row
// gives the same answer.
std::string_view rightsEntry(std::string_view window, std::string_view control)
{
    // The first match wins, so a control listed twice with different entries would answer with the
    // earlier one. The duplicates in the table, such as mnuBrowse as both item and shortcut, share
    // their entry.
    for (const CommandPath& p : kPaths)
        if (p.window == window && p.control == control)
            return p.entry;
    // An unlisted pair, such as any control of a window the table lacks, throws logic_error naming
    // both the window and the control.
    throw std::logic_error("a path without a rights entry: " + std::string(window) + " / " + std::string(control));
}

}  // namespace klv
