#pragma once
// The warnings of an import's readers, held until no write transaction of the import is open:
// a message box shown while the import holds its store would keep every other program's writes
// to that store waiting on a person.

#include <string>
#include <vector>

namespace klv::calc {

class HeldWarnings {
public:
    void add(std::string text) { texts_.push_back(std::move(text)); }
    bool empty() const { return texts_.empty(); }
    // Shows them in the order they came (notifier) and forgets them.
    void show();

private:
    std::vector<std::string> texts_;
};

}  // namespace klv::calc
