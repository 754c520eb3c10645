#pragma once
// TfrmPass: a new password typed twice ("Jelszó").

#include <QDialog>

#include <string>

class QLineEdit;
class QPushButton;

namespace klv::web {

class TfrmPass : public QDialog {
    Q_OBJECT

public:
    explicit TfrmPass(QWidget* parent = nullptr);
    std::string password() const;
    QLineEdit* edPass = nullptr;
    QLineEdit* edConfirm = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    // "&Ok": closes when both entries agree, else says so and goes back to the first.
    void btnOkClick();
};

}  // namespace klv::web
