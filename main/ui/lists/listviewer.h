// TReporter2: the call-list viewer. It shows one list (a saved list of the LST folder, the
// collected-period list or the report work list) with the column view of a profile; the user
// filters the rows, marks calls official, private or unknown, writes the marks into the
// customer-number register, looks at the most expensive calls and opens another list.
#pragma once

#ifndef Q_MOC_RUN
#include "main/core/calls/lookups.h"
#include "main/core/lists/listinfo.h"
#include "main/core/users/commandrights.h"
#include "platform/rights/rightproof.h"
#endif

#include <QMainWindow>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QComboBox;
class QEventLoop;
class QLabel;
class QMenu;
class QScrollBar;
class QTableView;
class QToolButton;

namespace klv {

struct MainSettings;
class ListTableModel;
class TDM1;
class TSetRepFilt;
class UserSession;
class WordTable;

class TReporter2 : public QMainWindow {
    Q_OBJECT

public:
    // reporterCount: the program's count of open viewers, counted up here and down when the
    // window goes. mayDelete: the user's right to delete lists in the browser.
    TReporter2(const MainSettings& settings, UserSession& session, const TDM1* dataModule, int& reporterCount,
               std::optional<RightProof<rights::LstDel>> mayDelete, QWidget* parent = nullptr);
    ~TReporter2() override;

    // The full path of the list table to show.
    std::string ListPath;
    // Opens the list at ListPath and shows the window modally; returns when it closes. A list
    // that cannot be opened brings "@cBadFile" and the window is not shown. False then.
    bool hotelshow();

    std::string msg(std::string_view key) const;

    // The open list, for the export and print windows.
    bool listOpen() const;
    const std::string& listFolder() const { return folder_; }
    const std::string& listTable() const { return table_; }
    const lists::ListInfo& listInfo() const { return info_; }
    // The list columns shown, in their order on the screen.
    std::vector<std::string> visibleFields() const;
    bool showExtNames() const { return extn_; }
    bool showPinNames() const { return pinn_; }
    bool showPinCodes() const { return pins_; }
    // The export and the print window of the list; their commands are offered once set.
    void setExportCommand(std::function<void(TReporter2&)> command);
    void setPrintCommand(std::function<void(TReporter2&)> command);
    // The customer-number window that F9 shows on the last number it wrote, with the register's
    // right that F9 asked before writing, so that the person can name the numbers; returns when
    // the window closes.
    void setRegisterCommand(
        std::function<void(TReporter2&, const std::string& lastNumber, RightProof<rights::Numbers>)> command);
    // The user's rights, for the windows the viewer's commands open.
    CommandRights rights() const;

    // Commands.
    void mnuOpenClick();
    void mnuSaveAsClick();
    // Save as with a name chosen (a name or a path inside the LST folder).
    void saveAs(const std::string& chosen);
    void mnuFieldsClick();
    void mnuFilterClick();
    void applyFilter(const TSetRepFilt& dialog);
    void mnuProfileClick();
    void mnuListClick();
    void mnuTopClick();
    void mnuInfoClick(bool on);
    void mnuHidePrivateClick(bool on);
    void markSelected(const std::string& mark);
    void cycleMark(int row);
    void writeMarksToRegister();
    void cbProfilChange(int index);
    void scrollCode(int code, int position = 0);
    void saveView();

    // The list browser the open command shows: the chosen list's and information table's paths,
    // nullopt when cancelled. Tests answer here.
    std::function<std::optional<std::pair<std::string, std::string>>(const std::string& listPath,
                                                                     const std::string& infoPath)>
        chooseList;
    // The file name the save command asks for (nullopt when cancelled). Tests answer here.
    std::function<std::optional<std::string>()> chooseSaveName;

    QTableView* NVSGrid = nullptr;
    QScrollBar* TrackBar = nullptr;
    QComboBox* cbProfil = nullptr;
    TSetRepFilt* filterDialog() const { return filterDialog_; }
    ListTableModel* model() const { return model_; }
    QLabel* statusPanel(int index) const { return panels_[index]; }
    QAction* action(const char* name) const;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool openList(const std::string& folder, const std::string& table);
    void closeList();
    void applyProfile(int profileId);
    void showListTotals();
    void showFilterTotals(bool on);
    void readColumnWidths();
    void writeColumnWidths();
    void updateFirstColumn();
    void updateTrack();
    std::vector<int> selectedRows() const;
    void run(const std::function<void()>& handler);
    void buildMenu();
    void buildToolBar();
    // The user's right to the print window.
    bool printAllowed() const;

    const MainSettings& settings_;
    UserSession& session_;
    const TDM1* dataModule_;
    int& reporterCount_;
    std::optional<RightProof<rights::LstDel>> mayDelete_;
    Lookups lookups_;
    ListTableModel* model_ = nullptr;
    TSetRepFilt* filterDialog_ = nullptr;
    QLabel* panels_[4] = {};
    std::map<std::string, QAction*> actions_;
    std::string folder_;
    std::string table_;
    lists::ListInfo info_;
    int profileId_ = -1;
    bool extn_ = true, pinn_ = true, pins_ = true;
    bool viewChanged_ = false;
    bool filtered_ = false;
    bool topView_ = false;
    int lastScroll_ = 0;
    int visibleRows_ = 20;
    bool opening_ = false;
    std::function<void(TReporter2&)> exportCommand_;
    std::function<void(TReporter2&)> printCommand_;
    std::function<void(TReporter2&, const std::string&, RightProof<rights::Numbers>)> registerCommand_;
    QEventLoop* modalLoop_ = nullptr;
};

const WordTable& listViewerWords();

}  // namespace klv
