// The user of this run of the desktop program: the access level and name the login gave, and the
// event-log writer that every window calls (Writelog). The login dialog fills it in; windows
// that write to the event log or look at the level receive it.
#pragma once

#include "main/core/users/commandrights.h"
#include "main/core/users/logincheck.h"
#include "platform/log/eventlog.h"

#include <string>
#include <string_view>

namespace klv {

class UserSession {
public:
    explicit UserSession(std::string sharedDataPath) : shared_(sharedDataPath), log_(std::move(sharedDataPath)) {}

    int AccessLevel = kNoAccess;  // 0 not logged in, 1..10 a user's level, 255 full access
    std::string LoggedUser;       // the trimmed name of the last successful login

    // Appends one event row with the logged-in user's name.
    void Writelog(std::string_view text) { log_.write(LoggedUser, text); }
    bool LogDisabled() const { return log_.disabled(); }

    // What the user's level may use of the program's commands.
    CommandRights rights() const { return CommandRights(shared_, AccessLevel); }

private:
    std::string shared_;
    EventLog log_;
};

}  // namespace klv
