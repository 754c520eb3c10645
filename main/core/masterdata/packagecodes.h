#pragma once
// The dialling codes of one service package: every code whose place has a place choice of the
// package (csomag.db), with the place name, the name shown in its stead and the tariff that
// prices calls to it. All codes of one place share that place's choice.

#include "main/core/masterdata/diallingcodes.h"
#include "platform/rights/rightproof.h"

#include <optional>
#include <string>
#include <vector>

namespace klv {

enum class PackageCodeOrder { Code = 0, Name = 1, Tariff = 2 };

struct PackageCodeLine {
    std::string code;
    std::string place;
    std::string shownPlace;
    std::string tariff;     // the DESR of the tariff's newest version
    int tariffPackage = 0;  // Sp_mod: the package that owns the tariff
    // "code/place/shown place", what the quick search looks through.
    std::string text() const { return code + "/" + place + "/" + shownPlace; }
};

struct TariffChoice {
    int package = 0;
    int number = 0;
    std::string desr;         // cut to 30 characters
    std::string packageName;  // of the package that owns it
    std::string text() const { return packageName + " -> " + desr; }
};

// Which of the three choices the user changed since the last edit.
struct PackageCodeChanges {
    bool name = false;
    bool shownName = false;
    bool tariff = false;
};

class PackageCodes {
public:
    explicit PackageCodes(std::string sharedDataPath) : folder_(std::move(sharedDataPath)) {}

    // The package's codes of a kind in the chosen order. Throws DbError.
    std::vector<PackageCodeLine> lines(int package, CodeKind kind, PackageCodeOrder order) const;
    // Every tariff once (its newest version), by package id and name.
    std::vector<TariffChoice> tariffs() const;
    // The distinct names of places that have a code, by name (no empty name).
    std::vector<std::string> codePlaceNames() const;
    // Every place name, by name.
    std::vector<std::string> placeNames() const;

    // New: the package's choice for the place named `name` (created when new) takes the tariff
    // (without one: tariff 0 of the package itself), or is made with the shown place `shownName`
    // (the place itself when empty). Refused "@cNoPlace" without a name.
    void add(RightProof<rights::TavKod>, int package, const std::string& name, const std::string& shownName,
             const std::optional<TariffChoice>& tariff);
    // Edit of the selected lines: each line's place gets a choice when it has none; an existing
    // one takes the changed shown name and tariff (nothing when the name itself was changed).
    // Without a change of either name, the tariff counts as changed. One transaction.
    void edit(RightProof<rights::TavKod>, int package, const std::vector<PackageCodeLine>& selected,
              PackageCodeChanges changes, const std::string& name, const std::string& shownName,
              const std::optional<TariffChoice>& tariff);
    // Removes the package's choice for the place of each code: every code of those places
    // leaves the package.
    void remove(RightProof<rights::TavKod>, int package, const std::vector<std::string>& codes);

private:
    std::string folder_;
};

}  // namespace klv
