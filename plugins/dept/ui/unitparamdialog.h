#pragma once
// What the three unit property dialogs share (extensions, PIN codes, trunk lines): a tab per
// dated version above the fields ("Aktuális" for the current one), Change on the current
// version (closes it today and stores the fields as the new current version), Delete on an
// older one, re-dating an older version by a right click on the tabs, and OK, which stores the
// shown version of every unit edited.

#include "platform/words/wordtable.h"
#include "plugins/dept/core/deptsettings.h"
#include "plugins/dept/core/unitversions.h"

#include <QDialog>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTabBar;
class QVBoxLayout;

namespace klv::dept {

// Where a unit dialog works and what a new unit starts with.
struct UnitDialogContext {
    int lang = 0;
    std::string siteFolder;
    std::string sharedFolder;
    int nodeFilter = -1;  // the exchange of a new extension or PIN code
    SiteDefaults site;    // the defaults of a new trunk line
    // The structure window edits trunk lines by cost centre; the trunk-group window passes
    // false: a new line's first key is then its trunk group's id, and the group stays
    // editable for several lines.
    bool costCentreMode = true;
};

UnitDialogContext unitDialogContext(const DeptSettings& settings);

class UnitParamDialog : public QDialog {
    Q_OBJECT

public:
    // keys: for a new unit the code of the group to file it under (if any); otherwise the keys
    // of the units to edit, in list order, and rows the rows the list shows for them (an older
    // site may hold a unit's current version twice: the dialog edits the row chosen).
    void setUnits(std::vector<std::string> keys, bool isNew, bool severalUnits, std::vector<int64_t> rows = {});

    // The shown version's tab (0 = "Aktuális").
    int shownTab() const { return shownTab_; }
    bool edited() const { return edited_; }
    const std::vector<std::string>& keys() const { return keys_; }

protected:
    UnitParamDialog(UnitKind kind, UnitDialogContext ctx, const WordTable& words, QWidget* parent);

    // The parts each dialog gives.
    virtual void showFields(const UnitFields& fields) = 0;
    virtual UnitFields shownFields() const = 0;
    virtual UnitFields newFields() const = 0;
    // Empties and disables the fields that name one unit.
    virtual void emptyForSeveral() = 0;
    virtual QLineEdit* keyEdit() const = 0;

    // The cost centres, and the exchanges after "--------------------" (no exchange).
    void fillGroups(QComboBox* combo) const;
    void fillExchanges(QComboBox* combo) const;

    // The layout the fields go into.
    QVBoxLayout* fieldsLayout() const { return fields_; }
    void finishLayout(const char* tabName);
    void markEdited();
    std::string word(std::string_view key) const;

    const UnitDialogContext& context() const { return ctx_; }
    bool isNew() const { return isNew_; }
    bool several() const { return several_; }
    UnitKind kind() const { return kind_; }

    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Reads the versions and fills the fields (done when the dialog is first shown).
    void load();
    // The row chosen in the list as the first tab's version.
    void showChosenRowFirst();
    void btnOkClick();
    void btnDelOldClick();
    // Re-dating the shown older version to a date typed by the user (a right click on the tabs).
    void redateShownVersion();
    void tabChanged(int index);
    void loadTab(int index);
    void saveShown();
    // saveShown, a refusal told in the window's words: whether it saved.
    bool savedShown();
    void rebuildTabs(int show);
    void focusFirstField();
    void updateButtons();
    void keyChanged();
    Date validOfTab(int index) const;
    std::optional<int64_t> rowOfTab(int index) const;
    // The key as typed: what the edit shows of a stored key, else without the spaces around it.
    std::string typedKey() const;

    UnitKind kind_;
    UnitDialogContext ctx_;
    const WordTable& words_;
    std::vector<std::string> keys_;
    std::vector<int64_t> rows_;
    bool isNew_ = false;
    bool several_ = false;
    bool loaded_ = false;
    bool loading_ = false;
    bool edited_ = false;
    int shownTab_ = 0;
    std::vector<UnitFields> versions_;
    QTabBar* tabs_;
    QVBoxLayout* fields_;
    QPushButton* btnDelOld_;
    QPushButton* btnOk_;
    QPushButton* btnCancel_;
};

// "yyyy.mm.dd", the dates of the version tabs.
std::string versionDateText(const Date& date);
std::optional<Date> parseVersionDate(std::string_view text);

}  // namespace klv::dept
