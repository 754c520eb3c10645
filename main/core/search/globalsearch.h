#pragma once
// The global search: the outgoing calls to given numbers, optionally from given extensions, in the
// monthly call tables of every site, gathered into the shared folder's Global.dbf with a total
// row, and saved as a list of type "G" in the folder the user picks; in the site's LST folder it
// is one of the site's saved lists.

#include "common/datetime.h"
#include "main/core/lists/savedlists.h"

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
// Asked before the index on CALLED of a month is made, which the first search of a month does
// (made: how many were made before it, of total in this search); false stops the search.
using IndexStep = std::function<bool(const std::string& siteName, const std::string& table, int made, int total)>;

// A site's monthly tables that a period touches: "TO" + MonthTableName of each of its months.
std::vector<std::string> outgoingMonthTables(const Date& first, const Date& last);

struct ListTarget {
    std::string folder;  // ends in "/"
    std::string name;    // base name: the list is name.lst.sqlite and name.txt of the folder
};

class GlobalSearch {
public:
    explicit GlobalSearch(std::string sharedDataPath);

    // Makes Global.dbf anew and fills it with the found calls of every site of sys.dbf (in table
    // order) and the total row, whose AREA holds totalText. The months of the period that lack
    // their index on CALLED get it first. nullopt when a step stopped the search; Global.dbf is
    // then left empty (the indexes made stay). Throws DbError.
    std::optional<GlobalSearchTotals> run(const GlobalSearchTerms& terms, const std::string& totalText,
                                          const SearchStep& step = {}, const IndexStep& indexStep = {});

    // Where the file a user chose puts the list: its folder (lstFolder for a bare name) and its
    // base name. nullopt when the name cannot be a saved list's (lists::savedListName), or when
    // it is the name of a table of the folder (a table of the system, a month of calls, the
    // search's own result table). Nor does it ever take a month table's name (TO or TI and six
    // digits), existing or not.
    std::optional<ListTarget> listTarget(const std::string& lstFolder, const std::string& chosen) const;

    // Saves Global.dbf as the list `name` of folder, with its information row and the file of
    // the search terms (headings given in the user's language); a list of that name is replaced
    // only when told to. Throws ListExists, DbError or FileError.
    void save(const std::string& folder, const std::string& name, const GlobalSearchTerms& terms,
              const GlobalSearchTotals& totals, const std::string& extensionsHeading, const std::string& numbersHeading,
              lists::ListReplace replace = lists::ListReplace::No);

private:
    struct Site;
    Site readSite(Database& db, const std::string& siteName, const std::string& siteFolder,
                  const GlobalSearchTerms& terms) const;
    bool indexSite(const Site& site, const IndexStep& indexStep, int& made, int total) const;
    bool searchSite(Database& db, const Site& site, const GlobalSearchTerms& terms, const SearchStep& step) const;

    std::string shared_;
};

// The lines of the search-terms file.
std::vector<std::string> searchTermLines(const GlobalSearchTerms& terms, const std::string& extensionsHeading,
                                         const std::string& numbersHeading);

}  // namespace klv::search
