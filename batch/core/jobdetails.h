#pragma once
// The last step of a list job (Reszletezes): the units that get a detail list, each unit's calls
// with those below the job's detail limit folded into two summary rows, and the delivery by
// EXPORT_TYPE: 0 saves every detail list (table, information table and units file) in the site's
// LST folder and the cumulative list as a ".gnl" file there; 1 to 5 join the detail lists into
// one table and export it with the cumulative list in the job's format, for the job's mail.
//
// A cost centre that its cumulative figure makes due gets the calls of every centre that figure
// holds (itself and the kept centres below it), so that its list adds up to that figure; the
// units of a detail-only job list their own calls.

#include "batch/core/batchjob.h"
#include "batch/core/batlog.h"

#include <functional>
#include <string>
#include <vector>

namespace klv {
class Database;
}

namespace klv::lists {
class RunLists;
}

namespace klv::batch {

inline constexpr const char* kJobCumulativeTable = "BatGongy.DBF";
inline constexpr const char* kExportWorkTable = "_ExpTmp.dbf";
inline constexpr const char* kBelowLimitArea = "Értékhatár alatt";
inline constexpr const char* kAllChargedArea = "Mind összesen";

// Blanks become "_"; the double quote and * + , . / : ; < = > ? \ become "#".
void SafeFileName(std::string& name);

// The detail list's base name: prefix by TYPE (E_, K_, F_, P_, K_, T_) + unit + "_" +
// "yyyy-mm-dd_hhnnss", cleaned by SafeFileName.
std::string detailListName(int type, const std::string& unit, const DateTime& now);

// "KlvLst_" + yyyymmdd + "_ID" + job ID + ".dbf".
std::string joinedListName(int jobId, const Date& today);

// The ".gnl" copy of BatGongy.DBF: the first free "LST/" + GFILE + " (nnn).gnl", nnn from 000
// to 999 (999 is written over when all are taken), a dBase file made whole under a name of the
// run's own before it takes its number; the table leaves the site's store. GFILE never leads out
// of the LST folder. Each file the run makes is noted in its record when there is one, so that
// the rerun of a run cut short removes them and nothing else. Returns the file's path.
std::string SaveCumulation(const std::string& siteFolder, const std::string& gfile, lists::RunLists* record = nullptr);

struct DetailResult {
    std::vector<std::string> producedFiles;  // BATFILE.DB entries
    std::vector<std::string> exportedFiles;  // the files for the job's mail, cumulative list first
};

class JobDetails {
public:
    using Exporter = std::function<std::string(const BatchJob&, const std::string& table, double netTotal)>;

    // exporter: ExportList of the program; keepAlive: pending events between units.
    JobDetails(std::string sharedDataPath, const BatchLog& log, Exporter exporter,
               std::function<void()> keepAlive = {});

    // Throws on any error: the job is then not done. record: where the saved lists the run
    // places are noted before each takes its place, so that a run that does not end is taken back.
    DetailResult Reszletezes(const BatchJob& job, lists::RunLists* record = nullptr);

private:
    std::vector<std::string> selectUnits(Database& site, const BatchJob& job);
    double unitFee(Database& site, const BatchJob& job, const std::string& unit);

    std::string shared_;
    const BatchLog& log_;
    Exporter exporter_;
    std::function<void()> keepAlive_;
};

}  // namespace klv::batch
