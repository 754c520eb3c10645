#pragma once

#include "platform/rights/rightproof.h"

// Primary areas (Primer.db, shared data folder): an area code with its place and the provider
// that serves it. The table has no key; the editor keeps the codes unique.

#include <string>
#include <vector>

namespace klv {

struct PrimaryAreaRow {
    std::string code;  // Prk
    int place = 0;     // Hely_id
    int provider = 0;  // Szolg_id
};

class PrimaryAreas {
public:
    explicit PrimaryAreas(std::string sharedDataPath) : folder_(std::move(sharedDataPath)) {}

    // Every row, by code; none while the table is missing. Throws DbError.
    std::vector<PrimaryAreaRow> all() const;
    // Every distinct code, in order (the prefixes a trunk group can take).
    std::vector<std::string> codes() const;
    // A new area: its code is not blank ("@cCodeEmpty"), fits its column ("@cTooLong") and is
    // not listed already ("@cAreaExists"). Creates the table when it is missing.
    void add(RightProof<rights::Primer>, const PrimaryAreaRow& row);
    // Place and provider of every row of the code.
    void modify(RightProof<rights::Primer>, const PrimaryAreaRow& row);
    void remove(RightProof<rights::Primer>, const std::string& code);

private:
    std::string folder_;
};

}  // namespace klv
