#pragma once
// The timed import (Felfuz): when due, every site of sys.dbf in table order gets its raw call
// file taken over from the collector and imported and priced by the pricing library. A tele.wrk
// of an earlier hand-over is imported first (it is read on in place while its collector may
// write it); once that import has kept it as tele.bak, tele.dat is taken over in the same cycle.

#include "batch/core/batchoptions.h"
#include "batch/core/batchview.h"
#include "batch/core/batlog.h"
#include "batch/core/importschedule.h"

#include <functional>
#include <string>

namespace klv::batch {

inline constexpr const char* kSmdrType = "AVAYA IP (smdr)";

// Imports and prices one site (the pricing library's TextImp without its window, with
// ShowImportProgress as its callback); the number of calls read.
using SiteImporter = std::function<int(int sysId)>;

// The monitor line of one priced call, shown in the main window while an import runs: 18
// characters from its 10th on. A plain function, as the pricing library calls it back.
void ShowImportProgress(const char* line);
// The view that ShowImportProgress writes to (nullptr: none).
void setImportProgressView(BatchView* view);
// The part of a monitor line that ShowImportProgress shows.
std::string importProgressText(const std::string& line);

class TimedImport {
public:
    TimedImport(std::string sharedDataPath, const BatchLog& log, BatchView& view, SiteImporter importer);

    // The number of calls imported in this cycle: 0 when not due or when the import failed
    // (the failure is logged; the next attempt follows the mode).
    int Felfuz(ImportMode mode, const std::string& timeText, const DateTime& now);

private:
    int importSites();

    std::string shared_;
    const BatchLog& log_;
    BatchView& view_;
    SiteImporter importer_;
    ImportSchedule schedule_;
};

}  // namespace klv::batch
