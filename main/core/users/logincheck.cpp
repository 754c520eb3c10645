#include "main/core/users/logincheck.h"

#include "platform/security/password.h"
#include "platform/store/database.h"
#include "platform/text/trim.h"

namespace klv {

bool LoginChecker::hasUsers() const
{
    Database db(folder_);
    if (!db.tableExists("ppp.db"))
        return false;
    Statement q = db.prepare(R"(SELECT 1 FROM "ppp.db" LIMIT 1)");
    return q.next();
}

LoginResult LoginChecker::check(std::string_view userName, std::string_view password) const
{
    LoginResult result;
    if (master_.matches(password)) {
        result.level = kFullAccess;
        result.byMasterCode = true;
        return result;
    }
    const std::string name(trimBlanks(userName));
    if (name.empty())
        return result;
    Database db(folder_);
    // The digests are salted, so the password is checked row by row rather than in the query.
    Statement q = db.prepare(R"(SELECT Q2, PASS FROM "ppp.db" WHERE Q3 = :name ORDER BY rowid)");
    q.bind("name", name);
    while (q.next()) {
        const int64_t level = q["Q2"].integer(0);
        // Only levels 1 to 10 exist; any other value in the table grants nothing.
        if (level < 1 || level > 10)
            continue;
        if (verifyPassword(password, q["PASS"].text())) {
            result.level = static_cast<int>(level);
            result.user = name;
            return result;
        }
    }
    return result;
}

}  // namespace klv
