#pragma once
// What a list export is asked to do: which table to write into which file, with which column
// headings and display switches. The batch program and the desktop program's export library
// fill it alike; the desktop adds its own switch and total lines.

#include "platform/words/wordtable.h"

#include <array>
#include <optional>
#include <string>

namespace klv::exporter {

// The column choice of a list job: call column k (in the order of kCallColumns) is shown when
// visible[k] is set and is moved to position[k].
struct JobView {
    std::array<bool, 17> visible{};
    std::array<int, 17> position{};
};

// What only the desktop program asks for: its third display switch, the marks of the call
// type and the lines of totals under the list.
struct DesktopCall {
    bool pinCodes = false;  // show PIN codes (in brackets, the name after them)
};

struct ExportRequest {
    const WordTable* words = nullptr;  // headings "@c" + field name, marks and total lines
    int language = 0;                  // the words' column to use
    std::string folder;                // the folder that holds the table and the name tables
    std::string table;                 // "KlvLst_20240305_ID7.dbf", "batgongy.dbf", "_ExpTmp.dbf"
    std::string target;                // the file to write
    std::string header;                // the title text of txt, html and xml (lines end in CR LF)
    double netTotal = 0;
    int vatPercent = 0;
    bool pinNames = false;        // a PIN's name in place of its code
    bool extNames = false;        // "[extension] name" in place of the extension
    std::optional<JobView> view;  // a batch job's column choice; without it every column shows
    std::optional<DesktopCall> desktop;
};

}  // namespace klv::exporter
