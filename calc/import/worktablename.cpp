/*
 * Names a private work table from the process id, a counter of this process and a random salt, and
 * reads the process id back out of such a name, so that processRuns can tell whether the table's
 * maker is still alive. WorkTableProcess accepts only the exact shape PrivateWorkTableName writes.
 */
#include "calc/import/worktablename.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <random>

#include <unistd.h>

namespace klv::calc {

namespace {

// The digits of text from `from` up to `end`; false when there are none or something else.
bool digitsUpTo(std::string_view text, size_t from, char end, size_t& next)
{
    size_t i = from;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
        ++i;
    // No digits, the end of the text, or another character than `end` all give false; `next` is
    // set only on success.
    if (i == from || i >= text.size() || text[i] != end)
        return false;
    next = i + 1;
    return true;
}

}  // namespace

std::string PrivateWorkTableName()
{
    static std::atomic<unsigned> counter{0};
    std::random_device random;
    const unsigned salt = random();
    char name[96];
    // The atomic counter gives two threads of one process different numbers even when their salts
    // happen to match.
    std::snprintf(name, sizeof name, "tmp_%ld_%u_%08x.dbf", static_cast<long>(::getpid()), ++counter, salt);
    return name;
}

std::optional<long> WorkTableProcess(std::string_view table)
{
    constexpr std::string_view prefix = "tmp_";
    if (table.substr(0, prefix.size()) != prefix)
        return std::nullopt;
    size_t counterAt = 0, saltAt = 0;
    if (!digitsUpTo(table, prefix.size(), '_', counterAt) || !digitsUpTo(table, counterAt, '_', saltAt))
        return std::nullopt;
    const std::string_view salt = table.substr(saltAt);
    // Exactly eight characters before ".dbf", e.g. "0a1b2c3d.dbf" is twelve long.
    if (salt.size() != 12 || salt.substr(8) != ".dbf")
        return std::nullopt;
    for (char c : salt.substr(0, 8))
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
    // counterAt points past the second '_', so for "tmp_123_7_…" it is 8 and the id is 8 - 1 - 4 =
    // 3 characters, "123".
    const std::string_view pid = table.substr(prefix.size(), counterAt - 1 - prefix.size());
    // At most nine digits always fit a long, so stol cannot overflow.
    if (pid.size() > 9)
        return std::nullopt;
    return std::stol(std::string(pid));
}

bool processRuns(long pid)
{
    // kill with 0 or a negative id would address process groups, not one process.
    if (pid <= 0)
        return false;
    // A process of another user answers EPERM: it runs all the same.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

}  // namespace klv::calc
