#pragma once
// The master tables of the site folder as the pricing run reads them: trunk ports and groups,
// extensions, PIN codes, account codes and cost centres. They are read once per run; units that
// the run registers are seen at once by its later calls and written with the run's filing, by
// the rules of their tables' stores (platform/rules).

#include "calc/customerregister.h"
#include "calc/pendingwrite.h"
#include "calc/stringmap.h"
#include "common/datetime.h"

#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace klv {
class Database;
}

namespace klv::calc {

struct TrunkPortRow {
    std::optional<Date> valid;
    std::string costCentre;  // CSOP
    bool metered = false;    // IMP
    int64_t minTime = 0, maxTime = 0, deduction = 0;
    int64_t group = 0;  // GRP
};

struct TrunkGroup {
    int64_t package = 0;          // id_szolg
    bool dropFirstDigit = false;  // alv
    bool internal = false;        // belso
    std::string prefix;           // prk
};

struct ExtensionRow {
    std::optional<Date> valid;
    std::string costCentre;
    double priceFactor = 0;
    bool ticket = false;
    std::string name;
};

struct PinRow {
    std::optional<Date> valid;
    std::string costCentre;  // ID
    double priceFactor = 0;
};

struct NewTrunkPort {
    std::string port;
    bool metered = false;
    int64_t minTime = 0, maxTime = 0, deduction = 0;
    double subscription = 0;
};

struct NewExtension {
    std::string extension;
    std::string costCentre;
    std::string payment;
    double priceFactor = 0;
    Date lastCall;
    double subscription = 0;
    int64_t node = 0;
};

struct NewPin {
    std::string code;
    std::string payment;
    double priceFactor = 0;
    int64_t node = 0;
};

class SiteMaster {
public:
    void load(Database& siteDb);

    // The version of a unit valid at date: of its versions in the order of their last day, the
    // first whose VALID is empty or not before it, else the first one. nullptr for an unknown
    // unit. A unit is named by its code (the blanks around the text given cut) and found by the
    // code its rows hold to the letter (platform/text/textform.h).
    const TrunkPortRow* trunkPort(const std::string& port, const Date& date) const;
    const TrunkGroup* trunkGroup(int64_t id) const;
    const ExtensionRow* extension(const std::string& ext, const Date& date) const;
    const PinRow* pin(const std::string& code, const Date& date) const;
    bool hasAccount(const std::string& code) const;
    bool hasCostCentre(const std::string& code) const;
    // KODTBL of a cost centre; nullptr when there is none.
    const std::string* costCentreTable(const std::string& code) const;

    // Registrations, written with the run's filing where the rules of the table's store take
    // them. guarded: a failed write is passed over (told in klvcalc.log) instead of failing the
    // run; a refused one is always passed over.
    void addTrunkPort(const NewTrunkPort& p);
    void addExtension(const NewExtension& e, bool guarded);
    void setLastCall(const std::string& ext, const Date& date, bool guarded);
    void addPin(const NewPin& p);
    void addAccount(const std::string& code, double priceFactor);
    void addCostCentre(const std::string& code);

    CustomerRegister& customers() { return customers_; }

    // The units that hold more than one current version (an outside tool wrote one past the
    // table's rule), by table and code in code order: their calls take the first current version
    // in table order, the one their windows show first.
    struct DoubledUnit {
        std::string table;
        std::string code;
    };
    const std::vector<DoubledUnit>& doubledCurrent() const { return doubled_; }

    // Every write decided on, in order: registrations first, then the last-call dates.
    PendingWrites writes() const;

    // The master tables that drop the rows left without a key, by the column of the key.
    struct KeyedTable {
        const char* table;
        const char* key;
    };
    static std::vector<KeyedTable> keylessRowTables();

private:
    std::unordered_map<std::string, std::vector<TrunkPortRow>> trunkPorts_;
    std::unordered_map<int64_t, TrunkGroup> trunkGroups_;
    std::unordered_map<std::string, std::vector<ExtensionRow>> extensions_;
    std::unordered_map<std::string, std::vector<PinRow>> pins_;
    std::unordered_set<std::string> accounts_;
    std::unordered_map<std::string, std::string> costCentres_;
    CustomerRegister customers_;
    PendingWrites registrations_;
    struct LastCall {
        Date date;
        bool guarded = false;
    };
    StringMap<LastCall> lastCalls_;
    std::vector<DoubledUnit> doubled_;
};

}  // namespace klv::calc
