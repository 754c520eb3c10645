// TfrmSetField: the field chooser of the list windows. The caller fills it with its columns
// (caption, field name, shown or not) and three name switches, shows it and reads back the order
// the user set, each column's visibility and the switches.
#pragma once

#include <QDialog>

#include <string>
#include <vector>

class QCheckBox;
class QListWidget;
class QPushButton;

namespace klv {

class WordTable;

class TfrmSetField : public QDialog {
    Q_OBJECT

public:
    explicit TfrmSetField(int languageIndex, QWidget* parent = nullptr);

    // Appends one column, shown as caption, checked when visible.
    void FillList(const std::string& caption, const std::string& fieldName, bool visible);
    // The column at position index now: its field name into fieldName and whether it is checked.
    // An index outside the list gives false and leaves fieldName as it was.
    bool GetChkList(int index, std::string& fieldName) const;
    int count() const;
    std::string msg(std::string_view key) const;

    QCheckBox* chkExtn = nullptr;
    QCheckBox* chkPinn = nullptr;
    QCheckBox* chkPinSz = nullptr;

    // The handlers.
    void toggleCurrent();
    void showAll(bool visible);
    void moveUp();
    void moveDown();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateMoveButtons();

    int language_;
    QListWidget* list_ = nullptr;
    QPushButton* btnUp_ = nullptr;
    QPushButton* btnDown_ = nullptr;
};

const WordTable& fieldChooserWords();

}  // namespace klv
