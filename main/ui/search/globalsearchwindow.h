// TGlobalForm: the global search window. The user gives extensions, called numbers and a period;
// the window searches the monthly call tables of every site (through the core's GlobalSearch)
// and saves the found calls as a list in the current site's LST folder.
#pragma once

#include <QDialog>

#include <functional>
#include <optional>
#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTabWidget;

namespace klv {

struct DateTime;
struct MainSettings;

class TGlobalForm : public QDialog {
    Q_OBJECT

public:
    explicit TGlobalForm(const MainSettings& settings, QWidget* parent = nullptr);

    std::string msg(std::string_view key) const;
    bool busy() const { return busy_; }

    // The save dialog's choice (a full path); tests set their own.
    std::function<std::optional<std::string>()> chooseSaveName;

    // The handlers.
    void btnOkClick();
    void btnCancelClick();

    // Closing while a search runs asks the search to stop first.
    void reject() override;

private:
    struct DateFields {
        QSpinBox* year = nullptr;
        QComboBox* month = nullptr;
        QSpinBox* day = nullptr;
        QComboBox* hour = nullptr;
        QComboBox* minute = nullptr;
    };
    struct TermPage {
        QListWidget* list = nullptr;
        QLineEdit* edit = nullptr;
    };

    QWidget* termPage(TermPage& page, const char* pageName, const char* listName, const char* editName,
                      const char* labelName, const char* addName, const char* deleteName);
    QWidget* dateGroup(DateFields& f, const char* groupName, const char* prefix);
    void setFields(DateFields& f, const DateTime& when);
    std::optional<DateTime> fieldsValue(const DateFields& f);
    bool search(const std::string& chosen);
    bool stepAllowed();

    const MainSettings& settings_;
    QTabWidget* PageControl1 = nullptr;
    TermPage exts_, numbers_;
    DateFields start_, end_;
    QLabel* lblProgress = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;
    bool busy_ = false;
    bool cancel_ = false;
    bool closeAfter_ = false;
};

}  // namespace klv
