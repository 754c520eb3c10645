// The users of the desktop program (ppp.db: level Q2, name Q3, salted password PASS) and the
// descriptions of the access levels (dscr.db) in the shared data folder, as the users window
// keeps them. Every change is checked against the rights of who makes it: an administrator
// (level 10, or full access) works on every user; anybody else only on the own row, without
// changing the own level and without creating users.
#pragma once

#include "platform/rights/rightproof.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace klv {

inline constexpr const char* kUsersTable = "ppp.db";
inline constexpr const char* kLevelTexts = "dscr.db";
inline constexpr int kAdminLevel = 10;

struct UserRow {
    std::string name;
    int level = 0;
};

// Refused by the rights of the user who asked.
class RightsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class UserStore {
public:
    // actorLevel: the logged-in level (1..10, 255 full access); actorName: the logged-in user.
    UserStore(std::string sharedDataPath, int actorLevel, std::string actorName);

    bool isAdmin() const { return level_ > 9; }
    // Creates ppp.db and dscr.db when missing (no rows). Throws DbError.
    void ensureTables(RightProof<rights::PasswSet>);
    // The users the actor may see, by name: every user for an administrator, else the own row.
    std::vector<UserRow> users() const;
    std::optional<UserRow> user(const std::string& name) const;
    int countNamed(const std::string& name) const;
    std::string description(int level) const;

    // Administrators only: a user of that name gets the password and level; a new name is added.
    // Returns true when a user was added.
    bool createOrReplace(RightProof<rights::PasswSet>, const std::string& name, const std::string& password, int level);
    void setDescription(RightProof<rights::PasswSet>, int level, const std::string& text);
    void remove(RightProof<rights::PasswSet>, const std::string& name);
    // The row of `name` gets newName and level, and the new password when one is given. A
    // name another user has is refused (std::invalid_argument).
    void update(RightProof<rights::PasswSet>, const std::string& name, const std::string& newName, int level,
                const std::optional<std::string>& newPassword);

    const std::string& actor() const { return actor_; }
    void setActor(std::string name) { actor_ = std::move(name); }

private:
    void mayChange(const std::string& name) const;

    std::string folder_;
    int level_;
    std::string actor_;
};

}  // namespace klv
