// TMainForm: the main menu, the tool bar and the menu rights.
#include "main/app/mainwindow.h"

#include "main/core/users/commandpaths.h"
#include "main/core/users/mainmenu.h"
#include "main/ui/users/logindialog.h"
#include "platform/fs/paths.h"
#include "platform/store/database.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QToolBar>
#include <QWidget>

#include <span>

namespace klv {

namespace {

// The name is both the action's object name and its key in actions_. The style pixmap is used only
// when the desktop theme has no icon of the theme name.
struct ToolButtonDef {
    const char* name;
    QStyle::StandardPixmap icon;
    const char* themeIcon;
};

// The tool bar, left to right; the command each button answers to is in the table of paths.
constexpr ToolButtonDef kToolButtons[] = {
    {"btnCalc", QStyle::SP_MediaPlay, "system-run"},
    {"btnCalendar", QStyle::SP_FileDialogDetailedView, "x-office-calendar"},
    {"btnOutGo", QStyle::SP_ArrowUp, "go-up"},
    {"btnIncom", QStyle::SP_ArrowDown, "go-down"},
    {"btnTotalRep", QStyle::SP_FileDialogListView, "view-list-details"},
    {"btnBrowse", QStyle::SP_FileDialogContentsView, "document-open"},
    {"btnPrint", QStyle::SP_FileIcon, "document-print"},
    {"btnCharts", QStyle::SP_FileDialogInfoView, "x-office-spreadsheet"},
    {"btnLstDel", QStyle::SP_TrashIcon, "edit-delete"},
};

// The menu command whose enabled state a tool button takes: the one it answers to.
QString followedCommand(const char* button) { return QString::fromUtf8(rightsEntry(kMainWindow, button)); }

// The theme icon is preferred; when the theme does not have it, the style's standard pixmap is
// used.
QIcon standardIcon(const QWidget* w, const char* theme, QStyle::StandardPixmap fallback)
{
    const QIcon themed = QIcon::fromTheme(QString::fromLatin1(theme));
    return themed.isNull() ? w->style()->standardIcon(fallback) : themed;
}

}  // namespace

// Turns the flat, depth-tagged item list into menus. Depth 0 starts a top-level menu, depth 1
// items go into the last top-level menu, and deeper items go into the last sub-menu made. For
// example, File(0), Sites(1), New(2), Exit(1): Sites becomes a sub-menu because New is deeper, New
// goes into it, and Exit goes back into File. Every named item, menus included, is registered in
// actions_ by name, so the list must start at depth 0.
void TMainForm::buildMenu()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName("MainMenu1");
    QMenu* main = nullptr;
    QMenu* sub = nullptr;
    const std::span<const MainMenuItem> items = mainMenuItems();
    for (size_t i = 0; i < items.size(); ++i) {
        const MainMenuItem& def = items[i];
        const QString name = QString::fromUtf8(def.name);
        // The bounds test keeps the last item from reading past the end; the last item is never a
        // sub-menu.
        const bool opensSubMenu = i + 1 < items.size() && items[i + 1].depth > def.depth;
        QMenu* parent = def.depth == 1 ? main : sub;
        if (def.depth == 0) {
            main = bar->addMenu(name);
            main->setObjectName(name);
            main->menuAction()->setObjectName(name);
            actions_[name] = main->menuAction();
            continue;
        }
        // Separators are never registered in actions_, yet they still take a position among a
        // menu's actions.
        if (name == "-") {
            parent->addSeparator();
            continue;
        }
        QAction* action = nullptr;
        if (opensSubMenu) {
            sub = parent->addMenu(name);
            sub->setObjectName(name);
            action = sub->menuAction();
        } else {
            action = parent->addAction(name);
        }
        action->setObjectName(name);
        if (!def.shortcut.empty())
            action->setShortcut(QKeySequence(QString::fromUtf8(def.shortcut)));
        actions_[name] = action;
    }
    // The first top-level menu gets mnuCalc as its default action.
    if (QMenu* file = mainMenu(0))
        file->setDefaultAction(action("mnuCalc"));
    action("mnuExit")->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    action("mnuHelpCnt")->setIcon(style()->standardIcon(QStyle::SP_DialogHelpButton));
    action("mnuAbout")->setIcon(style()->standardIcon(QStyle::SP_MessageBoxInformation));
    action("mnuSysnew")->setIcon(style()->standardIcon(QStyle::SP_FileDialogNewFolder));
}

// Builds a fixed tool bar with the buttons in kToolButtons order, each registered in actions_ like
// the menu items. After a separator comes the site widget: label, site combo and the tracking box,
// which starts disabled.
void TMainForm::buildToolBar()
{
    toolBar_ = new QToolBar(this);
    toolBar_->setObjectName("pnlTop");
    toolBar_->setMovable(false);
    toolBar_->setFloatable(false);
    toolBar_->setIconSize(QSize(32, 32));
    toolBar_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    toolBar_->setContextMenuPolicy(Qt::PreventContextMenu);
    addToolBar(Qt::TopToolBarArea, toolBar_);
    for (const ToolButtonDef& def : kToolButtons) {
        QAction* button =
            toolBar_->addAction(standardIcon(this, def.themeIcon, def.icon), QString::fromLatin1(def.name));
        button->setObjectName(def.name);
        actions_[def.name] = button;
    }
    toolBar_->addSeparator();

    auto* site = new QWidget(toolBar_);
    auto* layout = new QHBoxLayout(site);
    layout->setContentsMargins(10, 0, 10, 0);
    layout->setSpacing(8);
    lblKozpont = new QLabel(site);
    lblKozpont->setObjectName("lblKozpont");
    KpCombo = new QComboBox(site);
    KpCombo->setObjectName("KpCombo");
    KpCombo->setMinimumWidth(200);
    KpCombo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // As the label's buddy, the combo takes the focus from the label's mnemonic.
    lblKozpont->setBuddy(KpCombo);
    chkTrack = new QCheckBox(site);
    chkTrack->setObjectName("chkTrack");
    chkTrack->setEnabled(false);
    layout->addWidget(lblKozpont);
    layout->addWidget(KpCombo);
    layout->addSpacing(16);
    layout->addWidget(chkTrack);
    layout->addStretch(1);
    toolBar_->addWidget(site);
}

// Each connected action is added to commands_, which hasCommand reads. The path test runs at every
// trigger, not only at connection time. Several controls share one handler, such as btnCharts and
// mnuGraph. The final refresh disables every action that has no handler.
void TMainForm::connectCommands()
{
    // Every command runs only when the user's rights allow its path, whatever its control shows.
    auto on = [this](const char* name, void (TMainForm::*handler)()) {
        QAction* a = action(name);
        commands_.insert(a);
        connect(a, &QAction::triggered, this, [this, name, handler] {
            guarded([this, name, handler] {
                if (pathAllowed(kMainWindow, name))
                    (this->*handler)();
            });
        });
    };
    on("mnuImpZARK", &TMainForm::mnuImpZARKClick);
    on("mnuExit", &TMainForm::mnuExitClick);
    on("mnuSysnew", &TMainForm::mnuSysnewClick);
    on("mnuSysmod", &TMainForm::mnuSysmodClick);
    on("mnuSysdel", &TMainForm::mnuSysdelClick);
    on("mnuStruct", &TMainForm::mnuStructClick);
    on("mnuGraph", &TMainForm::mnuGraphClick);
    on("btnCharts", &TMainForm::mnuGraphClick);
    on("mnuTotalRep", &TMainForm::mnuTotalRepClick);
    on("btnTotalRep", &TMainForm::mnuTotalRepClick);
    on("mnuAbout", &TMainForm::mnuAboutClick);
    on("mnuHelpCnt", &TMainForm::mnuHelpCntClick);
    on("mnuRecalc", &TMainForm::CalcClick);
    on("mnuCallData", &TMainForm::mnuCallDataClick);
    on("mnuWorkPref", &TMainForm::mnuWorkPrefClick);
    on("mnuPasswSet", &TMainForm::mnuPasswSetClick);
    on("mnuLog", &TMainForm::mnuLogClick);
    on("mnuBatchSet", &TMainForm::mnuBatchSetClick);
    on("mnuHon", &TMainForm::mnuHonClick);
    on("mnuCalendar", &TMainForm::mnuCalendarClick);
    on("btnCalendar", &TMainForm::mnuCalendarClick);
    on("mnuCoRep", &TMainForm::mnuCoRepClick);
    on("mnuExtRep", &TMainForm::mnuExtRepClick);
    on("mnuDeptRep", &TMainForm::mnuDeptRepClick);
    on("mnuAccRep", &TMainForm::mnuAccRepClick);
    on("mnuPINRep", &TMainForm::mnuPINRepClick);
    on("btnOutGo", &TMainForm::btnOutGoClick);
    on("mnuBrowse", &TMainForm::mnuBrowseClick);
    on("mnuPrint", &TMainForm::mnuPrintClick);
    on("btnPrint", &TMainForm::mnuPrintClick);
    on("btnBrowse", &TMainForm::mnuBrowseClick);
    on("mnuFiltRep", &TMainForm::mnuFiltRepClick);
    on("mnuIncom", &TMainForm::mnuIncomClick);
    on("btnIncom", &TMainForm::mnuIncomClick);
    on("mnuLstDel", &TMainForm::mnuLstDelClick);
    on("btnLstDel", &TMainForm::mnuLstDelClick);
    on("mnuGlobalsrch", &TMainForm::mnuGlobalsrchClick);
    on("mnuCalled", &TMainForm::mnuCalledClick);
    on("mnuHotel", &TMainForm::mnuHotelClick);
    on("mnuDij", &TMainForm::mnuDijClick);
    on("mnuSzolg", &TMainForm::mnuSzolgClick);
    on("mnuInterCity", &TMainForm::mnuInterCityClick);
    on("mnuTavKod", &TMainForm::mnuTavKodClick);
    on("mnuPrimer", &TMainForm::mnuPrimerClick);
    on("mnuCoGroup", &TMainForm::mnuCoGroupClick);
    on("mnuAccount", &TMainForm::mnuAccountClick);
    on("mnuHoliday", &TMainForm::mnuHolidayClick);
    on("mnuNumbers", &TMainForm::mnuNumbersClick);
    on("mnuDisCount", &TMainForm::mnuDisCountClick);
    on("mnuTMobil", &TMainForm::mnuTMobilClick);
    on("mnuPGSM", &TMainForm::mnuPGSMClick);
    on("mnuMobEszk", &TMainForm::mnuMobEszkClick);
    on("mnuMobLst", &TMainForm::mnuMobLstClick);
    // activated fires only on a user's choice; code that calls setCurrentIndex must call
    // KpComboChange itself, as mnuSysdelClick does.
    connect(KpCombo, &QComboBox::activated, this,
            [this](int index) { guarded([this, index] { KpComboChange(index); }); });
    connect(chkTrack, &QCheckBox::clicked, this, [this] { chkTrackClick(); });
    refreshCommandStates();
}

// Tells whether triggering an action does anything. Null gives false and menus give true.
// mnuRecalc needs a rectime dialog and mnuHelpCnt needs the help file; every other action needs a
// handler from connectCommands.
bool TMainForm::hasCommand(QAction* a) const
{
    if (!a)
        return false;
    if (a->menu())
        return true;  // a menu opens; its items have their own commands
    if (a == action("mnuRecalc"))
        return static_cast<bool>(RectimeDialog);
    if (a == action("mnuHelpCnt"))
        return paths::fileExists(HelpFileName);
    return commands_.count(a) > 0;
}

// Only disables and never enables, so it cannot undo a refusal by the menu rights.
void TMainForm::refreshCommandStates()
{
    for (const auto& [name, a] : actions_)
        if (!hasCommand(a))
            a->setEnabled(false);
}

// An unknown name gives nullptr.
QAction* TMainForm::action(const QString& name) const
{
    const auto it = actions_.find(name);
    return it == actions_.end() ? nullptr : it->second;
}

int TMainForm::mainMenuCount() const { return static_cast<int>(menuBar()->actions().size()); }

// An index out of range gives nullptr, as does a top-level action that has no menu.
QMenu* TMainForm::mainMenu(int index) const
{
    const QList<QAction*> mains = menuBar()->actions();
    return index >= 0 && index < mains.size() ? mains[index]->menu() : nullptr;
}

// Records the menu captions as they stand, separators included as kMenuSeparator, so positions
// match the menus' action lists. A top-level action without a menu gets an empty list.
MenuShape TMainForm::menuShape() const
{
    MenuShape shape;
    for (QAction* main : menuBar()->actions()) {
        MenuShape::Main m;
        m.caption = main->text().toStdString();
        if (QMenu* menu = main->menu())
            for (QAction* sub : menu->actions())
                m.subs.push_back(sub->isSeparator() ? kMenuSeparator : sub->text().toStdString());
        shape.mains.push_back(std::move(m));
    }
    return shape;
}

// Levels outside 1 to 10 change nothing. The rows are read from the shared data folder, and the
// database ends before the switches are applied. Each switch addresses a top-level menu by index
// and an item by its position, or the menu itself when the position is negative. The switch is
// stored in rights_ so that restoreEnabled honours it later. The tool buttons are re-derived at
// the end, because the rule covers only the menus.
void TMainForm::applyMenuRights(int level)
{
    if (level < 1 || level > 10)
        return;
    std::vector<MenuRightRow> rows;
    {
        Database db(settings_.SharedDataPath);
        rows = readMenuRows(db);
    }
    for (const MenuSwitch& s : menuRightsRule(menuShape(), rows, level)) {
        QMenu* main = mainMenu(s.item);
        if (!main)
            continue;
        // QList::value yields nullptr for a position past the end, so such a switch is skipped.
        QAction* a = s.sub < 0 ? main->menuAction() : main->actions().value(s.sub);
        if (!a)
            continue;
        rights_[a] = s.enabled;
        a->setEnabled(s.enabled && hasCommand(a));
    }
    for (const ToolButtonDef& def : kToolButtons)
        restoreEnabled(action(def.name));
}

bool TMainForm::pathAllowed(std::string_view window, std::string_view control) const
{
    return session_->rights().allowsPath(window, control);
}

// The '&' mnemonic markers are removed from the text; an unknown command gives its own name as its
// caption.
std::string TMainForm::commandCaption(const char* command) const
{
    const QAction* a = action(command);
    return a ? a->text().remove('&').toStdString() : std::string(command);
}

// Recomputes an action's enabled state after a temporary disabling. For example, mnuCalendar,
// disabled while its window is open, comes back enabled only if rights_ has no refusal for it and
// it has a handler. An action absent from rights_ counts as allowed.
void TMainForm::restoreEnabled(QAction* a)
{
    if (!a)
        return;
    for (const ToolButtonDef& def : kToolButtons)
        if (a == action(def.name)) {
            // A tool button follows the menu command it answers to.
            QAction* command = action(followedCommand(def.name));
            // A button is enabled only while the menu command it answers to exists and is enabled,
            // and the button itself has a handler.
            a->setEnabled(command && command->isEnabled() && hasCommand(a));
            return;
        }
    const auto it = rights_.find(a);
    const bool allowed = it == rights_.end() || it->second;
    a->setEnabled(allowed && hasCommand(a));
}

}  // namespace klv
