#pragma once
// TfrmSzolg: the service packages with their provider and dial-in number, the primary areas
// their provider serves (an area dragged onto a package moves to that package's provider), the
// clone of a new package and the delete of a package with its tariffs and place choices.

#include "main/core/users/commandrights.h"
#include "main/ui/masterdata/keydraglist.h"
#include "platform/rights/rightproof.h"

#include <QDialog>

#include <optional>

class QComboBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace klv {

struct MainSettings;
class WordTable;

class TfrmSzolg : public QDialog {
    Q_OBJECT

public:
    // rights: the user's, for the tariff tables this window opens.
    TfrmSzolg(MainSettings& settings, CommandRights rights, RightProof<rights::Szolg> right, QWidget* parent = nullptr);

    void FormCreate();
    void lbCsomagClick();
    void edNameChange();
    void btnModClick();
    void btnDelClick();
    void btnPriceClick();
    // The dialog that clones into a new package; tests answer it here.
    std::function<void(int target)> CloneDialog;

    QComboBox* cbSzolg = nullptr;
    QLineEdit* edName = nullptr;
    QLineEdit* edBehiv = nullptr;
    QListWidget* lbCsomag = nullptr;
    KeyDragList* lbKorz = nullptr;
    QPushButton* btnAdd = nullptr;
    QPushButton* btnMod = nullptr;
    QPushButton* btnDel = nullptr;
    QPushButton* btnPrice = nullptr;
    QPushButton* btnOk = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void btnAddClick();
    // An area dropped on a package: the area moves to that package's provider.
    void areaDropped(int place, QListWidgetItem* package);
    void fillPackages();
    std::optional<int> chosenProvider() const;
    // The name typed is one the selected package can take.
    bool nameFitsSelected() const;
    void run(const std::function<void()>& handler);
    MainSettings& s_;
    CommandRights rights_;
    RightProof<rights::Szolg> right_;
};

const WordTable& szolgWords();

}  // namespace klv
