#pragma once
// The list windows' export: the question for lists too long for the spreadsheet formats, the
// temporary export table and the call into the export library; and the viewer's export command
// around it.

#include "main/ui/lists/listfiledialogs.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace klv {

struct MainSettings;
class ListTableModel;
class PluginLibrary;
class TReporter2;

// What a window hands over besides the rows of its model.
struct ExportedList {
    std::vector<std::string> fields;  // shown, in display order
    bool info = false;                // AREA shown as the called party
    std::string header;
    bool netTotal = true;  // false: no net total is passed (incoming calls)
    bool pinNames = false, extNames = false, pinCodes = false;
};

// Exports the rows in view of the model into the chosen file through the library: asks first
// when the list is too long for the format (false: the user declined), fills the temporary
// table, calls the entry and drops the table again. Throws DbError.
bool exportListRows(const MainSettings& settings, const PluginLibrary& library, ListTableModel& model,
                    const ExportChoice& choice, const ExportedList& list);

class ListExportCommand {
public:
    explicit ListExportCommand(const MainSettings& settings) : settings_(settings) {}

    void run(TReporter2& viewer);

    // The export dialog (proposed name without extension); nullopt when cancelled. Tests answer
    // here; by default a save dialog.
    std::function<std::optional<ExportChoice>(TReporter2& viewer, const std::string& proposed)> chooseFile;
    // The library's name or path; the program folder's klvexport by default.
    std::string library = "klvexport";

private:
    const MainSettings& settings_;
};

}  // namespace klv
