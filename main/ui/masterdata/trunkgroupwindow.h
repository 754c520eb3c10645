#pragma once
// TfrmCoGroup: the trunk groups of the current site as a tree beside the ports of the chosen
// group. Groups and ports are created, edited and deleted from either side, moved by drag and
// drop (a group never below itself), found by port or number, and exported or imported as text.

#include "main/core/masterdata/trunkgroups.h"
#include "main/ui/masterdata/keydragtree.h"
#include "platform/rights/rightproof.h"

#include <QDialog>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QLineEdit;
class QMenu;
class QSplitter;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace klv {

struct MainSettings;
class TableTransfer;
class WordTable;

class TfrmCoGroup : public QDialog {
    Q_OBJECT

public:
    enum class Side { Tree, List };

    TfrmCoGroup(MainSettings& settings, TableTransfer& transfer, RightProof<rights::CoGroup> right,
                QWidget* parent = nullptr);
    ~TfrmCoGroup() override;

    // Builds the tree again and selects the group (the first one when it is gone).
    void BuildTree(std::optional<int> select = std::nullopt);
    // The port dialog: the ports to edit (for a new port the proposed group's id, or nothing),
    // whether it is a new port and whether several ports are edited; true after OK.
    std::function<bool(const std::vector<std::string>& keys, bool isNew, bool several)> PortDialog;

    Side side() const { return side_; }
    std::optional<int> selectedGroup() const;
    std::vector<std::string> selectedPorts() const;
    QTreeWidgetItem* groupItem(int id) const;
    bool deleteEnabled() const;

    QComboBox* cbView = nullptr;
    QLineEdit* ed_find = nullptr;
    QToolButton* btnFind = nullptr;
    QToolButton* btnCollaps = nullptr;
    QToolButton* btnExpand = nullptr;
    QToolButton* btnUsed = nullptr;
    KeyDragTree* TreeView1 = nullptr;
    KeyDragTree* ListView1 = nullptr;
    QMenu* PopupMenu1 = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    // A group dropped on a group (child), on its indent (sibling before it) or on empty space
    // (a top group).
    enum class DropPlace { OnItem, OnIndent, Empty };
    void dropGroup(int group, QTreeWidgetItem* target, DropPlace place);
    void dropPorts(const std::vector<std::string>& ports, QTreeWidgetItem* target);
    // The side that has the focus, whose items the menu commands act on.
    void enterSide(Side side);
    void TreeView1Change();
    void mnuNewClick();
    void mnuPropClick();
    void mnuDelClick();
    void mnuSelAllClick();
    void btnFindClick();
    void mnuExportClick();
    void mnuImportClick();
    void setView(int view);
    void buildForm();
    void addNodes(QTreeWidgetItem* parent, const std::vector<TrunkGroupNode>& nodes);
    void refreshNodeTexts();
    void listPorts(int group);
    void evaluateDelete();
    void run(const std::function<void()>& handler);
    std::string msg(std::string_view key) const;

    MainSettings& main_;
    TableTransfer& transfer_;
    std::map<int, int> counts_;
    Side side_ = Side::Tree;
    int view_ = 0;
    bool shown_ = false;
    QSplitter* splitter_ = nullptr;
    RightProof<rights::CoGroup> right_;
};

const WordTable& coGroupWords();

}  // namespace klv
