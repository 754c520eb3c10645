#pragma once
// TAccParamSet: the account codes of the current site with their names and price multipliers:
// new, modify, delete, order, find, print, and text export and import.

#include "platform/rights/rightproof.h"

#include <QDialog>

#include <string>

class QLineEdit;
class QPushButton;
class QTableView;

namespace klv {

struct MainSettings;
class StoreTableModel;
class TableTransfer;
class UserSession;
class WordTable;

class TAccParamSet : public QDialog {
    Q_OBJECT

public:
    TAccParamSet(MainSettings& settings, UserSession& session, TableTransfer& transfer,
                 RightProof<rights::Account> right, QWidget* parent = nullptr);

    void FormActivate();
    void rowChanged();
    void editChanged(bool codeEdited);
    void btnNewClick();
    void btnModClick();
    void btnDelClick();
    void orderBy(const char* field);
    void mnuSelAllClick();
    // Positions the grid on the first row whose field begins with the text (case aside).
    bool find(const char* field, const std::string& text);
    void mnuPrintClick();
    void mnuExportClick();
    void mnuImportClick();
    // The find dialog: the text to look for, nullopt when cancelled. Tests answer here.
    std::function<std::optional<std::string>(const std::string& caption)> AskFind;

    StoreTableModel* model() const { return model_; }
    QTableView* DBGrid1 = nullptr;
    QPushButton* btnSKod = nullptr;
    QPushButton* btnSNev = nullptr;
    QLineEdit* ed_nev = nullptr;
    QLineEdit* ed_kod = nullptr;
    QLineEdit* ed_dij = nullptr;
    QPushButton* btnNew = nullptr;
    QPushButton* btnMod = nullptr;
    QPushButton* btnDel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void open(const std::string& goToCode);
    int currentRow() const;
    // The code as it is to be stored: the row's own as it stands, or one typed anew.
    std::string typedCode() const;
    void run(const std::function<void()>& handler);
    std::string msg(std::string_view key) const;

    MainSettings& main_;
    UserSession& session_;
    TableTransfer& transfer_;
    StoreTableModel* model_ = nullptr;
    std::string order_ = "KOD";
    std::string oldName_, oldCode_;
    int64_t oldRow_ = 0;  // the row oldCode_ is of: the grid may follow a typed code elsewhere
    bool changed_ = false;
    bool opened_ = false;
    RightProof<rights::Account> right_;
};

const WordTable& accParamWords();

}  // namespace klv
