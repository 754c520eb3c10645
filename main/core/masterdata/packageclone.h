#pragma once
// Copying a package's place-by-place tariff choices and its current tariff tables into a new
// package, so that it starts out pricing like the one it was cloned from.

#include "platform/rights/rightproof.h"

#include <functional>
#include <string>

namespace klv {

// Called with the pass (0: place choices, 1: tariffs) and the share done in whole percent.
using CloneProgress = std::function<void(int pass, int percent)>;

// Copies the csomag.db rows of source as rows of target (a choice that priced with source's own
// tariffs prices with target's; one that borrowed from a third package keeps borrowing), then
// the current versions of source's tariffs as current versions of target's, all in one
// transaction. Throws DbError (nothing copied then).
void clonePackage(RightProof<rights::Szolg>, const std::string& sharedDataPath, int source, int target,
                  const CloneProgress& progress = {});

}  // namespace klv
