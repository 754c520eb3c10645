/*
 * Runs work and turns any exception into one shown message; currentErrorText rethrows the
 * exception in flight to read its text. A failure while building or showing the message is caught
 * as well and written to stderr, so nothing leaves the noexcept function.
 */
#include "dbstru/engine/guard.h"

#include "platform/notify/notifier.h"

#include <cstdio>
#include <exception>

namespace klv::dbstru {

std::string currentErrorText()
{
    try {
        throw;
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "Unknown error";
    }
}

bool guarded(std::string_view prefix, const std::function<void()>& work) noexcept
{
    // Declared outside the try so that the fallback prints whatever text was built.
    std::string text;
    try {
        work();
        return true;
    } catch (...) {
        try {
            text = std::string(prefix) + currentErrorText();
            showError(text);
        } catch (...) {
            // The message could not be shown: it still must not vanish.
            std::fprintf(stderr, "%s\n", text.empty() ? "Table check failed" : text.c_str());
        }
    }
    return false;
}

}  // namespace klv::dbstru
