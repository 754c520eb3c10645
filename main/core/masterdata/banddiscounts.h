#pragma once
// The band discount rules of a site (discnt.dbf, site folder): one named row per rule, each
// for one service package (szolg.db Sz_azon of the shared folder). The rule itself is
// common/banddiscount.h.

#include "common/banddiscount.h"
#include "platform/rights/rightproof.h"

#include <string>
#include <vector>

namespace klv {

struct BandDiscountRow {
    std::string name;
    int package = 0;  // Kod
    BandDiscountRule rule;
};

class BandDiscounts {
public:
    explicit BandDiscounts(std::string siteFolder) : folder_(std::move(siteFolder)) {}

    // Every rule, in table order. Throws DbError.
    std::vector<BandDiscountRow> all() const;
    // Refused "@cNoPackage" without a package; a rule's name is not blank ("@cNameEmpty") and
    // fits its column ("@cTooLong"). Two rules may share a name.
    void add(RightProof<rights::DisCount>, const BandDiscountRow& row);
    // Every row of the old name gets the new values, by the same rules of the name; returns the
    // rows changed.
    int modify(RightProof<rights::DisCount>, const std::string& oldName, const BandDiscountRow& row);
    // Deletes every row of the name.
    int remove(RightProof<rights::DisCount>, const std::string& name);

private:
    std::string folder_;
};

}  // namespace klv
