// TfrmCsoportMain: text export and import of the units' table or of the groups.
#include "plugins/dept/ui/csoportmain.h"

#include "common/textreplace.h"
#include "platform/gui/busycursor.h"
#include "platform/gui/savefiledialog.h"
#include "platform/tableio/fieldwords.h"
#include "plugins/dept/core/textexchange.h"

#include "platform/fs/filecontent.h"
#include "platform/notify/notifier.h"
#include "platform/store/database.h"

#include <QApplication>
#include <QFileDialog>
#include <algorithm>

namespace klv::dept {

// The file comes from the ChooseFile hook when set, with save meaning export. Otherwise a save
// dialog is used for export and an open dialog for an existing file for import. With no file,
// nothing happens.
void TfrmCsoportMain::importOrExport(bool import)
{
    // The units' table of the shown kind when the list has the focus, the groups otherwise.
    const std::string table = listFocus_ ? kindInfo(s_.unitKind).table : "csoport.dbf";
    // The caption word follows the same choice as the table: the units' caption of the shown kind,
    // or the groups' word.
    const std::string kindWord = word(listFocus_ ? kindInfo(s_.unitKind).captionWord : "@cExpKtgh");
    const std::string title = word(import ? "@cImpDialCapt" : "@cExpDialCapt") + " - " + kindWord;
    std::optional<std::string> file;
    if (ChooseFile) {
        file = ChooseFile(title, !import);
    } else if (!import) {
        SaveRequest request;
        request.title = QString::fromStdString(title);
        request.folder = QString::fromStdString(s_.siteDataPath);
        // The export filter word holds several filters separated by ";;".
        request.filters = QString::fromStdString(word("@cExpFilter")).split(";;");
        request.fallbackEnding = "txt";
        request.objectName = "ExportDialog";
        if (const std::optional<SaveChoice> chosen = askSaveChoice(this, request))
            file = chosen->file;
    } else {
        QFileDialog dialog(this, QString::fromStdString(title), QString::fromStdString(s_.siteDataPath),
                           QString::fromStdString(word("@cImpFilter")));
        dialog.setObjectName("ImportDialog");
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setDefaultSuffix("txt");
        // A file is taken only when the dialog is accepted and returned a path.
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            file = dialog.selectedFiles().first().toStdString();
    }
    if (!file)
        return;

    if (!import) {
        BusyCursor busy;
        try {
            Database site(s_.siteDataPath);
            // The whole table text is written in one atomic write. A failure is only reported; the
            // tree and list are left as they are.
            if (const FsResult written = writeFileAtomic(*file, exportTableText(site, table)); !written)
                showError(written.error);
        } catch (const std::exception& e) {
            showError(e.what());
        }
        return;
    }

    // Cancelling the question keeps the usual separator.
    const std::string answer = askText(word("@cImpFileFieldSeparator"), word("@cFieldSeparator"), ";").value_or(";");
    // An answer that separatorOf cannot turn into a character falls back to ';' as well.
    const char separator = separatorOf(answer).value_or(';');
    const FileRead read = readFileBytes(*file);
    if (!read.exists || !read.result.ok()) {
        // A missing file is reported by its path, and a failed read by the read error.
        showError(read.result.ok() ? *file : read.result.error);
        return;
    }
    ImportCallbacks callbacks;
    callbacks.backupFailed = [this](const std::string& error) { showError(word("@cCopyError") + "\n" + error); };
    callbacks.removedWithoutCopy = word("@cImpNoCopy");
    // The lines left out for a value their field does not take, each with its reason.
    std::vector<RefusedRow> skipped;
    // The wait cursor is lifted while the user is asked. Ok records the line with its reason, with
    // \r turned into spaces, and returns true to go on. Cancel returns false. A positive width
    // adds the too-long note with the width in place of %1.
    callbacks.valueRefused = [this, &skipped, &table](const ValueRefusal& r) {
        QApplication::restoreOverrideCursor();
        std::string why = word("@cMezo") + fieldWords(table, r.field, s_.languageIndex) + "\r" + word("@cErtek")
            + valueWords(r.value);
        if (r.width > 0)
            why += "\r" + ReplaceAllStr(word("@cTooLong"), "%1", std::to_string(r.width));
        const std::string text = word("@cAdatImportHiba") + "\r" + word("@cSor") + std::to_string(r.line) + "\r" + why
            + "\r" + word("@cImpValueRefused");
        const bool goOn =
            notify(text, MsgType::Error, MsgButton::Ok | MsgButton::Cancel, MsgButton::Ok) == MsgButton::Ok;
        if (goOn)
            skipped.push_back({r.line, ReplaceAllStr(why, "\r", " ")});
        QApplication::setOverrideCursor(Qt::WaitCursor);
        return goOn;
    };
    // A row the table refuses is left out only where the user says so; else nothing is imported.
    callbacks.rowRefused = [this](const RefusedRow& r) {
        QApplication::restoreOverrideCursor();
        const std::string text = word("@cAdatImportHiba") + "\r" + word("@cSor") + std::to_string(r.line) + " - "
            + r.reason + "\r" + word("@cImpRowRefused");
        const bool goOn =
            notify(text, MsgType::Error, MsgButton::Ok | MsgButton::Cancel, MsgButton::Ok) == MsgButton::Ok;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        return goOn;
    };
    ImportResult result;
    try {
        BusyCursor busy;
        Database site(s_.siteDataPath);
        // The importer gets this window's word lookup, so its texts use the same language.
        result = importTableText(site, table, read.bytes, separator, callbacks,
                                 [this](std::string_view key) { return word(key); });
    } catch (const std::exception& e) {
        showError(e.what());
        return;
    }
    // Only a Done import goes on to the report below. Stopped ends silently. Refused shows the
    // reason, plus the line when it is above 0. Changed names the table and rebuilds the tree.
    switch (result.outcome) {
    case ImportOutcome::NotCompatible:
        showError(word("@cImpFileNotCompat"));
        return;
    case ImportOutcome::Stopped:
        return;
    case ImportOutcome::Refused:
        showError(result.refusal
                  + (result.refusedLine > 0 ? "\r" + word("@cSor") + std::to_string(result.refusedLine) : ""));
        return;
    case ImportOutcome::Changed:
        showError(ReplaceAllStr(word("@cImpChanged"), "%1", table));
        listStale_ = true;
        RefreshTree(true);
        return;
    case ImportOutcome::Done:
        break;
    }
    // The per-line report is used only for extension or PIN units with the list focused. Trunks
    // and groups get one warning, built from the left-out counts and the removed and kept-backup
    // lines joined by \r, and shown only when it is not empty.
    if (listFocus_ && s_.unitKind != UnitKind::Trunks) {
        showUnitsImported(result, skipped);
    } else {
        std::string text = rowsLeftOutText(result, word("@cImpRowsSkipped"), word("@cImpRowsDropped"));
        for (const std::string& line : {removedText(result), keptBackupText(result)})
            if (!line.empty())
                text += (text.empty() ? "" : "\r") + line;
        if (!text.empty())
            showWarning(text);
    }
    // Marking the list stale makes the rebuilt tree's selection refill the list.
    listStale_ = true;
    RefreshTree(true);
}

void TfrmCsoportMain::showUnitsImported(const ImportResult& result, std::vector<RefusedRow> refused)
{
    // Lines the user let pass are merged with the rows the import reported refused. A stable sort
    // by line number keeps the user's entries first when both name the same line.
    refused.insert(refused.end(), result.refusedRows.begin(), result.refusedRows.end());
    std::stable_sort(refused.begin(), refused.end(),
                     [](const RefusedRow& a, const RefusedRow& b) { return a.line < b.line; });
    std::string text =
        ReplaceAllStr(ReplaceAllStr(ReplaceAllStr(word("@cImpUnitsCount"), "%1", std::to_string(result.rows)), "%2",
                                    std::to_string(result.already)),
                      "%3", std::to_string(refused.size()));
    for (const RefusedRow& r : refused)
        text += "\r" + word("@cSor") + std::to_string(r.line) + " - " + r.reason;
    for (const std::string& line : {removedText(result), keptBackupText(result)})
        if (!line.empty())
            text += "\r" + line;
    // A plain message appears only when nothing was refused and no row was removed; anything else
    // is a warning.
    if (refused.empty() && result.removed == 0)
        showMessage(text);
    else
        showWarning(text);
}

std::string TfrmCsoportMain::removedText(const ImportResult& result) const
{
    if (result.removed == 0)
        return {};
    // The wording changes when rows were also skipped, dropped or refused. %2 becomes the backup
    // path, or "-" when there is none.
    const bool refusedToo = result.skipped > 0 || result.dropped > 0 || !result.refusedRows.empty();
    return ReplaceAllStr(
        ReplaceAllStr(word(refusedToo ? "@cImpRowsGone" : "@cImpRowsRemoved"), "%1", std::to_string(result.removed)),
        "%2", result.backup.empty() ? "-" : result.backup);
}

std::string TfrmCsoportMain::keptBackupText(const ImportResult& result) const
{
    if (result.keptBackup.empty())
        return {};
    // %1 is the kept copy's table name, derived by backupTableName, and %2 is its full path.
    return ReplaceAllStr(ReplaceAllStr(word("@cImpBackupKept"), "%1", backupTableName(result.keptBackup)), "%2",
                         result.keptBackup);
}

// Both menu items share one routine; only the direction differs.
void TfrmCsoportMain::mnuImpClick() { importOrExport(true); }

void TfrmCsoportMain::mnuExpClick() { importOrExport(false); }

}  // namespace klv::dept
