#pragma once
// List generation: the detailed call lists of chosen units (trunk ports, extensions, cost
// centres, account codes, PIN codes) from the collected outgoing calls. For each unit it selects
// the unit's calls under the profile's filters, merges the unit's mobile-bill calls where asked,
// drops calls below the minimum durations and merges small calls into a summary row by the
// detail limit; each list then ends with its summary rows and goes to its output: a saved list
// in the site's LST folder, a file of one of the writers, or the list viewer.
//
// Headless: the report window, the batch jobs and the web server all make lists through it.

#include "common/datetime.h"
#include "main/core/lists/filterprofiles.h"
#include "main/core/lists/listinfo.h"
#include "main/core/lists/reportunits.h"
#include "main/core/lists/unitrowids.h"
#include "main/core/tables/tablechecks.h"
#include "platform/store/value.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace klv {
class Database;
}

namespace klv::lists {

class SavedListWriter;

inline constexpr const char* kReportTable = "gyujt2.dbf";
inline constexpr const char* kReportInfo = "gyujt2.db";
inline constexpr const char* kReportUnits = "gyujt2.txt";

// Output kinds of a list that goes to a file.
enum class ListFileKind { SavedList = 0, DBase = 1, Text = 2, Excel = 3, Html = 4, PeriodSummary = 5 };

struct ListRequest {
    std::string siteFolder;
    UnitKind kind = UnitKind::Extension;
    std::vector<ReportUnit> units;  // the chosen units, in list order
    bool withSubGroups = false;     // cost centres: each with its descendants

    // Call kinds, minimum durations, types, contents, mobile-bill calls, order (order1) and the
    // output choices (allo: to a file; allForm 1: one file per unit; allTip: ListFileKind).
    FilterProfile filters;
    double valueLimit = 0;
    int detailMode = 0;      // 0 value limit, 1 maximum merged value
    std::vector<int> nodes;  // site nodes whose calls are listed; empty: every node
    ColumnView view = ColumnView::natural();

    // The period and daily window of the collected calls, written into each list's information.
    DateTime periodStart, periodEnd;
    Time windowStart, windowEnd;
    int profileId = 0;

    bool pinMask = false;   // PIN codes are not shown
    bool cilRemap = false;  // extension lists take the PIN calls that begin with the extension

    // The texts of the summary rows in the list's language.
    std::string belowLimitText = "Értékhatár alatt";
    std::string grandTotalText = "Mind összesen";
};

// One finished list, rows and summary rows included, handed to an output.
struct GeneratedList {
    Database& db;                        // the connection that holds the rows
    std::string table;                   // qualified table of the rows ("temp"."klv_listwork" or "gyujt2.dbf")
    ListInfo info;                       // its information row
    std::vector<std::string> unitLines;  // the units file, one line per unit
    std::string baseName;                // file name without extension, made safe
    ListFileKind fileKind = ListFileKind::SavedList;
    const ListRequest& request;
};

// Where the lists go beside the saved lists. A window shows them; the writers write them.
class ListOutput {
public:
    virtual ~ListOutput() = default;
    // A list to look at; the call returns when the user is done with it.
    virtual void showList(const GeneratedList& list) = 0;
    // A list for one of the file writers (kinds 1 to 5), to be written as list.baseName.
    virtual void writeListFile(const GeneratedList& list) = 0;
    virtual void progress(int /*percent*/) {}
    // Asked after each unit; true ends the run there.
    virtual bool cancelled() { return false; }
};

struct GenerationResult {
    int listsMade = 0;
    std::vector<std::string> savedLists;  // base names of the saved lists written
    bool cancelled = false;
};

class ListGenerator {
public:
    ListGenerator(TableChecks& checks, ListRequest request, ListOutput* output = nullptr);
    ~ListGenerator();

    // The whole run. Throws DbError or FileError; a run of saved lists, one per unit, throws
    // ListsPartlySaved, which names the lists saved before the error (whole, with their units
    // files) and the units that got none.
    GenerationResult run();

    // The subscription fee of units: the current versions' fees of extensions or trunk ports.
    double unitSubscription(const std::vector<ReportUnit>& units);

private:
    struct Totals;
    // The calls of one unit added to the work table; a whole list of its own gets its detail
    // limit at once.
    void makeUnitList(size_t position, int64_t firstRow, bool wholeList);
    void selectUnitCalls(const ReportUnit& unit);
    // The profile's conditions on the collected calls, with their parameters added to params.
    std::string callFilter(Params& params) const;
    // True for a call shorter than the minimum duration of its kind.
    std::string shortCallCondition(Params& params) const;
    // The row ids of every unit's calls in one pass, where the unit kind and the order allow it.
    void findUnitRows();
    // The collected calls of these row ids added to the work table in row id order.
    void selectRows(const std::vector<int64_t>& rowIds);
    void addMobileBillCalls(const ReportUnit& unit, bool freshServices);
    void dropShortCalls(int64_t firstRow);
    // Merges the calls below the limit of the whole work table into the totals.
    void applyDetailLimit();
    // The summary rows after the calls; returns the count of calls, counted unless known.
    int64_t appendSummaryRows(std::optional<int64_t> knownRows = std::nullopt);
    // Every unit's saved list from one pass over the collected calls that finds each unit's
    // calls, merges its small calls and sums the rest, where nothing asks for more than the pass
    // can do; false when it cannot, with nothing written.
    bool saveListsOfOnePass(SavedListWriter& writer, GenerationResult& result);
    // The lists unit by unit: each unit's calls selected, its list made and finished.
    void makeListsOneByOne(SavedListWriter* writer, GenerationResult& result);
    // One unit's saved list after the pass wrote its calls: its summary rows and information row.
    void finishListOfPass(SavedListWriter& writer, size_t position, const UnitRows& rows);
    // True when a unit has a device whose bill is merged into its lists.
    bool anyUnitBilled();
    // The collected calls a unit's list takes, bar the unit itself, as for findUnitRows.
    std::optional<UnitRowQuery> unitRowQuery() const;
    // The file and table name of a unit's list, not given to another list of this run.
    std::string listName(const ReportUnit& unit);
    ListInfo listInfo(const ReportUnit& unit, int64_t rows, double subscription) const;
    std::vector<std::string> unitLines(const std::vector<ReportUnit>& units) const;
    // The units of the run from a position on, each as its units file names it.
    std::vector<std::string> unitsFrom(size_t position) const;
    void finishList(const std::vector<ReportUnit>& units, SavedListWriter* writer, GenerationResult& result);
    // The finished list into gyujt2.dbf of the site folder, with gyujt2.db and gyujt2.txt.
    void copyToReportTable(GeneratedList& list);
    void ensureUnitIndex();
    int64_t lastRowId();

    TableChecks& checks_;
    ListRequest req_;
    ListOutput* output_;
    std::unique_ptr<Database> site_;
    std::unique_ptr<Totals> totals_;
    std::optional<std::vector<UnitRows>> unitRows_;  // each unit's collected rows, in list order
    std::string work_;                               // the table the current list is made in
    bool outOfDateOrder_ = false;                    // a pass found some unit's calls out of date order
    std::set<std::string> namesGiven_;               // the list names of this run, folded to lower case
    SavedListWriter* listWriter_ = nullptr;          // where saved lists go, while a run saves them
    std::set<std::string> centresListed_;            // cost centres in the one list of all units so far
};

}  // namespace klv::lists
