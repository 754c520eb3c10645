// TTalloDel: the deletion of saved lists, or of any file of the site's LST folder, several at
// once, with the information of the saved list chosen.
#pragma once

#include "platform/rights/rightproof.h"

#include <QDialog>

#include <optional>
#include <string>

class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace klv {

class UserSession;
class WordTable;

class TTalloDel : public QDialog {
    Q_OBJECT

public:
    // mayDelete: the user's right to delete lists; sharedFolder becomes the current folder at the
    // end.
    TTalloDel(std::string siteFolder, std::string sharedFolder, int languageIndex, UserSession& session,
              std::optional<RightProof<rights::LstDel>> mayDelete, QWidget* parent = nullptr);

    std::string msg(std::string_view key) const;
    // Lists the entries of the mode chosen.
    void listEntries();
    void lbFilesClick();
    void btnDeleteClick();

    QRadioButton* rbLists = nullptr;
    QRadioButton* rbAll = nullptr;
    QListWidget* lbFiles = nullptr;
    QGroupBox* gbInfo = nullptr;
    QLineEdit* edType = nullptr;
    QLineEdit* edUnit = nullptr;
    QLineEdit* edStart = nullptr;
    QLineEdit* edEnd = nullptr;
    QLineEdit* edCount = nullptr;
    QLineEdit* edTotal = nullptr;
    QPushButton* btnDelete = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void clearInfo();

    std::string lstFolder_;
    std::string sharedFolder_;
    int language_;
    UserSession& session_;
    std::optional<RightProof<rights::LstDel>> mayDelete_;
};

const WordTable& listDeletionWords();

}  // namespace klv
