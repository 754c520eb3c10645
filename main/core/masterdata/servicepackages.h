#pragma once

#include "platform/rights/rightproof.h"

// Service providers (szolgn.db), their packages (szolg.db, linked through szolgx.db) and the
// primary areas each provider serves (primer.db), in the shared data folder. Pricing names a
// package by its id; its tariffs and place choices hang on that id.

#include <optional>
#include <string>
#include <vector>

namespace klv {

class Database;

struct Provider {
    int id = 0;
    std::string name;
};

struct ServicePackage {
    int id = 0;
    std::string name;    // SZ_NEV
    std::string dialIn;  // SZ_KOD
};

struct PlaceItem {
    int id = 0;
    std::string name;
};

class ServicePackages {
public:
    explicit ServicePackages(std::string sharedDataPath) : folder_(std::move(sharedDataPath)) {}

    // Providers by name. Throws DbError.
    std::vector<Provider> providers() const;
    // True while a package is linked to the provider.
    bool providerHasPackages(int provider) const;
    // A new provider (MAX + 1); returns its id. A provider's name is not blank ("@cNameEmpty"),
    // fits its column ("@cTooLong") and is no other provider's, to the letter as a package's
    // ("@cProviderExists"); a provider keeps its own name.
    int addProvider(RightProof<rights::Szolg>, const std::string& name);
    void renameProvider(RightProof<rights::Szolg>, int provider, const std::string& name);
    // Refused "@cProviderInUse" while the provider has packages.
    void deleteProvider(RightProof<rights::Szolg>, int provider);

    // Packages by name.
    std::vector<ServicePackage> packages() const;
    // The rules of a package (checkPackage below), for a package about to be made (id nullopt)
    // or changed; writes nothing.
    void checkPackage(std::optional<int> id, const std::string& name, const std::string& dialIn,
                      std::optional<int> provider) const;
    // The id a new package gets (MAX + 1).
    int nextPackageId() const;
    // The package row and its provider link, in one transaction, by the rules of checkPackage.
    void insertPackage(RightProof<rights::Szolg>, int id, const std::string& name, const std::string& dialIn,
                       std::optional<int> provider);
    // Name, dial-in number and provider of a package, by the rules of checkPackage.
    void modifyPackage(RightProof<rights::Szolg>, int id, const std::string& name, const std::string& dialIn,
                       std::optional<int> provider);
    // The package with its place choices, its tariffs of every version and its provider link,
    // in one transaction. Refused "@cPackageInUse" (detail: the borrowing packages' names)
    // while place choices of other packages use its tariffs.
    void deletePackage(RightProof<rights::Szolg>, int id);

    // The trunk groups that price their calls with the package, as "site: group", in the order
    // of the sites and of the groups' ids; a site without tables has none. singleSite: the one
    // site's tables lie in the shared data folder. Throws DbError.
    std::vector<std::string> trunkGroupsUsing(int package, bool singleSite) const;

    // The provider of a package (the first link), nullopt when it has none.
    std::optional<int> providerOf(int package) const;
    int providerPackageCount(int provider) const;
    // The places of the primary areas served by the package's provider.
    std::vector<PlaceItem> areasOf(int package) const;
    // Delete is offered for a package whose provider serves no area or has other packages.
    bool canDeletePackage(int package) const;
    // Gives every primary area of the place to the provider of the package.
    void moveArea(RightProof<rights::Szolg>, int place, int package);

private:
    std::string folder_;
};

// A package has a provider ("@cNoProvider") and a name that is not blank ("@cNameEmpty"), fits
// its column as the dial-in number does ("@cTooLong") and is no other package's
// ("@cPackageExists"); a package keeps its own name. id: the package changed, nullopt for a new one.
void checkPackage(Database& db, std::optional<int> id, const std::string& name, const std::string& dialIn,
                  std::optional<int> provider);

}  // namespace klv
