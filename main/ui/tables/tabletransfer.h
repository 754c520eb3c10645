// The table import and export, grid printing and bulk change that the editing windows share (the
// main window's Importdbf, Exportdbf, Nyomtato and ChangeAll of old). A window receives the
// program's one TableTransfer; a test answers its file and print dialogs through the hooks.
#pragma once

#include "platform/rights/rightproof.h"
#include "platform/tableio/tableimport.h"

#include <QString>

#include <functional>
#include <optional>
#include <string>

class QAbstractItemView;
class QPrinter;
class QWidget;

namespace klv {

class Database;
struct ExportData;
struct MainSettings;

class TableTransfer {
public:
    // The dialogs start in the settings' current site folder and open over dialogParent.
    TableTransfer(const MainSettings& settings, QWidget* dialogParent);

    // Checks the rows a file gives before they are kept: a text refuses the import with that
    // reason (ImportCallbacks::validate).
    using ImportCheck = std::function<std::string(Database& db)>;
    // Checks each row the file gives before it is stored: a text refuses the import with that
    // reason, told with the row's line (ImportCallbacks::refuseImport).
    using RowCheck = std::function<std::string(const ImportRow& row)>;
    // The import of a file the user chooses into table (folder's database), with the proof of
    // the entry that guards the table; true when it finished without being stopped. The caption
    // follows the dialog's title.
    bool Importdbf(AnyRight, const std::string& folder, const std::string& table, const ImportCheck& validate = {},
                   const RowCheck& checkRow = {});
    bool ImportdbfCapt(AnyRight, const std::string& folder, const std::string& table, const std::string& caption,
                       const ImportCheck& validate = {}, const RowCheck& checkRow = {});
    // The import of a chosen file: asks for the field separator, then replaces the table's rows.
    bool Importds(AnyRight, const std::string& folder, const std::string& table, const std::string& fileName,
                  const ImportCheck& validate = {}, const RowCheck& checkRow = {});
    // The export of the data to a ";"-separated file the user chooses (or to fileName).
    void Exportdbf(const ExportData& data, bool WithCalcFields);
    void ExportdbfCapt(const ExportData& data, bool WithCalcFields, const std::string& caption);
    void Exportds(const ExportData& data, bool WithCalcFields, const std::string& fileName);
    // Prints the grid's rows (or its selection, when the print dialog asks for it).
    void Nyomtato(QAbstractItemView& grid, const std::string& title);
    // Sets fieldName to newValue in the rows of the grid's table whose keyField equals that of a
    // selected row; the grid's model must be a table's StoreTableModel.
    void ChangeAll(AnyRight, QAbstractItemView& grid, const std::string& keyField, const std::string& fieldName,
                   const std::string& newValue);

    // The print dialog: sets up the printer and tells whether only the selection is printed;
    // false when cancelled. Tests put a PDF printer set-up here.
    std::function<bool(QPrinter& printer, bool selectionOffered, bool& selectionOnly)> PrintSetup;
    // The file dialogs of the import and export: the chosen file, nullopt when cancelled. Tests
    // answer here.
    std::function<std::optional<std::string>(const std::string& title, bool save)> ChooseFile;

private:
    std::string msg(std::string_view key) const;
    std::optional<std::string> chooseFile(const std::string& title, bool save, const QString& filter,
                                          const QString& fileName = {});

    const MainSettings& settings_;
    QWidget* dialogParent_;
};

}  // namespace klv
