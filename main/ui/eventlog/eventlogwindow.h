// TLogDialog: the event log log.db of the shared data folder in a grid, with a filter by days,
// users or events, a text export and printing.
#pragma once

// moc cannot read the C++20 library headers that the value types bring in.
#ifndef Q_MOC_RUN
#include "platform/store/value.h"
#endif

#include <QDialog>

#include <string>

class QTableView;
class QToolButton;

namespace klv {

struct MainSettings;
class StoreTableModel;
class TableTransfer;
class TfrmLogFilt;
class UserSession;
class WordTable;

class TLogDialog : public QDialog {
    Q_OBJECT

public:
    TLogDialog(const MainSettings& settings, UserSession& session, TableTransfer& transfer, QWidget* parent = nullptr);

    // The rows of a closed filter dialog.
    void applyFilter(const TfrmLogFilt& filter);
    void mnuExportClick();
    void exportTo(const std::string& fileName);
    std::string msg(std::string_view key) const;

    StoreTableModel* model() const { return model_; }
    QTableView* DBGrid1 = nullptr;

protected:
    void done(int result) override;

private:
    // "&Szűrés...": the filter dialog, then the rows it keeps.
    void mnuFilterClick();
    void mnuPrintClick();
    void open(const std::string& sql, const Params& params, bool toLast);
    void run(const std::function<void()>& handler);

    const MainSettings& settings_;
    UserSession& session_;
    TableTransfer& transfer_;
    StoreTableModel* model_ = nullptr;
    bool closed_ = false;
};

const WordTable& logShowWords();

}  // namespace klv
