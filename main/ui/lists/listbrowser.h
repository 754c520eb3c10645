// TfrmBrowser: the saved-list browser. It lists the saved lists of the site's LST folder with
// their type, period and total, shows a list's information and units, deletes lists, and offers
// the collected-period list; the list viewer opens the list chosen here.
#pragma once

#ifndef Q_MOC_RUN
#include "main/core/lists/savedlists.h"
#endif
#include "platform/rights/rightproof.h"

#include <QDialog>

#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QListWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QPushButton;

namespace klv {

class SavedListView;
class UserSession;
class WordTable;

class TfrmBrowser : public QDialog {
    Q_OBJECT

public:
    // mayDelete: the user's right to delete lists.
    TfrmBrowser(std::string siteFolder, int languageIndex, UserSession& session,
                std::optional<RightProof<rights::LstDel>> mayDelete, QWidget* parent = nullptr);

    // Whether the user's level may browse the saved lists; a refusal is told.
    static bool mayOpen(const UserSession& session, int languageIndex);
    // Shows the browser modally when the user's level may browse; Rejected, the refusal told,
    // when it may not.
    int exec() override;

    // The chosen list's file and its information table's (set by the caller to the list it shows);
    // a saved list's are both its store.
    std::string ListPath;
    std::string InfoPath;

    std::string msg(std::string_view key) const;
    // Reads the folder's saved lists, once each time the browser is shown.
    void readLists();
    // Fills the list with filter entry k (0 every list, 1..8 one type) from the lists read.
    void fillList(int k);
    // The handlers.
    void listClick();
    void sbDelClick();
    void btnGyujtoClick();
    void headerClick(int column);
    void setViewStyle(int style);

    QTreeWidget* lvLists = nullptr;
    QListWidget* lvIcons = nullptr;
    QComboBox* cbFilter = nullptr;
    QComboBox* cbView = nullptr;
    QListWidget* lbProp = nullptr;
    QToolButton* sbOpen = nullptr;
    QToolButton* sbDel = nullptr;
    QToolButton* sbProp = nullptr;
    QPushButton* OKBtn = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void enableChoice(bool on);
    void widenToCaptions();
    std::string selectedName() const;

    std::string siteFolder_;
    std::string lstFolder_;
    int language_;
    UserSession& session_;
    std::optional<RightProof<rights::LstDel>> mayDelete_;
    SavedListView* views_ = nullptr;
    std::vector<lists::SavedListEntry> lists_;
};

const WordTable& listBrowserWords();

}  // namespace klv
