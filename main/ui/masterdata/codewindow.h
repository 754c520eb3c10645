#pragma once
// TfrmKodMan: the dialling codes with their place: filter by kind, order by code or name, quick
// search, new, modify and delete, and the code file's export and import.

#include "platform/rights/rightproof.h"

#include <QDialog>

#include <functional>
#include <optional>
#include <string>

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;

namespace klv {

struct MainSettings;
class WordTable;
class CodeFileError;

class TfrmKodMan : public QDialog {
    Q_OBJECT

public:
    TfrmKodMan(MainSettings& settings, RightProof<rights::TavKod> right, QWidget* parent = nullptr);

    void FormActivate();
    void FillList();
    void lbPrefixClick();
    void edPrefixChange();
    void btnNewClick();
    void btnModifyClick();
    void btnDeleteClick();
    void edSearchChange();
    // The file dialogs of the export (save) and import: the file, nullopt when cancelled.
    std::function<std::optional<std::string>(bool save)> ChooseFile;

    QTreeWidget* lbPrefix = nullptr;
    QComboBox* cbFilter = nullptr;
    QRadioButton* rbKod = nullptr;
    QRadioButton* rbNev = nullptr;
    QLineEdit* edPrefix = nullptr;
    QComboBox* cbName = nullptr;
    QPushButton* btnNew = nullptr;
    QPushButton* btnModify = nullptr;
    QPushButton* btnDelete = nullptr;
    QLineEdit* edSearch = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void mnuExportClick();
    void mnuImportClick();
    // Why the code file was not taken, in the window's language, with the line it stopped at.
    std::string importRefusal(const CodeFileError& e) const;
    void fillNames();
    void run(const std::function<void()>& handler);
    MainSettings& s_;
    RightProof<rights::TavKod> right_;
};

const WordTable& kodManWords();

}  // namespace klv
