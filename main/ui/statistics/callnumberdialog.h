#pragma once
// TCallForm: the called-number pattern dialog of the statistics window ("Hívószámok megadása"):
// numbers typed as exact, leading, contained or trailing parts, kept from one show to the next.

#include <QDialog>

#include <string>
#include <vector>

class QButtonGroup;
class QLineEdit;
class QListWidget;

namespace klv {

class TCallForm : public QDialog {
    Q_OBJECT
public:
    explicit TCallForm(int lang, QWidget* parent = nullptr);

    // Whether the last close was "Mégsem".
    bool Cancelled = false;

    std::vector<std::string> patterns() const;

    // ">": adds the typed number as a pattern of the chosen search option.
    void IncludeBtnClick();
    // "Törlés": deletes the first selected pattern.
    void btnDelClick();

private:
    QLineEdit* CallEdit;
    QButtonGroup* rg_Like;
    QListWidget* DstList;
};

}  // namespace klv
