#pragma once
// The tariff model of the shared data folder, read once per pricing run and searched by key in
// memory: service packages, dialling codes, package-by-place choices, places, international
// cities, domestic number blocks and the tariff tables with their versions.

#include "calc/stringmap.h"
#include "common/datetime.h"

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

class TariffData {
public:
    // Reads the tables of the shared data folder.
    void load(Database& db);

    std::optional<int64_t> servicePackage(std::string_view code) const;                    // szolg.db sz_kod
    std::optional<int64_t> codePlace(std::string_view code) const;                         // kodok.db kod
    const PackagePlace* packagePlace(int64_t place, int64_t package) const;                // csomag.db
    const std::string* placeName(int64_t place) const;                                     // helynev.db
    const std::string* city(std::string_view code) const;                                  // kodnvar.db
    std::optional<int64_t> block(const std::string& area, const std::string& from) const;  // kodbelf.db
    // The versions of a tariff ordered by VALID; nullptr when there is none.
    const std::vector<TariffVersion>* tariff(int64_t package, int64_t tariffNumber) const;

    int serviceCodeLength() const { return serviceCodeLength_; }
    int diallingCodeLength() const { return diallingCodeLength_; }
    size_t cityCodeLength() const { return cityCodeLength_; }

    // For fixtures that build the model in memory.
    void addServicePackage(const std::string& code, int64_t package)
    {
        if (!code.empty())
            serviceFirst_[static_cast<unsigned char>(code[0])] = true;
        szolg_.emplace(code, package);
    }
    void addCode(const std::string& code, int64_t place) { kodok_.emplace(code, place); }
    void addPackagePlace(int64_t place, int64_t package, PackagePlace p)
    {
        csomag_.emplace(key(place, package), std::move(p));
    }
    void addPlace(int64_t place, const std::string& name) { helynev_.emplace(place, name); }
    void addCity(const std::string& code, const std::string& name);
    void addBlock(const std::string& area, const std::string& from, int64_t place)
    {
        kodbelf_.emplace(area + '\x1f' + from, place);
    }
    void addTariff(int64_t package, int64_t tariffNumber, TariffVersion v);
    void setCodeLengths(int service, int dialling)
    {
        serviceCodeLength_ = service;
        diallingCodeLength_ = dialling;
    }

private:
    static uint64_t key(int64_t a, int64_t b) { return (static_cast<uint64_t>(a) << 32) ^ static_cast<uint32_t>(b); }

    StringMap<int64_t> szolg_;
    std::array<bool, 256> serviceFirst_{};  // the first bytes of the service codes
    StringMap<int64_t> kodok_;
    std::unordered_map<uint64_t, PackagePlace> csomag_;
    std::unordered_map<int64_t, std::string> helynev_;
    StringMap<std::string> kodnvar_;
    std::unordered_map<std::string, int64_t> kodbelf_;
    std::unordered_map<uint64_t, std::vector<TariffVersion>> tariffs_;
    int serviceCodeLength_ = 0;
    int diallingCodeLength_ = 0;
    size_t cityCodeLength_ = 0;
};

// Length of the longest code of a column of digit codes: 0 for an empty table, 16 when it can't
// be read.
int MaxCodeLength(Database& db, const std::string& table, const std::string& column);

}  // namespace klv::calc
