/*
 * A modal viewer for the event log. A StoreTableModel fills a read-only grid from the query that
 * logQuery builds, and a navigator row moves the current row. The menus open the filter dialog,
 * export the shown rows as text, or hand the grid to TableTransfer for printing. Every menu and
 * navigator action goes through run, so exceptions are shown rather than thrown out of Qt slots.
 * Closing writes one log entry and closes the model once, whichever path leads to done.
 */
#include "main/ui/eventlog/eventlogwindow.h"

#include "common/clock.h"
#include "common/displaytext.h"
#include "main/core/eventlog/eventlogquery.h"
#include "main/core/settings/mainsettings.h"
#include "main/core/users/usersession.h"
#include "main/ui/eventlog/eventlogfilterdialog.h"
#include "main/ui/tables/tabletransfer.h"
#include "platform/fs/filecontent.h"
#include "platform/grid/storetablemodel.h"
#include "platform/gui/savefiledialog.h"
#include "platform/notify/notifier.h"
#include "platform/words/wordtable.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenuBar>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace klv {

const WordTable& logShowWords()
{
    // Captions are matched to widget object names, and the @-keys supply column titles, log texts
    // and the save dialog's title and filter.
    static const WordTable table{
        {"%Form%", "Napló", "System Log", ""},
        {"mnuFile", "&Fájl", "&File", ""},
        {"mnuExport", "&Export", "&Export", ""},
        {"mnuPrint", "&Nyomtat", "&Print", ""},
        {"mnuExit", "&Kilépés", "E&xit", ""},
        {"mnuEdit", "&Szerkeszt", "&Edit", ""},
        {"mnuFilter", "&Szűrés...", "&Filter", ""},
        {"btnClose", "&Bezár", "&Close", ""},
        {"nbFirst.Hint", "Első", "First", ""},
        {"nbPrior.Hint", "Előző", "Prior", ""},
        {"nbNext.Hint", "Következő", "Next", ""},
        {"nbLast.Hint", "Utolsó", "Last", ""},
        {"nbRefresh.Hint", "Frissítés", "Refresh", ""},
        {"@cDT", "Időpont", "Timestamp", ""},
        {"@cUSR", "Felhasználó", "User", ""},
        {"@cEVT", "Esemény", "Event", ""},
        {"@cLogText", "Napló megnyitása", "Open log", ""},
        {"@cLogPrint", "Napló exportálása", "Export log", ""},
        {"@cSaveTitle", "Export", "Export", ""},
        {"@cSaveFilter", "Szöveg fájl (*.txt);;Minden fájl (*)", "Text file (*.txt);;All files (*)", ""},
    };
    return table;
}

TLogDialog::TLogDialog(const MainSettings& settings, UserSession& session, TableTransfer& transfer, QWidget* parent)
    : QDialog(parent), settings_(settings), session_(session), transfer_(transfer)
{
    setObjectName("LogDialog");
    setModal(true);

    auto* bar = new QMenuBar(this);
    QMenu* file = bar->addMenu("mnuFile");
    file->setObjectName("mnuFile");
    QMenu* edit = bar->addMenu("mnuEdit");
    edit->setObjectName("mnuEdit");
    // Each action gets the key as both its text and its object name, so the word table's caption
    // can be matched to it. Its handler runs through run.
    const auto item = [this](QMenu* menu, const char* name, const char* shortcut, std::function<void()> handler) {
        QAction* a = menu->addAction(name);
        a->setObjectName(name);
        if (shortcut)
            a->setShortcut(QKeySequence(QString::fromLatin1(shortcut)));
        connect(a, &QAction::triggered, this, [this, handler] { run(handler); });
    };
    item(file, "mnuExport", nullptr, [this] { mnuExportClick(); });
    item(file, "mnuPrint", nullptr, [this] { mnuPrintClick(); });
    file->addSeparator();
    item(file, "mnuExit", "Ctrl+X", [this] { close(); });
    item(edit, "mnuFilter", nullptr, [this] { mnuFilterClick(); });

    model_ = new StoreTableModel(this);
    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName("DBGrid1");
    DBGrid1->setModel(model_);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    // Rows are one font line plus 6 pixels tall.
    DBGrid1->verticalHeader()->setDefaultSectionSize(DBGrid1->fontMetrics().height() + 6);

    auto* navigator = new QWidget(this);
    navigator->setObjectName("DBNavigator1");
    auto* nav = new QHBoxLayout(navigator);
    nav->setContentsMargins(0, 0, 0, 0);
    // Navigator buttons carry standard style icons; like menu actions, their handlers go through
    // run.
    const auto navButton = [&](const char* name, QStyle::StandardPixmap icon, std::function<void()> handler) {
        auto* b = new QToolButton(navigator);
        b->setObjectName(name);
        b->setIcon(style()->standardIcon(icon));
        b->setAutoRaise(true);
        nav->addWidget(b);
        connect(b, &QToolButton::clicked, this, [this, handler] { run(handler); });
    };
    // Rows outside the model are ignored, so Prior on the first row and Next on the last do
    // nothing. With no current row, row() is -1, so Next goes to row 0 and Prior is ignored.
    const auto go = [this](int row) {
        if (row >= 0 && row < model_->rowCount())
            DBGrid1->selectRow(row);
    };
    navButton("nbFirst", QStyle::SP_MediaSkipBackward, [go] { go(0); });
    navButton("nbPrior", QStyle::SP_MediaSeekBackward, [this, go] { go(DBGrid1->currentIndex().row() - 1); });
    navButton("nbNext", QStyle::SP_MediaSeekForward, [this, go] { go(DBGrid1->currentIndex().row() + 1); });
    navButton("nbLast", QStyle::SP_MediaSkipForward, [this, go] { go(model_->rowCount() - 1); });
    // Refresh reloads the model, which runs its current query again with the same filter.
    navButton("nbRefresh", QStyle::SP_BrowserReload, [this] { model_->reload(); });
    nav->addStretch(1);
    auto* btnClose = new QPushButton(this);
    btnClose->setObjectName("btnClose");
    nav->addWidget(btnClose);
    // Close accepts the dialog, which ends in done like any other way of closing.
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(bar);
    layout->setContentsMargins(8, 4, 8, 8);
    layout->addWidget(DBGrid1, 1);
    layout->addWidget(navigator);
    resize(900, 520);

    logShowWords().apply(this, settings_.LanguageIndex);
    // Opening: every row, on the newest event in table order.
    const LogQuery q = logQuery();
    open(q.sql, q.params, true);
}

// Texts come in the language chosen in the settings.
std::string TLogDialog::msg(std::string_view key) const { return logShowWords().text(key, settings_.LanguageIndex); }

// Errors raised by handlers are shown to the user through runShowingErrors.
void TLogDialog::run(const std::function<void()>& handler) { runShowingErrors(handler); }

void TLogDialog::open(const std::string& sql, const Params& params, bool toLast)
{
    // Every call replaces the model's query and columns. The first column is read as date and
    // time.
    model_->setQuery(settings_.SharedDataPath, sql, params,
                     {GridColumn("DT", msg("@cDT"), 20).withKind(ColumnKind::DateTime),
                      GridColumn("USR", msg("@cUSR"), 20), GridColumn("EVT", msg("@cEVT"), 250)});
    // The first two columns are then sized in pixels, to twenty digits and twenty wide capitals.
    DBGrid1->setColumnWidth(0, DBGrid1->fontMetrics().horizontalAdvance(QString(20, QLatin1Char('0'))));
    DBGrid1->setColumnWidth(1, DBGrid1->fontMetrics().horizontalAdvance(QString(20, QLatin1Char('M'))));
    // An empty result leaves the grid with no current row. Otherwise the cursor goes to the last
    // row when toLast is set and to the first row when it is not.
    if (model_->rowCount() > 0) {
        const int row = toLast ? model_->rowCount() - 1 : 0;
        DBGrid1->setCurrentIndex(model_->index(row, 0));
        DBGrid1->scrollTo(model_->index(row, 0));
    }
}

// Accept, reject and closing the window all end here. closed_ makes sure the log entry is written
// and the model closed only once, even if done runs again.
void TLogDialog::done(int result)
{
    if (!closed_) {
        closed_ = true;
        session_.Writelog(msg("@cLogText"));
        model_->close();
    }
    QDialog::done(result);
}

void TLogDialog::mnuFilterClick()
{
    // The dialog is modal and loads its own values from the shared data folder.
    TfrmLogFilt filter(settings_.SharedDataPath, settings_.LanguageIndex, this);
    filter.exec();
    // Whichever way the dialog closes, its selection counts.
    applyFilter(filter);
}

void TLogDialog::applyFilter(const TfrmLogFilt& filter)
{
    // The filter's kind and its selected values, in list order, become the new query. The cursor
    // then starts at the first row instead of the last.
    const LogQuery q = logQuery(filter.kind(), filter.selected());
    open(q.sql, q.params, false);
}

void TLogDialog::mnuExportClick()
{
    // The save dialog starts in the site data folder with txt as the default extension, and it
    // yields nothing when cancelled.
    const std::optional<std::string> file =
        askSaveFile(this, QString::fromStdString(msg("@cSaveTitle")), QString::fromStdString(settings_.SiteDataPath),
                    QString::fromStdString(msg("@cSaveFilter")), "txt");
    if (file)
        exportTo(*file);
}

void TLogDialog::exportTo(const std::string& fileName)
{
    // Each row's text is taken as the grid displays it, and only the rows the current query loaded
    // are exported.
    std::vector<LogRow> rows;
    for (int r = 0; r < model_->rowCount(); ++r)
        rows.push_back({model_->displayText(r, 0), model_->displayText(r, 1), model_->displayText(r, 2)});
    const std::string text = logExportText(msg("@cDT"), msg("@cUSR"), msg("@cEVT"), rows);
    // A failed write throws FileError, which run shows. The log entry is written only after the
    // file has been written.
    if (const FsResult written = writeFileAtomic(fileName, text); !written)
        throw FileError(written.error);
    session_.Writelog(msg("@cLogPrint") + "->" + fileName);
}

// The print title is the current date and time followed by " Log".
void TLogDialog::mnuPrintClick() { transfer_.Nyomtato(*DBGrid1, DateTimeToStr(Clock::now()) + " Log"); }

}  // namespace klv
