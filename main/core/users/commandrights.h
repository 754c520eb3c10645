// The rights of the run's user over the program's commands: an entry of the main menu (its item's
// object name) is allowed or not for the user's level as menu.db says. The answer is read from
// menu.db at each question, so a command asks where it runs, not what its button showed.
#pragma once

#include "platform/rights/rightproof.h"

#include <optional>
#include <string>
#include <string_view>

namespace klv {

class CommandRights {
public:
    CommandRights(std::string sharedDataPath, int level) : shared_(std::move(sharedDataPath)), level_(level) {}

    // Full access allows every entry, levels 1 to 10 what menu.db gives them (a sub-item also
    // needs its main item), any other level nothing. Throws std::logic_error for a name that is
    // no entry of the menu, DbError when menu.db cannot be read.
    bool allows(std::string_view entry) const;
    // The right of a path of the program's table of paths (commandpaths.h).
    bool allowsPath(std::string_view window, std::string_view control) const;
    // The right to a window, asked where it opens: the entry of the paths that open it.
    bool allowsWindow(std::string_view window) const;
    // The proof that the stores of an entry ask of a write, when the level holds the entry.
    template <class Entry>
    std::optional<RightProof<Entry>> prove() const
    {
        if (!allows(Entry::entry))
            return std::nullopt;
        return RightProof<Entry>();
    }

    int level() const { return level_; }

private:
    std::string shared_;
    int level_;
};

}  // namespace klv
