#pragma once
// TUgyfelParamSet: the customer-number register of the current site: outside numbers marked
// official or private with their names, addresses and categories; new, change and delete of a
// number, category and type set for many at once, order, filter, find, print, text import and
// export, the automatic import file and the names looked up in the web directory.

#include "main/core/masterdata/customernumbers.h"
#include "main/core/users/commandrights.h"
#include "platform/rights/rightproof.h"

#include <QDialog>

#include <functional>
#include <optional>
#include <string>

class QAction;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;
class QToolButton;

namespace klv {

struct MainSettings;
class StoreTableModel;
class TableTransfer;
class WordTable;

class TUgyfelParamSet : public QDialog {
    Q_OBJECT

public:
    // rights: the user's, for the directory look-up this window calls.
    TUgyfelParamSet(MainSettings& settings, TableTransfer& transfer, CommandRights rights,
                    RightProof<rights::Numbers> right, QWidget* parent = nullptr);

    // The number the cursor stays on when the list is read again.
    std::string CurTelszam;
    // Runs the list again and moves to CurTelszam (the first row when it is gone).
    void RefrGrid();

    void FormActivate();
    void rowChanged();
    void fieldChanged();
    void ed_szamChange();
    void btnPlusClick();
    void btnMinusClick();
    void btnOkClick();
    void btnCancelClick();
    void btnKatAllClick();
    void btnTipAllClick();
    void orderClick();
    void filterClick();
    void mnuSelAllClick();
    bool find(const char* field, const std::string& text);
    void mnuImportClick();
    void mnuExportClick();
    void mnuPrintClick();
    void mnuAutoImpClick();
    void WebSearchClick();
    void WriteLookupNames(const std::string& numbers, const std::string& names);
    void mnuKatClick();

    // Dialogs the tests answer: the find text, the automatic import file (from the proposed
    // one), and the directory look-up (numbers in, names out; nullopt when nothing came back).
    std::function<std::optional<std::string>(const std::string& caption)> AskFind;
    std::function<std::optional<std::string>(const std::string& proposed)> ChooseAutoImport;
    std::function<std::optional<std::string>(const std::string& areaCode, const std::string& numbers)> LookUp;

    StoreTableModel* model() const { return model_; }
    QTableView* DBGrid1 = nullptr;
    QPushButton* btnSNev = nullptr;
    QPushButton* btnSSzam = nullptr;
    QPushButton* btnSKat = nullptr;
    QComboBox* cbKat = nullptr;
    QLineEdit* ed_szam = nullptr;
    QLineEdit* ed_nev = nullptr;
    QLineEdit* ed_cim = nullptr;
    QRadioButton* rbHiv = nullptr;
    QRadioButton* rbMag = nullptr;
    QPushButton* btnPlus = nullptr;
    QPushButton* btnMinus = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnKatAll = nullptr;
    QPushButton* btnTipAll = nullptr;
    QPushButton* btnClose = nullptr;
    QAction* mnuWeb = nullptr;
    QAction* mnuFiltTip = nullptr;
    QAction* mnuFiltKat = nullptr;
    QAction* mnuFiltNev = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildForm();
    void fillCategories();
    void readRow(int row);
    int currentRow() const;
    std::vector<std::string> selectedNumbers() const;
    CustomerNumber typed() const;
    void goToNumber(const std::string& number, bool refill);
    void run(const std::function<void()>& handler);
    std::string msg(std::string_view key) const;

    MainSettings& main_;
    TableTransfer& transfer_;
    CommandRights rights_;
    StoreTableModel* model_ = nullptr;
    RegisterView view_;
    std::string numberBefore_;
    int64_t rowBefore_ = 0;  // the row numberBefore_ is of: the grid follows a number as it is typed
    bool numberEdited_ = false;
    bool filling_ = false;
    bool opened_ = false;
    RightProof<rights::Numbers> right_;
};

const WordTable& ugyfelWords();

}  // namespace klv
