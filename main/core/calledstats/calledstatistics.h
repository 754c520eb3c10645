#pragma once
// Called-number statistics: the priced outgoing calls of the collected period (gyujto.dbf of the
// site folder) summed per called number, per cost centre and extension, per cost centre and PIN
// code, or over all, with the number's entry in the customer-number register.

#include <optional>
#include <string>
#include <vector>

namespace klv {
class Database;
}

namespace klv::calledstats {

// Opening: cost centre and extension code, the window's first statement. ByExtension and ByPin
// name the extension or the PIN by its name.
enum class Units { Opening, ByExtension, ByPin };
enum class SortKey { None, Number, Duration, Count, Value };

struct CalledStatsQuery {
    Units units = Units::Opening;
    bool grouped = true;
    SortKey key = SortKey::Count;  // None: no order at all
    bool descending = true;
    std::vector<std::string> excludedPorts;  // trunk ports whose calls are left out
};

// "ORDER BY DEPT, EXT1, CNT DESC" with grouping, "ORDER BY CNT DESC" without; "" for no order.
std::string orderClause(const CalledStatsQuery& query);
// The whole statement; the excluded ports are parameters ":x0", ":x1" ...
std::string statisticsSql(const CalledStatsQuery& query);

struct CalledStatRow {
    std::string dept;  // grouped only
    std::string ext1;  // extension code, extension name or PIN name; grouped only
    std::string prk;   // area prefix of the call's trunk group
    std::string called;
    int64_t dur = 0;
    int64_t cnt = 0;
    double nVal = 0;
    std::string megnev;         // name in the register
    std::optional<bool> tipus;  // register type: official, private; none: not registered
    std::string szam;           // number as found in the register
};

// Runs the statistics over the site folder's tables. Throws DbError.
std::vector<CalledStatRow> calledStatistics(Database& site, const CalledStatsQuery& query);

// The first row whose number begins with the text; nullopt when none does.
std::optional<size_t> findNumber(const std::vector<CalledStatRow>& rows, const std::string& begin);

struct TrunkPort {
    std::string port;
    std::string number;
};
// Every trunk port of pabx4.dbf with its number, in port order (each version once).
std::vector<TrunkPort> trunkPorts(Database& site);

}  // namespace klv::calledstats
