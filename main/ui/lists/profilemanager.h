// TfrmProfile: the profile manager. Lists the list profiles, makes new ones (with the starting
// values or as a clone of another), deletes them and edits their column view.
#pragma once

#include <QDialog>

#include <string>

class QLineEdit;
class QListWidget;
class QPushButton;

namespace klv {

class WordTable;

class TfrmProfile : public QDialog {
    Q_OBJECT

public:
    TfrmProfile(std::string sharedFolder, int languageIndex, QWidget* parent = nullptr);

    std::string msg(std::string_view key) const;
    // The handlers.
    void lbProfilesClick();
    void edNameChange();
    void btnColumnsClick();
    void btnNewDefaultClick();
    void btnNewCloneClick();
    void btnDeleteClick();

    QListWidget* lbProfiles = nullptr;
    QLineEdit* edName = nullptr;
    QPushButton* btnColumns = nullptr;
    QPushButton* btnNewDefault = nullptr;
    QPushButton* btnNewClone = nullptr;
    QPushButton* btnDelete = nullptr;

private:
    int selectedId() const;
    void addProfile(const std::string& name, int id);
    void run(const std::function<void()>& handler);

    std::string sharedFolder_;
    int language_;
};

const WordTable& profileManagerWords();

}  // namespace klv
