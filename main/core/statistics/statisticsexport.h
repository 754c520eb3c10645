#pragma once
// The data export of the statistics window: the busy table, the busy counts or the traffic
// values as comma-separated text, tab-separated text or an HTML table. Lines end in CR LF.

#include "main/core/statistics/busytable.h"
#include "main/core/statistics/trafficstatistics.h"

#include <string>
#include <vector>

namespace klv::statistics {

enum class ExportFormat { Csv, Txt, Html };

// By the file's extension: ".csv", ".html", anything else tab-separated text.
ExportFormat exportFormatOf(const std::string& path);

// The word of the first column: "Honap", "Nap" or "Ora".
std::string timeUnitWord(TimeUnit unit);

// The files appear whole or not at all; a failure throws std::runtime_error with the reason.
void exportBusyGrid(const std::string& path, const BusyTable& table, TimeUnit unit);
void exportBusyCounts(const std::string& path, const BusyTable& table);
void exportTrafficValues(const std::string& path, const std::vector<SlotValues>& rows,
                         const std::vector<std::string>& units, TimeUnit unit);

}  // namespace klv::statistics
