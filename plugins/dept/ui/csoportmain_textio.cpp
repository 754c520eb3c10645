// TfrmCsoportMain: text export and import of the units' table or of the groups.
#include "plugins/dept/ui/csoportmain.h"

#include "common/textreplace.h"
#include "platform/gui/busycursor.h"
#include "platform/gui/savefiledialog.h"
#include "plugins/dept/core/textexchange.h"

#include "platform/fs/filecontent.h"
#include "platform/notify/notifier.h"
#include "platform/store/database.h"

#include <QApplication>
#include <QFileDialog>

namespace klv::dept {

void TfrmCsoportMain::importOrExport(bool import)
{
    // The units' table of the shown kind when the list has the focus, the groups otherwise.
    const std::string table = listFocus_ ? kindInfo(s_.unitKind).table : "csoport.dbf";
    const std::string kindWord = word(listFocus_ ? kindInfo(s_.unitKind).captionWord : "@cExpKtgh");
    const std::string title = word(import ? "@cImpDialCapt" : "@cExpDialCapt") + " - " + kindWord;
    std::optional<std::string> file;
    if (ChooseFile) {
        file = ChooseFile(title, !import);
    } else if (!import) {
        SaveRequest request;
        request.title = QString::fromStdString(title);
        request.folder = QString::fromStdString(s_.siteDataPath);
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
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            file = dialog.selectedFiles().first().toStdString();
    }
    if (!file)
        return;

    if (!import) {
        BusyCursor busy;
        try {
            Database site(s_.siteDataPath);
            if (const FsResult written = writeFileAtomic(*file, exportTableText(site, table)); !written)
                showError(written.error);
        } catch (const std::exception& e) {
            showError(e.what());
        }
        return;
    }

    // Cancelling the question keeps the usual separator.
    const std::string answer = askText(word("@cImpFileFieldSeparator"), word("@cFieldSeparator"), ";").value_or(";");
    const char separator = separatorOf(answer).value_or(';');
    const FileRead read = readFileBytes(*file);
    if (!read.exists || !read.result.ok()) {
        showError(read.result.ok() ? *file : read.result.error);
        return;
    }
    ImportCallbacks callbacks;
    callbacks.backupFailed = [this](const std::string& error) { showError(word("@cCopyError") + "\n" + error); };
    callbacks.valueRefused = [this](const ValueRefusal& r) {
        QApplication::restoreOverrideCursor();
        std::string text = word("@cAdatImportHiba") + "\r" + word("@cSor") + std::to_string(r.line) + "\r"
            + word("@cMezo") + r.field + "\r" + word("@cErtek") + r.value;
        if (r.width > 0)
            text += "\r" + ReplaceAllStr(word("@cTooLong"), "%1", std::to_string(r.width));
        const bool goOn =
            notify(text, MsgType::Error, MsgButton::Ok | MsgButton::Cancel, MsgButton::Ok) == MsgButton::Ok;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        return goOn;
    };
    ImportResult result;
    try {
        BusyCursor busy;
        Database site(s_.siteDataPath);
        result = importTableText(site, table, read.bytes, separator, callbacks,
                                 [this](std::string_view key) { return word(key); });
    } catch (const std::exception& e) {
        showError(e.what());
        return;
    }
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
    case ImportOutcome::Done:
        break;
    }
    if (const std::string leftOut = rowsLeftOutText(result, word("@cImpRowsSkipped"), word("@cImpRowsDropped"));
        !leftOut.empty())
        showWarning(leftOut);
    listStale_ = true;
    RefreshTree(true);
}

void TfrmCsoportMain::mnuImpClick() { importOrExport(true); }

void TfrmCsoportMain::mnuExpClick() { importOrExport(false); }

}  // namespace klv::dept
