#pragma once
// TfrmRights: a web user's rights ("Jogosultságok"): the right bits on the page "Alap", the
// units per kind and site on the page "Egységek". Every change is written at once.

#include "web/core/sites.h"

#include <QDialog>

#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTabWidget;

namespace klv::web {

class TfrmRights : public QDialog {
    Q_OBJECT

public:
    TfrmRights(std::string dataPath, int userId, QWidget* parent = nullptr);
    // False when the user does not exist (the window then has nothing to show).
    bool found() const { return found_; }

    // The page "Alap" is left: the right bits are stored and the unit kinds offered anew.
    void leaveBasePage();
    void applyEnabling();
    void loadUnits();
    void moveSelected(bool grant);
    void moveAll(bool grant);
    void edSearchChange();
    void cbSystemChange();

    QTabWidget* PageControl1 = nullptr;
    QListWidget* chlRights = nullptr;  // the nine right bits, item i = bit 256 >> i
    QPushButton* btnAllOn = nullptr;
    QPushButton* btnAllOff = nullptr;
    QLabel* lblUser = nullptr;
    QComboBox* cbKind = nullptr;
    QLabel* lblUnits = nullptr;
    QListWidget* lbUnits = nullptr;
    QListWidget* lbAllowed = nullptr;
    QLabel* lblUnitsCount = nullptr;
    QLabel* lblAllowedCount = nullptr;
    QPushButton* btnGrant = nullptr;
    QPushButton* btnRevoke = nullptr;
    QPushButton* btnGrantAll = nullptr;
    QPushButton* btnRevokeAll = nullptr;
    QLineEdit* edSearch = nullptr;
    QComboBox* cbSystem = nullptr;
    QPushButton* btnOk = nullptr;

protected:
    void done(int result) override;

private:
    int checkedBits() const;
    int kind() const;
    std::string siteFolder() const;
    void addItem(QListWidget* list, const std::string& code, const std::string& name);
    void updateCounts();
    template <class Fn>
    void guarded(Fn fn);

    std::string dataPath_;
    int userId_;
    bool found_ = false;
    bool singleSite_ = false;
    int site_ = 0;
    std::vector<SiteRow> sites_;
};

}  // namespace klv::web
