#pragma once
// The user's right to a window, asked where the window opens: every way to it meets the question,
// whatever control led there. A refusal is told with the window's caption.

#include "main/core/users/commandrights.h"

#include <optional>
#include <string_view>

namespace klv {

// Whether the window (its object name) may open for the user's level; tells the refusal when not.
bool mayOpenWindow(const CommandRights& rights, std::string_view window, std::string_view caption, int languageIndex);

// Tells that the user's level does not allow what the caption names.
void tellNoRight(std::string_view caption, int languageIndex);

// The proof of an entry for a window or a command that writes what the entry guards, asked where
// it opens or runs; the refusal told, with the caption, when the level lacks it.
template <class Entry>
std::optional<RightProof<Entry>> proveRight(const CommandRights& rights, std::string_view caption, int languageIndex)
{
    std::optional<RightProof<Entry>> proof = rights.prove<Entry>();
    if (!proof)
        tellNoRight(caption, languageIndex);
    return proof;
}

}  // namespace klv
