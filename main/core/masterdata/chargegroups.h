#pragma once

#include "platform/rights/rightproof.h"

// The names the tariff model gives its numbers: charge groups (DIJCSOP.DB, a tariff names one;
// priced calls carry it) and the names of the ten time zones (tblZName.DB), shared data folder.

#include <string>
#include <vector>

namespace klv {

struct ChargeGroup {
    int id = 0;
    std::string name;
    std::string sapCode;  // SAP_KOD, kept for an outside accounting export
};

struct ZoneName {
    std::string digit;  // "0".."9"
    std::string name;
};

class ChargeGroups {
public:
    explicit ChargeGroups(std::string sharedDataPath) : folder_(std::move(sharedDataPath)) {}

    // Every group, by name. Throws DbError.
    std::vector<ChargeGroup> all() const;
    // A new group (MAX + 1); returns its id. A group's name is not blank ("@cNameEmpty"), fits
    // its column ("@cTooLong", the SAP code too) and is no other group's, letter case aside
    // ("@cNameExists"); a group keeps its own name.
    int add(RightProof<rights::Dij>, const std::string& name, const std::string& sapCode);
    // Name and SAP code of the group, by the same rules.
    void update(RightProof<rights::Dij>, int id, const std::string& name, const std::string& sapCode);
    void remove(RightProof<rights::Dij>, int id);

    // The zone names, by digit.
    std::vector<ZoneName> zones() const;
    // A zone's name, by the rules of a group's name among the zones.
    void renameZone(RightProof<rights::Dij>, const std::string& digit, const std::string& name);

private:
    std::string folder_;
};

}  // namespace klv
