#pragma once
// The global search: the outgoing calls to given numbers, optionally from given extensions, in the
// monthly call tables of every site, gathered into the shared folder's Global.dbf with a total
// row, and saved as a list of type "G" in the current site's LST folder.

#include "common/datetime.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace klv {
class Database;
}

namespace klv::search {

inline constexpr const char* kGlobalTable = "Global.dbf";

struct GlobalSearchTerms {
    std::vector<std::string> extensions;  // none: every extension
    std::vector<std::string> numbers;     // called numbers, each standing for the numbers it begins
    DateTime start;                       // whole minutes; a call starting within the end's
    DateTime end;                         // minute still belongs to the period
};

enum class TermsCheck { Ok, StartLater, NoNumbers };
TermsCheck checkTerms(const GlobalSearchTerms& terms);

struct GlobalSearchTotals {
    int64_t calls = 0;
    double net = 0;
    int64_t duration = 0;
};

// Asked before each day of each site, with the site's name and the day; false stops the search.
using SearchStep = std::function<bool(const std::string& siteName, const Date& day)>;

// A site's monthly tables that a period touches: "TO" + MonthTableName of each of its months.
std::vector<std::string> outgoingMonthTables(const Date& first, const Date& last);

class GlobalSearch {
public:
    explicit GlobalSearch(std::string sharedDataPath);

    // Makes Global.dbf anew and fills it with the found calls of every site of sys.dbf (in table
    // order) and the total row, whose AREA holds totalText. nullopt when a step stopped the
    // search; Global.dbf is then left empty. Throws DbError.
    std::optional<GlobalSearchTotals> run(const GlobalSearchTerms& terms, const std::string& totalText,
                                          const SearchStep& step = {});

    // Saves Global.dbf as the list `name` of lstFolder, with its information row and the file of
    // the search terms (headings given in the user's language). Throws DbError or FileError.
    void save(const std::string& lstFolder, const std::string& name, const GlobalSearchTerms& terms,
              const GlobalSearchTotals& totals, const std::string& extensionsHeading,
              const std::string& numbersHeading);

private:
    bool searchSite(Database& db, const std::string& siteName, const std::string& siteFolder,
                    const GlobalSearchTerms& terms, const SearchStep& step);

    std::string shared_;
};

// The lines of the search-terms file.
std::vector<std::string> searchTermLines(const GlobalSearchTerms& terms, const std::string& extensionsHeading,
                                         const std::string& numbersHeading);

}  // namespace klv::search
