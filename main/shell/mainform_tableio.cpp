// TMainForm: the table import and export, grid printing and bulk change that the editing
// windows share.
#include "main/shell/mainform.h"

#include "main/shell/busycursor.h"
#include "main/shell/gridprint.h"
#include "main/shell/tableexport.h"
#include "main/shell/tableimport.h"
#include "platform/fs/filecontent.h"
#include "platform/grid/storetablemodel.h"
#include "platform/notify/notifier.h"
#include "platform/store/database.h"

#include <QAbstractItemView>
#include <QFileDialog>
#include <QItemSelectionModel>
#include <QPrintDialog>
#include <QPrinter>

namespace klv {

namespace {

// Runs Qt's non-native file dialog in folder. Opening needs an existing file, while saving accepts
// any name and appends ".txt" to a name typed without a suffix. The object name tells the import
// and export dialogs apart. Returns the first selected path, or nullopt when the dialog is
// cancelled or nothing is selected.
std::optional<std::string> chooseFile(QWidget* parent, const QString& title, const std::string& folder, bool save,
                                      const QString& filter, const QString& fileName = {})
{
    QFileDialog dialog(parent, title, QString::fromStdString(folder), filter);
    dialog.setObjectName(save ? "ExportDialog" : "ImportDialog");
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setDefaultSuffix("txt");
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (!fileName.isEmpty())
        dialog.selectFile(fileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first().toStdString();
}

}  // namespace

bool TMainForm::Importdbf(const std::string& folder, const std::string& table, const ImportCheck& validate)
{
    return ImportdbfCapt(folder, table, "", validate);
}

bool TMainForm::ImportdbfCapt(const std::string& folder, const std::string& table, const std::string& caption,
                              const ImportCheck& validate)
{
    const std::string title = msg("@cImpDialCapt") + caption;
    // A ChooseFile hook replaces the dialog. Otherwise the dialog opens in the site folder,
    // whatever folder the table is in.
    const auto file = ChooseFile ? ChooseFile(title, false)
                                 : chooseFile(this, QString::fromStdString(title), SiteDataPath, false,
                                              QString::fromStdString(msg("@cImpFilter")));
    if (!file)
        return false;
    return Importds(folder, table, *file, validate);
}

bool TMainForm::Importds(const std::string& folder, const std::string& table, const std::string& fileName,
                         const ImportCheck& validate)
{
    // The separator is asked for first, with ";" offered. Cancelling, or an answer separatorOf
    // refuses, returns false without a message.
    const auto answer = askText(msg("@cImpFileFieldSeparator"), msg("@cFieldSeparator"), ";");
    if (!answer)
        return false;
    const auto separator = separatorOf(*answer);
    if (!separator)
        return false;
    const FileRead file = readFileBytes(fileName);
    if (!file.exists || !file.result.ok()) {
        // A missing file is reported by its name, and a read error by its error text.
        showError(file.result.ok() ? fileName : file.result.error);
        return false;
    }

    // The importer reports through these callbacks. A failed backup is only shown, while a refused
    // value asks the user and the callback returns true only for OK.
    ImportCallbacks callbacks;
    callbacks.backupFailed = [this](const std::string& error) { showError(msg("@cCopyError") + "\n" + error); };
    callbacks.valueRefused = [this](const std::string& field, const std::string& value) {
        const std::string text = msg("@cAdatImportHiba") + "\n" + msg("@cMezo") + field + "\n" + msg("@cErtek") + value;
        return notify(text, MsgType::Error, MsgButton::Ok | MsgButton::Cancel, MsgButton::Ok) == MsgButton::Ok;
    };
    callbacks.validate = validate;
    ImportResult result;
    {
        Database db(folder);
        BusyCursor cursor;
        result = importDelimitedText(db, table, file.bytes, *separator, callbacks);
    }
    // Every outcome but Done returns false; Stopped returns without a message.
    switch (result.outcome) {
    case ImportOutcome::NotCompatible:
        showError(msg("@cImpFileNotCompat"));
        return false;
    case ImportOutcome::Stopped:
        return false;
    case ImportOutcome::Refused:
        showError(result.refusal);
        return false;
    case ImportOutcome::Done:
        break;
    }
    // A finished import can still have dropped rows. E.g. 3 dropped rows give "3" followed by the
    // @cImpRowsDropped text and the drop error on the next line.
    if (result.dropped > 0)
        showWarning(std::to_string(result.dropped) + msg("@cImpRowsDropped") + "\n" + result.dropError);
    return true;
}

void TMainForm::Exportdbf(const ExportData& data, bool WithCalcFields) { ExportdbfCapt(data, WithCalcFields, ""); }

void TMainForm::ExportdbfCapt(const ExportData& data, bool WithCalcFields, const std::string& caption)
{
    const std::string title = msg("@cExpDialCapt") + caption;
    const auto file = ChooseFile ? ChooseFile(title, true)
                                 : chooseFile(this, QString::fromStdString(title), SiteDataPath, true,
                                              QString::fromStdString(msg("@cExpFilter")), "*.txt");
    if (file)
        Exportds(data, WithCalcFields, *file);
}

// The text is built under the busy cursor and then handed to writeFileAtomic. A write failure is
// shown, not thrown.
void TMainForm::Exportds(const ExportData& data, bool WithCalcFields, const std::string& fileName)
{
    std::string text;
    {
        BusyCursor cursor;
        text = exportText(data, WithCalcFields);
    }
    if (const FsResult written = writeFileAtomic(fileName, text); !written)
        showError(written.error);
}

// Prints the grid under title. Printing only the selection is offered when the grid has one. A
// PrintSetup hook replaces the print dialog, and cancelling either one prints nothing.
void TMainForm::Nyomtato(QAbstractItemView& grid, const std::string& title)
{
    QPrinter printer;
    printer.setDocName(QString::fromStdString(msg("@cPrinterTitle1")));
    const bool offered = gridHasSelection(grid);
    bool selectionOnly = false;
    if (PrintSetup) {
        if (!PrintSetup(printer, offered, selectionOnly))
            return;
    } else {
        QPrintDialog dialog(&printer, this);
        dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
        dialog.setOption(QAbstractPrintDialog::PrintSelection, offered);
        if (dialog.exec() != QDialog::Accepted)
            return;
        selectionOnly = dialog.printRange() == QAbstractPrintDialog::Selection;
    }
    // A hook can answer selection-only even when no selection was offered; that answer is dropped
    // here.
    selectionOnly = selectionOnly && offered;
    BusyCursor cursor;
    printGrid(printer, title, gridPrintData(grid, selectionOnly, PinMask), selectionOnly);
}

// Collects the key value of every selected row, then updates each row of the table whose key
// equals one of them. Rows that only share a key with a selected row change too. E.g. keys [7, 7,
// 9] run three updates, changing every row keyed 7 or 9.
void TMainForm::ChangeAll(QAbstractItemView& grid, const std::string& keyField, const std::string& fieldName,
                          const std::string& newValue)
{
    auto* model = qobject_cast<StoreTableModel*>(grid.model());
    // A model of another kind, a read-only model or a grid without a selection model leaves the
    // table unchanged, and no message is shown.
    if (!model || !model->canEdit() || !grid.selectionModel())
        return;
    BusyCursor cursor;
    std::vector<Value> keys;
    for (const QModelIndex& index : grid.selectionModel()->selectedRows())
        keys.push_back(model->value(index.row(), keyField));
    if (keys.empty())
        return;
    Database db(model->folder());
    // Both columns must exist. The names the database returns are the ones quoted into the
    // statement.
    const ColumnInfo* target = db.column(model->table(), fieldName);
    const ColumnInfo* key = db.column(model->table(), keyField);
    if (!target || !key)
        throw DbError("No field " + (target ? keyField : fieldName) + " in " + model->table());
    // newValue is converted once to the target column's declared kind and bound for every key.
    const Value value = textValue(newValue, columnKind(target->declaredType));
    // The current row is remembered by row id rather than row number, so the cursor can find the
    // same record after reload. A current column of -1 becomes 0.
    const int current = grid.currentIndex().row();
    const int64_t currentId = model->rowId(current);
    {
        // All the updates are committed together by one commit after the loop.
        Transaction tx(db);
        Statement update = db.prepare("UPDATE " + quoteIdent(model->table()) + " SET " + quoteIdent(target->name)
                                      + " = :v WHERE " + quoteIdent(key->name) + " = :k");
        for (const Value& k : keys) {
            update.bind("v", value).bind("k", k);
            update.run();
        }
        tx.commit();
    }
    model->reload();
    if (const int row = model->rowOfId(currentId); row >= 0)
        grid.setCurrentIndex(model->index(row, std::max(grid.currentIndex().column(), 0)));
}

}  // namespace klv
