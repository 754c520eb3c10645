/*
 * Imports, exports, prints and bulk-changes tables shown in grids, with every message taken in the
 * user's language from a word table. Import asks for a file and a field separator, reads the file
 * and hands its bytes to importDelimitedText, whose callbacks turn each refused value or row into
 * an OK/Cancel question. The outcome then becomes an error message, or a warning that sums up the
 * skipped, dropped and removed rows. Export writes the text of exportText in one atomic write,
 * printing passes the grid's data to printGrid after the printer setup, and ChangeAll applies
 * changeAll to the keys of the selected rows and reloads the model. The ChooseFile and PrintSetup
 * hooks, when set, take the place of the file and print dialogs.
 */
#include "main/ui/tables/tabletransfer.h"

#include "common/textreplace.h"
#include "main/core/settings/mainsettings.h"
#include "main/core/tables/bulkchange.h"
#include "main/ui/tables/gridprint.h"
#include "platform/fs/filecontent.h"
#include "platform/grid/storetablemodel.h"
#include "platform/gui/busycursor.h"
#include "platform/gui/savefiledialog.h"
#include "platform/notify/notifier.h"
#include "platform/rules/refusalwords.h"
#include "platform/store/database.h"
#include "platform/tableio/fieldwords.h"
#include "platform/tableio/tableexport.h"
#include "platform/words/wordtable.h"

#include <QAbstractItemView>
#include <QFileDialog>
#include <QItemSelectionModel>
#include <QPrintDialog>
#include <QPrinter>

namespace klv {

namespace {

// Each entry holds a key and its texts per language, and msg picks one by settings_.LanguageIndex.
// Callers fill %1 and %2 with ReplaceAllStr.
const WordTable& transferWords()
{
    // Being a function-local static, the table is built once, on first use.
    static const WordTable table{
        {"@cImpDialCapt", "Importálás szövegfájlból", "Import from text file", ""},
        {"@cExpDialCapt", "Exportálás szövegfájlba", "Export to text file", ""},
        {"@cImpFileFieldSeparator", "Import fájl mező elválasztó karakter", "Field separator in Import file", ""},
        {"@cFieldSeparator", "Mező elválasztó (Tabulátorhoz írja be\nhogy \"tab\" aposztrof nélkül):",
         "Field separator (Write /tab/ for using Tabulator\nwithout thy sleshes):", ""},
        {"@cImpFileNotCompat", "Import fájl nem kompatibilis !", "Import file not compatible !", ""},
        {"@cCopyError", "Másolási hiba !", "Copy error !", ""},
        {"@cImpNoCopy",
         "Az importálás %1 sort törölne a táblából, de a tábláról nem készült másolat: a tábla "
         "változatlan maradt.",
         "The import would remove %1 rows of the table, but no copy of the table could be made: the table is "
         "unchanged.",
         ""},
        {"@cAdatImportHiba", "Adat importálási hiba:", "Error while importing data:", ""},
        {"@cMezo", "Mező: ", "Field: ", ""},
        {"@cErtek", "Érték: ", "Value: ", ""},
        {"@cSor", "Sor: ", "Line: ", ""},
        {"@cTooLong", "Hosszabb, mint a mező szélessége (%1 karakter)", "Longer than the field's width (%1 characters)",
         ""},
        {"@cPrinterTitle1", "Kalvora nyomtatás", "Kalvora printing", ""},
        {"@cImpFilter", "Szöveg fájl (*.csv *.txt);;Minden fájl (*)", "Text file (*.csv *.txt);;All files (*)", ""},
        {"@cExpFilter", "Szöveg fájl (*.txt);;Minden fájl (*)", "Text file (*.txt);;All files (*)", ""},
        {"@cImpRowsDropped",
         " sort nem fogadott el a tábla. Az első hiba:", " rows were refused by the table. The first error:", ""},
        {"@cImpRowsSkipped", " sor kimaradt, mert egy értékét nem fogadta el a mezője.",
         " rows were left out because a field refused a value of theirs.", ""},
        {"@cImpRowsRemoved", "%1 korábbi sor nincs a fájlban, ezek törlődtek a táblából; a tábla korábbi sorai: %2",
         "%1 earlier rows are not in the file and were removed from the table; its earlier rows: %2", ""},
        {"@cImpBackupKept", "Az előző import előtti sorok (%1) megmaradtak, új nevük: %2",
         "The rows from before the previous import (%1) were kept under the name %2", ""},
        {"@cImpValueRefused",
         "A mező nem fogadja el ezt az értéket. OK: a sor kimarad, az import folytatódik; Mégsem: az import leáll, "
         "a tábla a régi marad.",
         "The field does not take this value. OK: the row is left out and the import goes on; Cancel: the import "
         "stops and the table stays as it was.",
         ""},
        {"@cImpChanged",
         "Amíg a kérdések vártak, egy másik program megváltoztatta a táblát (%1). Az importálás nem írt semmit: a "
         "tábla úgy maradt, ahogy a másik program hagyta. Indítsa újra az importálást.",
         "Another program changed the table (%1) while the questions waited. The import wrote nothing: the table "
         "is as the other program left it. Start the import again.",
         ""},
        {"@cImpRowsGone",
         "%1 korábbi sor nem maradt a táblában: nincs a fájlban, vagy a fájlbeli sorát a tábla nem fogadta el; a "
         "tábla korábbi sorai: %2",
         "%1 earlier rows are no longer in the table: the file does not hold them, or the table refused their "
         "line of the file; its earlier rows: %2",
         ""},
        {"@cImpRowRefused",
         "A tábla nem fogadja el ezt a sort. OK: a sor kimarad, az import folytatódik; Mégsem: az import leáll, a "
         "tábla a régi marad.",
         "The table does not take this row. OK: the row is left out and the import goes on; Cancel: the import "
         "stops and the table stays as it was.",
         ""},
    };
    return table;
}

}  // namespace

TableTransfer::TableTransfer(const MainSettings& settings, QWidget* dialogParent)
    : settings_(settings), dialogParent_(dialogParent)
{
}

std::string TableTransfer::msg(std::string_view key) const
{
    return transferWords().text(key, settings_.LanguageIndex);
}

std::optional<std::string> TableTransfer::chooseFile(const std::string& title, bool save, const QString& filter,
                                                     const QString& fileName)
{
    // When the hook is set it alone decides, and filter and fileName are not used.
    if (ChooseFile)
        return ChooseFile(title, save);
    if (save) {
        SaveRequest request;
        request.title = QString::fromStdString(title);
        request.folder = QString::fromStdString(settings_.SiteDataPath);
        // The filter string is split at ";;", the same separator QFileDialog reads in the open
        // branch below, so both branches take the same @c…Filter text.
        request.filters = filter.split(";;");
        request.fallbackEnding = "txt";
        request.proposedName = fileName;
        request.objectName = "ExportDialog";
        const std::optional<SaveChoice> chosen = askSaveChoice(dialogParent_, request);
        if (!chosen)
            return std::nullopt;
        return chosen->file;
    }
    QFileDialog dialog(dialogParent_, QString::fromStdString(title), QString::fromStdString(settings_.SiteDataPath),
                       filter);
    dialog.setObjectName("ImportDialog");
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setDefaultSuffix("txt");
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (!fileName.isEmpty())
        dialog.selectFile(fileName);
    // A dialog that is accepted with no file selected counts as cancelled.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first().toStdString();
}

bool TableTransfer::Importdbf(AnyRight right, const std::string& folder, const std::string& table,
                              const ImportCheck& validate, const RowCheck& checkRow)
{
    // With an empty caption the dialog title is the plain import caption.
    return ImportdbfCapt(right, folder, table, "", validate, checkRow);
}

bool TableTransfer::ImportdbfCapt(AnyRight right, const std::string& folder, const std::string& table,
                                  const std::string& caption, const ImportCheck& validate, const RowCheck& checkRow)
{
    const std::string title = msg("@cImpDialCapt") + caption;
    const auto file = chooseFile(title, false, QString::fromStdString(msg("@cImpFilter")));
    if (!file)
        return false;
    return Importds(right, folder, table, *file, validate, checkRow);
}

bool TableTransfer::Importds(AnyRight, const std::string& folder, const std::string& table, const std::string& fileName,
                             const ImportCheck& validate, const RowCheck& checkRow)
{
    // ";" is proposed. Cancelling the prompt, or an answer that separatorOf refuses, ends the
    // import silently with false.
    const auto answer = askText(msg("@cImpFileFieldSeparator"), msg("@cFieldSeparator"), ";");
    if (!answer)
        return false;
    const auto separator = separatorOf(*answer);
    if (!separator)
        return false;
    const FileRead file = readFileBytes(fileName);
    // A missing file is reported by its name and a failed read by its error text. In both cases
    // nothing is imported.
    if (!file.exists || !file.result.ok()) {
        showError(file.result.ok() ? fileName : file.result.error);
        return false;
    }

    ImportCallbacks callbacks;
    callbacks.backupFailed = [this](const std::string& error) { showError(msg("@cCopyError") + "\n" + error); };
    callbacks.removedWithoutCopy = msg("@cImpNoCopy");
    // The captured reference to table stays valid because importDelimitedText calls this only
    // during this function. OK (true) leaves the row out and continues, and Cancel stops the
    // import. The width line is added only for a positive width: 20 gives "Longer than the field's
    // width (20 characters)".
    callbacks.valueRefused = [this, &table](const ValueRefusal& r) {
        std::string text = msg("@cAdatImportHiba") + "\n" + msg("@cSor") + std::to_string(r.line) + "\n" + msg("@cMezo")
            + fieldWords(table, r.field, settings_.LanguageIndex) + "\n" + msg("@cErtek") + valueWords(r.value);
        if (r.width > 0)
            text += "\n" + ReplaceAllStr(msg("@cTooLong"), "%1", std::to_string(r.width));
        text += "\n" + msg("@cImpValueRefused");
        return notify(text, MsgType::Error, MsgButton::Ok | MsgButton::Cancel, MsgButton::Ok) == MsgButton::Ok;
    };
    // A row the table refuses is left out only where the user says so; else nothing is imported.
    callbacks.rowRefused = [this](const RefusedRow& r) {
        const std::string text = msg("@cAdatImportHiba") + "\n" + msg("@cSor") + std::to_string(r.line) + "\n"
            + r.reason + "\n" + msg("@cImpRowRefused");
        return notify(text, MsgType::Error, MsgButton::Ok | MsgButton::Cancel, MsgButton::Ok) == MsgButton::Ok;
    };
    callbacks.validate = validate;
    callbacks.refuseImport = checkRow;
    // The word table with the refusal words is built once, on the first call, and later calls
    // reuse it.
    callbacks.ruleWords = [this](std::string_view key) {
        static const WordTable rules = withRefusalWords();
        return rules.textOrKey(key, settings_.LanguageIndex);
    };
    ImportResult result;
    {
        Database db(folder);
        BusyCursor cursor;
        result = importDelimitedText(db, table, file.bytes, *separator, callbacks);
    }
    // Every outcome except Done returns false. Stopped shows no message, and the others each show
    // their own error.
    switch (result.outcome) {
    case ImportOutcome::NotCompatible:
        showError(msg("@cImpFileNotCompat"));
        return false;
    case ImportOutcome::Stopped:
        return false;
    case ImportOutcome::Refused:
        // The line number is appended only when it is positive.
        showError(result.refusal
                  + (result.refusedLine > 0 ? "\n" + msg("@cSor") + std::to_string(result.refusedLine) : ""));
        return false;
    case ImportOutcome::Changed:
        showError(ReplaceAllStr(msg("@cImpChanged"), "%1", table));
        return false;
    case ImportOutcome::Done:
        break;
    }
    // told starts with the text about skipped and dropped rows, and tell adds each further line
    // after a newline.
    std::string told = rowsLeftOutText(result, msg("@cImpRowsSkipped"), msg("@cImpRowsDropped"));
    const auto tell = [&told](const std::string& line) { told += (told.empty() ? "" : "\n") + line; };
    // When rows were also skipped or dropped, the @cImpRowsGone text is used, because the rows
    // that are gone may then come from refused lines of the file. Example: 3 removed rows and an
    // empty backup name give "3 earlier rows … its earlier rows: -".
    if (result.removed > 0)
        tell(
            ReplaceAllStr(ReplaceAllStr(msg(result.skipped + result.dropped > 0 ? "@cImpRowsGone" : "@cImpRowsRemoved"),
                                        "%1", std::to_string(result.removed)),
                          "%2", result.backup.empty() ? "-" : result.backup));
    if (!result.keptBackup.empty())
        tell(ReplaceAllStr(ReplaceAllStr(msg("@cImpBackupKept"), "%1", backupTableName(result.keptBackup)), "%2",
                           result.keptBackup));
    // All notes go into one warning, and the import still counts as done.
    if (!told.empty())
        showWarning(told);
    return true;
}

void TableTransfer::Exportdbf(const ExportData& data, bool WithCalcFields) { ExportdbfCapt(data, WithCalcFields, ""); }

void TableTransfer::ExportdbfCapt(const ExportData& data, bool WithCalcFields, const std::string& caption)
{
    const std::string title = msg("@cExpDialCapt") + caption;
    // "*.txt" is proposed as the file name, so the dialog opens with the text-file pattern typed
    // in.
    const auto file = chooseFile(title, true, QString::fromStdString(msg("@cExpFilter")), "*.txt");
    if (file)
        Exportds(data, WithCalcFields, *file);
}

void TableTransfer::Exportds(const ExportData& data, bool WithCalcFields, const std::string& fileName)
{
    std::string text;
    {
        // Only building the text runs under the busy cursor. The write follows with the normal
        // cursor, and a failed write shows its error.
        BusyCursor cursor;
        text = exportText(data, WithCalcFields);
    }
    if (const FsResult written = writeFileAtomic(fileName, text); !written)
        showError(written.error);
}

void TableTransfer::Nyomtato(QAbstractItemView& grid, const std::string& title)
{
    QPrinter printer;
    printer.setDocName(QString::fromStdString(msg("@cPrinterTitle1")));
    // Printing only the selection is offered just when the grid has selected rows.
    const bool offered = gridHasSelection(grid);
    bool selectionOnly = false;
    if (PrintSetup) {
        if (!PrintSetup(printer, offered, selectionOnly))
            return;
    } else {
        QPrintDialog dialog(&printer, dialogParent_);
        dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
        dialog.setOption(QAbstractPrintDialog::PrintSelection, offered);
        if (dialog.exec() != QDialog::Accepted)
            return;
        selectionOnly = dialog.printRange() == QAbstractPrintDialog::Selection;
    }
    // A hook or dialog that asks for the selection while none is offered prints all rows.
    selectionOnly = selectionOnly && offered;
    BusyCursor cursor;
    // selectionOnly also serves as emptyLineAfterBreak, so only a printed selection gets an empty
    // line after the repeated header. The PinMask setting decides whether PIN cells are masked.
    printGrid(printer, title, gridPrintData(grid, selectionOnly, settings_.PinMask), selectionOnly);
}

void TableTransfer::ChangeAll(AnyRight right, QAbstractItemView& grid, const std::string& keyField,
                              const std::string& fieldName, const std::string& newValue)
{
    auto* model = qobject_cast<StoreTableModel*>(grid.model());
    // A model that is not a StoreTableModel, a table that cannot be edited or a view without a
    // selection model ends the change silently.
    if (!model || !model->canEdit() || !grid.selectionModel())
        return;
    BusyCursor cursor;
    std::vector<Value> keys;
    // The key of each selected row is read from keyField, and changeAll sets fieldName to newValue
    // in the rows that have these keys.
    for (const QModelIndex& index : grid.selectionModel()->selectedRows())
        keys.push_back(model->value(index.row(), keyField));
    if (keys.empty())
        return;
    changeAll(right, model->folder(), model->table(), keyField, fieldName, newValue, keys);
    // The current row's id is taken before the reload, which can reorder the rows. Afterwards the
    // row with that id becomes current again in the same column (0 when there is none). If the id
    // is gone, the current index stays where the reload left it.
    const int current = grid.currentIndex().row();
    const int64_t currentId = model->rowId(current);
    model->reload();
    if (const int row = model->rowOfId(currentId); row >= 0)
        grid.setCurrentIndex(model->index(row, std::max(grid.currentIndex().column(), 0)));
}

}  // namespace klv
