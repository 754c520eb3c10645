#pragma once
// TfrmKodok: the dialling codes of one service package with their place, the name shown in its
// stead and the tariff that prices calls to them; new, edit (several lines at once) and delete
// of the package's place choices, and the way to places, tariffs and code maintenance.

#include "main/core/masterdata/packagecodes.h"
#include "main/core/users/commandrights.h"
#include "platform/rights/rightproof.h"

#include <QDialog>

#include <vector>

class QButtonGroup;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace klv {

struct MainSettings;
class WordTable;

class TfrmKodok : public QDialog {
    Q_OBJECT

public:
    // rights: the user's, for the tariff tables this window opens.
    TfrmKodok(MainSettings& settings, CommandRights rights, RightProof<rights::TavKod> right,
              QWidget* parent = nullptr);

    void FormCreate();
    void FillList();
    void lbKodokClick();
    void comboChange(QComboBox* combo);
    void btnNewClick();
    void btnEditClick();
    void btnDelClick();
    void btnHelyClick();
    void btnDijClick();
    void btnKodManClick();
    void edSearchChange();

    QComboBox* cbSzolg = nullptr;
    QComboBox* cbKateg = nullptr;
    QLineEdit* edSearch = nullptr;
    QPushButton* btnKod = nullptr;
    QPushButton* btnNev = nullptr;
    QPushButton* btnPrk = nullptr;
    QTreeWidget* lbKodok = nullptr;
    QComboBox* cbNev1 = nullptr;
    QComboBox* cbNev2 = nullptr;
    QComboBox* cbPrKod = nullptr;
    QPushButton* btnNew = nullptr;
    QPushButton* btnEdit = nullptr;
    QPushButton* btnDel = nullptr;
    QPushButton* btnHely = nullptr;
    QPushButton* btnDij = nullptr;
    QPushButton* btnKodMan = nullptr;
    QPushButton* btnClose = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fillNames();
    void fillTariffs();
    void searchCode(bool exact);
    int package() const;
    std::optional<TariffChoice> chosenTariff() const;
    std::vector<PackageCodeLine> selectedLines() const;
    void run(const std::function<void()>& handler);

    MainSettings& s_;
    CommandRights rights_;
    std::vector<PackageCodeLine> lines_;
    std::vector<TariffChoice> tariffs_;
    std::string lastCode_;
    PackageCodeChanges changes_;
    QButtonGroup* order_ = nullptr;
    RightProof<rights::TavKod> right_;
};

const WordTable& kodokWords();

}  // namespace klv
