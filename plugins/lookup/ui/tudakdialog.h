#pragma once
// TfrmTudak: the look-up's progress dialog "Keresés a neten": the number in progress, the name
// found, a progress bar and "Mégsem". It ends with OK once every number was looked up.

#include <QDialog>

#include <string>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;

namespace klv::lookup {

class DirectoryLookup;

class TfrmTudak : public QDialog {
    Q_OBJECT

public:
    TfrmTudak(const std::string& folder, const std::string& areaCode, std::vector<std::string> numbers,
              QWidget* parent = nullptr);
    ~TfrmTudak() override;

    // The names found, one per number, once the dialog ended with OK.
    const std::vector<std::string>& names() const;

    QLabel* lblSzam = nullptr;
    QLabel* lblNev = nullptr;
    QProgressBar* pbMatav = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    DirectoryLookup* lookup_ = nullptr;
    bool started_ = false;
    bool hourglass_ = false;
};

}  // namespace klv::lookup
