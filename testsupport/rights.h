// The proofs of rights that a test hands the stores and windows it drives, as the rights check
// hands them to a user who holds the entry.
#pragma once

#include "platform/rights/rightproof.h"

namespace klv {

struct RightsForTests {
    template <class Entry>
    static RightProof<Entry> grant()
    {
        return RightProof<Entry>();
    }
};

}  // namespace klv

namespace klvtest {

template <class Entry>
klv::RightProof<Entry> granted()
{
    return klv::RightsForTests::grant<Entry>();
}

}  // namespace klvtest
