#pragma once
// TfrmCsoportMain: the organisation-structure window: the cost-centre tree on the left, the
// current units of the selected group on the right (extensions, PIN codes or trunk lines),
// with the commands that edit, move, find, import, export, print and create units and groups
// and relocate collected calls.

#include "platform/tableio/tableimport.h"
#include "plugins/dept/core/deptsettings.h"
#include "plugins/dept/core/grouptree.h"
#include "plugins/dept/core/unitlist.h"
#include "plugins/dept/ui/grouptreewidget.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPrinter;
class QSplitter;
class QStatusBar;
class QToolBar;
class QToolButton;

namespace klv::dept {

// The exchange filter's item for every exchange.
inline constexpr const char* kNoExchangeFilter = "--- Nincs ---";

class UnitListModel;
class UnitListView;
class UnitParamDialog;

class TfrmCsoportMain : public QDialog {
    Q_OBJECT

public:
    explicit TfrmCsoportMain(DeptSettings settings, QWidget* parent = nullptr);
    ~TfrmCsoportMain() override;

    const DeptSettings& settings() const { return s_; }

    // Tests answer the system's dialogs here: file dialogs give a path or nothing; the print
    // set-up configures the printer (false cancels). The window's own dialogs are shown modally.
    std::function<std::optional<std::string>(const std::string& title, bool save)> ChooseFile;
    std::function<bool(QPrinter&, bool selectionOffered, bool& selectionOnly)> PrintSetup;

    // The tree built anew (rebuild) or its counts refreshed for the shown kind; the first
    // group is selected.
    void RefreshTree(bool rebuild);
    // The list of the selected group, when the group, kind or view differ from what it shows
    // or it was flagged stale.
    void FillUnitList();
    void TVChange();

    // Which side commands act on: the list (true) or the tree.
    bool listHasFocus() const { return listFocus_; }

    // For the window's tests.
    GroupTreeWidget* tree() const { return tv_; }
    UnitListView* list() const { return listView_; }
    const UnitListModel* listModel() const { return model_; }
    std::optional<std::string> selectedGroup() const { return tv_->selectedCode(); }
    // The units chosen in the list, each with the row it shows.
    std::vector<ChosenUnit> chosenUnits() const;
    std::vector<std::string> selectedUnits() const;
    void selectUnit(const std::string& key);

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setListFocus(bool list);
    // Units dropped on a group; a group dropped in the tree.
    void ListView1EndDrag(const std::string& targetCode);
    void TVEndDrag(const std::string& code, const std::string& targetCode, GroupPlacement placement);
    // Commands.
    void mnuImpClick();
    void mnuExpClick();
    void mnuUpdateClick();
    void mnuPrintClick();
    void mnuNewClick();
    void mnuPropClick();
    void mnuSelAllClick();
    void mnuFillClick();
    void mnuDelClick();
    void btnFindClick();
    void cbFilterChange();
    void btnUsedClick();
    void btnExpandClick();
    void btnCollapsClick();
    void mnuSortOnIDClick();
    void mnuSortOnNameClick();
    void mnuSortReverseClick();
    void setUnitKind(UnitKind kind);
    void setViewStyle(UnitView view);
    void buildMenus();
    void buildToolBar();
    void applyWords();
    void readIni();
    void writeIni();
    void formActivate();
    void setCaption();
    void showSortedTree(const std::string& select);
    void refreshAfterUnitChange();
    void updateDeleteEnabled();
    void updateStatus();
    void sortList(int column);
    void importOrExport(bool import);
    // The count of a units import and each line it refused (skipped: those left out for a value).
    void showUnitsImported(const ImportResult& result, std::vector<RefusedRow> skipped);
    // The rows an import removed, and the older copy of the table it kept, in words ("" none).
    std::string removedText(const ImportResult& result) const;
    std::string keptBackupText(const ImportResult& result) const;
    // The property dialog of the shown kind.
    std::unique_ptr<UnitParamDialog> unitDialog();
    std::string word(std::string_view key) const;
    std::vector<std::string> captionsOf(UnitKind kind) const;
    GroupNode* selectedNode();

    DeptSettings s_;
    GroupTree tree_;
    bool activated_ = false;
    bool closed_ = false;
    bool listFocus_ = true;
    bool listStale_ = true;
    bool running_ = false;
    bool stopRequested_ = false;
    // What the list shows.
    std::optional<std::string> shownGroup_;
    UnitKind shownKind_ = UnitKind::Extensions;
    UnitView shownView_ = UnitView::LargeIcons;

    UnitWords words_;
    QMenuBar* menu_ = nullptr;
    QToolBar* toolBar_ = nullptr;
    QSplitter* splitter_ = nullptr;
    GroupTreeWidget* tv_ = nullptr;
    UnitListModel* model_ = nullptr;
    UnitListView* listView_ = nullptr;
    QStatusBar* status_ = nullptr;
    QMenu* popup_ = nullptr;
    QComboBox* cbView_ = nullptr;
    QComboBox* cbFilter_ = nullptr;
    QLabel* lblFilter_ = nullptr;
    QLineEdit* edFind_ = nullptr;
    QToolButton* kindButtons_[3] = {};
    QAction* kindItems_[3] = {};
    QAction* viewItems_[4] = {};
    QAction* sortOnId_ = nullptr;
    QAction* sortOnName_ = nullptr;
    QAction* sortReverse_ = nullptr;
    std::vector<QAction*> deleteActions_;
};

}  // namespace klv::dept
