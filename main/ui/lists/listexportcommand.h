#pragma once
// The viewer's export command: the export dialog, the question for lists too long for the
// spreadsheet formats, the temporary export table and the call into the export library.

#include <functional>
#include <optional>
#include <string>

namespace klv {

struct MainSettings;
class TReporter2;

struct ExportChoice {
    int filterIndex = 1;  // 1 xls, 2 csv, 3 txt, 4 html, 5 xml
    std::string fileName;
};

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
