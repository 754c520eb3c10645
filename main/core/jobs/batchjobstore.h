// The scheduled list jobs as the job editor keeps them: BATMAIN.DB with the job's units
// (BATUNIT.DB), recipients (BATMAILS.DB) and the files its runs produced (BATFILE.DB), all in the
// shared data folder; and what the editor offers from the job's site (its units, the cost-centre
// mail addresses). The batch program reads the same tables every minute; each change here is
// one statement or one transaction.
#pragma once

#include "common/datetime.h"
#include "platform/rights/rightproof.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace klv::jobs {

// The 17 list columns of a job, in the order of V0..V16 and I0..I16.
inline constexpr std::array<const char*, 17> kJobColumns = {"EXT",   "DDATE",    "START", "DUR", "CALLED", "CO",
                                                            "IMP",   "TRF",      "PIN",   "ACC", "AREA",   "OFFICIAL",
                                                            "N_VAL", "EXTCLASS", "OUT",   "NOD", "DK"};

struct JobRecord {
    int id = 0;
    std::string system;
    int type = 0;   // unit kind 0..5
    int ltype = 0;  // list kind 0..2
    bool status = false;
    DateTime start;
    int timeType = 0;  // 0 once, 1 monthly, 2 weekly, 3 daily
    int regular = 1;
    std::string gfile;
    DateTime dts, dte;
    Time nstart, nend;
    double minLimit = 0, grLimit = 0, rLimit = 0;
    bool inter = true, mobil = true, nation = true, local = true;
    bool account = true, pinkod = true, privat = true, official = true;
    bool closed = false;
    int exportType = 0;
    std::string description;
    std::array<bool, 17> visible{};
    std::array<int, 17> position{};
};

// "GBat" + the digits of the moment as the program writes it ("2024.03.15 10:15:30").
std::string newCumulativeListName(const DateTime& now);

// A new job's fields: the previous month as its period, every filter and column on.
JobRecord newJobRecord(int id, const std::string& siteName, const DateTime& now);

// The day stepped down until the month has it; a day of 0 counts as 32 first.
int existingDay(int year, int month, int day);

struct UnitChoice {
    std::string code;
    std::string name;
    std::string label() const { return code + " | " + name; }
};

class BatchJobStore {
public:
    explicit BatchJobStore(std::string sharedDataPath);

    const std::string& folder() const { return shared_; }

    // Every job's ID in table order.
    std::vector<int> jobIds() const;
    std::optional<JobRecord> load(int id) const;
    // Inserts a new job (ID = the largest ID + 1, 0 for the first) and returns it.
    JobRecord insertNew(RightProof<rights::BatchSet>, const std::string& siteName, const DateTime& now);
    // Writes the job with its units and recipients in one transaction, STATUS false; nothing
    // when the stored job is closed already (false then). GLIST and RLIST are written true.
    bool save(RightProof<rights::BatchSet>, const JobRecord& job, const std::vector<std::string>& units,
              const std::vector<std::string>& mails);
    // Deletes the job and every unit, recipient, node and file row whose job is gone.
    void remove(RightProof<rights::BatchSet>, int id);

    std::vector<std::string> units(int id) const;
    std::vector<std::string> mails(int id) const;
    std::vector<std::string> files(int id) const;

    // Site names (SYS.DBF) in table order, and the folder of a site by its name; nullopt when the
    // folder would lead out of the shared data folder.
    std::vector<std::string> siteNames() const;
    std::optional<std::string> siteFolder(const std::string& siteName) const;

private:
    std::string shared_;
};

// The units of a site that a job of the kind can list, one per row of the site's table, with
// their names (a trunk port's name is its telephone number).
std::vector<UnitChoice> unitChoices(const std::string& siteFolder, int type);
// The name of one unit (first matching row), "" when it has none.
std::string unitName(const std::string& siteFolder, int type, const std::string& code);
// The distinct e-mail addresses of the site's cost centres, ordered.
std::vector<std::string> costCentreMails(const std::string& siteFolder);

}  // namespace klv::jobs
