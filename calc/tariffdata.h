#pragma once
// The tariff model of the shared data folder, read once per pricing run and searched by key in
// memory: service packages, dialling codes, package-by-place choices, places, international
// cities, domestic number blocks and the tariff tables with their versions. The codes that
// begin a number are searched by walking the number once (PrefixTrie).

#include "calc/intkeymap.h"
#include "calc/prefixtrie.h"
#include "calc/stringmap.h"
#include "common/datetime.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace klv {
class Database;
}

namespace klv::calc {

// One version of a tariff (tblDij.db row).
struct TariffVersion {
    std::optional<Date> valid;
    std::string id;              // written to DK
    std::array<double, 10> a{};  // connection fee per zone
    std::array<double, 10> i{};  // unit fee per zone
    int64_t freeSeconds = 0;     // Kedv
    int64_t unitLength = 0;      // Egyseghossz
    std::string zones;           // 48 zone digits
    int64_t imod = 0;
    int64_t itimeSeconds = 0;
    bool firstPeriodRule = false;  // ELSO_IMP
    int64_t firstPeriodSeconds = 0;
    std::string firstPeriodZone;  // ELSO_DIJ
    int64_t chargeGroup = 0;
};

struct PackagePlace {
    int64_t shownPlace = 0;    // Hely_ID_Mod
    std::string tariffNumber;  // PR_Kod
    int64_t package = 0;       // Sp_mod
};

// A package's tariff for a place (csomag.db row) with what the classification reads of it,
// looked up once for the whole run.
struct PlaceTariff {
    int64_t package = 0;  // Sp_mod
    // PR_Kod as a number; without one (no number), PR_Kod is the text in choices_ at choice.
    bool hasNumber = false;
    int64_t number = 0;
    uint32_t choice = 0;
    const std::string* shownName = nullptr;                // helynev.db Hely of Hely_ID_Mod
    const std::vector<TariffVersion>* versions = nullptr;  // of (Sp_mod, number), ordered by VALID
};

class TariffData {
public:
    // Reads the tables of the shared data folder.
    void load(Database& db);

    // The longest dial-in code (szolg.db sz_kod) of at most serviceCodeLength() characters that
    // begins number: its length and package; nullopt when none does.
    std::optional<std::pair<size_t, int64_t>> servicePrefix(std::string_view number) const;
    // Calls fn(length, place) for the dialling codes (kodok.db kod) of at most
    // diallingCodeLength() characters that begin number, the longest first, until fn returns
    // true. An empty or blank code is no code: it would stand for every number.
    template <class Fn>
    void diallingCodes(std::string_view number, Fn&& fn) const
    {
        kodok_.longestFirst(number, 1, static_cast<size_t>(std::max(diallingCodeLength_, 0)), fn);
    }
    // The city (kodnvar.db) of the longest code that begins number, the empty code included.
    const std::string* city(std::string_view number) const;
    // csomag.db; nullptr when the package has no tariff for the place. Not for two threads at
    // once: the first look-up after a change of the model looks its parts up anew.
    const PlaceTariff* placeTariff(int64_t place, int64_t package) const;
    const PackagePlace& choice(const PlaceTariff& t) const { return choices_[t.choice]; }
    const std::string* placeName(int64_t place) const;                                 // helynev.db
    std::optional<int64_t> block(std::string_view area, std::string_view from) const;  // kodbelf.db
    // The versions of a tariff ordered by VALID; nullptr when there is none.
    const std::vector<TariffVersion>* tariff(int64_t package, int64_t tariffNumber) const;

    int serviceCodeLength() const { return serviceCodeLength_; }
    int diallingCodeLength() const { return diallingCodeLength_; }

    // For fixtures that build the model in memory.
    void addServicePackage(std::string_view code, int64_t package)
    {
        if (!code.empty())  // a package without a dial-in code is never chosen by prefix
            szolg_.add(code, package);
    }
    void addCode(std::string_view code, int64_t place)
    {
        if (!code.empty())
            kodok_.add(code, place);
    }
    void addPackagePlace(int64_t place, int64_t package, PackagePlace p);
    void addPlace(int64_t place, const std::string& name)
    {
        helynev_.emplace(place, name);
        resolved_ = false;
    }
    void addCity(std::string_view code, const std::string& name) { kodnvar_.add(code, name); }
    void addBlock(std::string_view area, std::string_view from, int64_t place);
    void addTariff(int64_t package, int64_t tariffNumber, TariffVersion v);
    void setCodeLengths(int service, int dialling)
    {
        serviceCodeLength_ = service;
        diallingCodeLength_ = dialling;
    }

private:
    static uint64_t key(int64_t a, int64_t b) { return (static_cast<uint64_t>(a) << 32) ^ static_cast<uint32_t>(b); }

    PrefixTrie<int64_t> szolg_;
    PrefixTrie<int64_t> kodok_;
    // Looks up the parts of every package's tariff for a place.
    void resolve() const;

    std::vector<PackagePlace> choices_;
    mutable IntKeyMap<PlaceTariff> csomag_;
    mutable bool resolved_ = true;
    std::unordered_map<int64_t, std::string> helynev_;
    PrefixTrie<std::string> kodnvar_;
    StringMap<int64_t> kodbelf_;  // area, '\x1f', first number of the block
    std::unordered_map<uint64_t, std::vector<TariffVersion>> tariffs_;
    int serviceCodeLength_ = 0;
    int diallingCodeLength_ = 0;
};

// Length of the longest code of a column of digit codes: 0 for an empty table, 16 when it can't
// be read.
int MaxCodeLength(Database& db, const std::string& table, const std::string& column);

}  // namespace klv::calc
