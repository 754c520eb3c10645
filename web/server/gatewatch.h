#pragma once
// What the build of a page sees of its connection at each step: the server stopping, the client
// gone, and room in the ledger for what the page holds. A page whose room is not there yet stops
// before any of its work and waits at the gate, in turn, for that room; one that no room could
// ever hold is refused.

#include "web/core/buildwatch.h"
#include "web/server/gateconnection.h"

#include <atomic>

namespace klv::web {

class GateWatch : public BuildWatch {
public:
    GateWatch(const std::atomic<bool>& stopping, const Ledger& ledger, GateConnection& c);
    void step(size_t bytesHeld) override;
    // The page's memory, and its answer's temporary file, taken before the build (what was
    // reserved ahead counts first); what the answer does not use of them goes back after it.
    void expect(size_t pageBytes) override;
    void party(std::string_view user) override;

private:
    const std::atomic<bool>& stopping_;
    const Ledger& ledger_;
    GateConnection& c_;
    size_t reserved_;
};

// The room a page of pageBytes takes on the disk for its answer: the page itself, or, compressed,
// an eighth of it (result pages shrink twenty-fold and more; more is reserved as it is written).
uint64_t pageDisk(uint64_t pageBytes, bool compressed);

}  // namespace klv::web
