// The login check of the desktop program against the users table ppp.db of the shared data
// folder: name (blanks around it ignored) and password (exactly as typed) give the user's
// access level 1 to 10; the master code gives full access.
#pragma once

#include "main/core/users/mastercode.h"

#include <string>
#include <string_view>

namespace klv {

inline constexpr int kNoAccess = 0;
inline constexpr int kFullAccess = 255;

struct LoginResult {
    int level = kNoAccess;  // 0 refused, 1..10 a user's level, 255 full access
    std::string user;       // the trimmed name of a user who logged in; empty otherwise
    bool byMasterCode = false;
};

class LoginChecker {
public:
    LoginChecker(std::string sharedDataPath, MasterCode masterCode)
        : folder_(std::move(sharedDataPath)), master_(std::move(masterCode))
    {
    }

    // False when ppp.db is missing or has no rows: an installation without users asks nobody.
    bool hasUsers() const;
    // One login attempt. Throws DbError when the users table cannot be read.
    LoginResult check(std::string_view userName, std::string_view password) const;

private:
    std::string folder_;
    MasterCode master_;
};

}  // namespace klv
