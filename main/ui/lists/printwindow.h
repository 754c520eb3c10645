// TfrmPrintRep: the list printing window. It prints saved lists of the site's LST folder and the
// list it is opened with, as a graphic report (with its preview) or in character mode (raw
// lines to the printer, with a text preview); around that it offers the saved lists with a type
// and value filter, a list's properties, its rows, the column view, the font, the margin, the
// page setup and deleting lists.
#pragma once

#ifndef Q_MOC_RUN
#include "main/core/calls/lookups.h"
#include "main/core/lists/filterprofiles.h"
#include "main/core/lists/listinfo.h"
#include "main/core/lists/listreport.h"
#include "platform/rights/rightproof.h"
#endif

#include <QDialog>
#include <QFont>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPrinter;
class QTableView;
class QTimer;
class QTreeWidget;

namespace klv {

struct MainSettings;
class ListTableModel;
class RawPrintJob;
class SavedListView;
class CommandRights;
class TDM1;
class TfrmCharPrev;
class TPrevForm;
class WordTable;

class TfrmPrintRep : public QDialog {
    Q_OBJECT

public:
    // mayDelete: the user's right to delete lists.
    TfrmPrintRep(const MainSettings& settings, const TDM1* dataModule,
                 std::optional<RightProof<rights::LstDel>> mayDelete, QWidget* parent = nullptr);
    ~TfrmPrintRep() override;

    // The list to open first (set before showing): its folder and table file name.
    std::string ListFolder;
    std::string ListName = "gyujto";

    std::string msg(std::string_view key) const;

    // Commands.
    void graphicPreview();
    void graphicPrint();
    void charPrint(bool preview);
    void pageSetup();
    void fieldsClick();
    void fontClick();
    void deleteClick();
    void setCharMode(bool on);
    void fillList();
    void listClick();
    void profileChange(int index);

    // The current list and what it shows.
    const std::string& currentFolder() const { return curFolder_; }
    const std::string& currentTable() const { return curTable_; }
    std::vector<std::string> shownFields() const;
    std::string fieldText(int64_t row, const std::string& field) const;
    int lineWidth() const { return lineWidth_; }
    QPrinter& printer() { return *printer_; }
    QAction* action(const char* name) const;

    // Dialogs, answered by tests: the print dialog (false: cancelled), the page setup, the
    // graphic preview (shown modally unless answered here), the character preview and the raw
    // job of the chosen printer.
    std::function<bool(QPrinter&)> printDialog;
    std::function<bool(QPrinter&)> pageSetupDialog;
    std::function<void(TPrevForm&)> showGraphicPreview;
    std::function<void(TfrmCharPrev&)> showCharPreview;
    std::function<std::unique_ptr<RawPrintJob>(const QPrinter&)> rawJob;

    QTreeWidget* lvLists = nullptr;
    QListWidget* lvIcons = nullptr;
    QListWidget* lbProp = nullptr;
    QTableView* DBGrid1 = nullptr;
    QComboBox* cbView = nullptr;
    QComboBox* cbFilter = nullptr;
    QComboBox* cbProfil = nullptr;
    QCheckBox* cbValue = nullptr;
    QLineEdit* edValue = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void buildMenu();
    // "Margó...": asks the left margin in millimetres until a whole number or Cancel comes.
    void marginClick();
    void readSettings();
    void applyGridFont();
    void writeSettings();
    void updateLineWidth();
    void enableListCommands(bool on);
    // The file of the list the window was opened with (ListName as ListTables takes it).
    std::string openedWithFile() const;
    bool openList(const std::string& folder, const std::string& file);
    // A selected list of the list of lists made current and unselected ("": the open list).
    bool openForPrinting(const std::string& name);
    void loadView();
    void widenNameColumns();
    void saveView();
    void fillProperties(const std::string& name);
    std::vector<std::string> selectedNames() const;
    lists::ListReport report() const;
    std::vector<std::string> unitLines() const;
    void run(const std::function<void()>& handler);

    const MainSettings& settings_;
    const TDM1* dataModule_;
    std::optional<RightProof<rights::LstDel>> mayDelete_;
    std::string lstFolder_;
    std::vector<lists::SavedListEntry> lists_;  // read when the window opens
    Lookups lookups_;
    ListTableModel* model_ = nullptr;
    SavedListView* views_ = nullptr;  // the saved lists: lvLists in details, lvIcons otherwise
    std::unique_ptr<QPrinter> printer_;
    std::map<std::string, QAction*> actions_;
    QTimer* refill_ = nullptr;
    int countdown_ = 0;
    bool activated_ = false;

    std::string curFolder_;
    std::string curTable_;
    lists::ListInfo info_;
    lists::ColumnView view_ = lists::ColumnView::natural();

    // REPORT settings.
    int margin_ = 20;
    int correct_ = 360;
    double filterLimit_ = 1;
    QFont font_;
    bool landscape_ = false;
    bool graphic_ = true;
    int viewStyle_ = 3;
    bool nameSort_ = false;
    bool ascending_ = false;  // the direction of the last header click
    int lineWidth_ = 78;
};

const WordTable& printWindowWords();

// Opens the print window modally on a list (folder and table file name; none: the collected
// period's) where the user's level may, from whichever window: the refusal is told where it may
// not. mayDelete: the user's right to delete lists. Whether the window opened.
bool showPrintWindow(const MainSettings& settings, const TDM1* dataModule, const CommandRights& rights,
                     std::optional<RightProof<rights::LstDel>> mayDelete, const std::string& listFolder,
                     const std::string& listName, QWidget* parent);

}  // namespace klv
