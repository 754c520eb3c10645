/*
 * Manages the users table ppp.db and the level descriptions dscr.db for an acting user given by
 * level and name. Reads and writes check the actor: an administrator sees and changes every user,
 * while others see and change only their own row and never their level. Writes also need the
 * PasswSet proof, and passwords are stored only through hashPassword.
 */
#include "main/core/users/userstore.h"

#include "platform/security/password.h"
#include "platform/store/database.h"
#include "platform/words/wordtable.h"

namespace klv {

namespace {

std::string passType() { return "CHAR(" + std::to_string(kPasswordColumnWidth) + ")"; }

// The refusals of the user table, in the program's language.
const WordTable& userWords()
{
    // Built once, on the first call, and shared by every later call.
    static const WordTable table{
        {"@cOthers", "Más felhasználó adatait csak rendszergazda módosíthatja.",
         "Only an administrator may change another user.", ""},
        {"@cCreate", "Felhasználót csak rendszergazda hozhat létre.", "Only an administrator may create users.", ""},
        {"@cLevels", "A jogosultsági szint 1 és 10 között lehet.", "Access levels run from 1 to 10.", ""},
        {"@cNoUser", "Nincs ilyen felhasználó: ", "No such user: ", ""},
        {"@cNoName", "A felhasználónak neve is kell.", "A user needs a name.", ""},
        {"@cTaken", "Ilyen nevű felhasználó már van: ", "A user of this name exists already: ", ""},
    };
    return table;
}

}  // namespace

UserStore::UserStore(std::string sharedDataPath, int actorLevel, std::string actorName)
    : folder_(std::move(sharedDataPath)), level_(actorLevel), actor_(std::move(actorName))
{
}

void UserStore::ensureTables(RightProof<rights::PasswSet>)
{
    Database db(folder_);
    // Only missing tables are created; an existing table is left as it is, whatever its columns.
    if (!db.tableExists(kUsersTable))
        db.exec(R"(CREATE TABLE "ppp.db" ("Q2" SMALLINT, "Q3" CHAR(40), "PASS" )" + passType() + ")");
    if (!db.tableExists(kLevelTexts))
        db.exec(R"(CREATE TABLE "dscr.db" ("Ds" CHAR(255), "Id" SMALLINT))");
}

std::vector<UserRow> UserStore::users() const
{
    Database db(folder_);
    std::vector<UserRow> out;
    // A non-administrator gets at most the rows of their own name.
    Statement st = isAdmin() ? db.prepare(R"(SELECT "Q3", "Q2" FROM "ppp.db" ORDER BY "Q3")")
                             : db.prepare(R"(SELECT "Q3", "Q2" FROM "ppp.db" WHERE "Q3" = :name ORDER BY "Q3")");
    if (!isAdmin())
        st.bind("name", actor_);
    while (st.next())
        out.push_back({st.field(0).text(), static_cast<int>(st.field(1).integer())});
    return out;
}

std::optional<UserRow> UserStore::user(const std::string& name) const
{
    Database db(folder_);
    Statement st = db.prepare(R"(SELECT "Q3", "Q2" FROM "ppp.db" WHERE "Q3" = :name)");
    st.bind("name", name);
    if (!st.next())
        return std::nullopt;
    // When several rows share the name, the first row the query returns is used.
    return UserRow{st.field(0).text(), static_cast<int>(st.field(1).integer())};
}

int UserStore::countNamed(const std::string& name) const
{
    Database db(folder_);
    Statement st = db.prepare(R"(SELECT COUNT(*) FROM "ppp.db" WHERE "Q3" = :name)");
    st.bind("name", name);
    st.next();
    return static_cast<int>(st.field(0).integer());
}

std::string UserStore::description(int level) const
{
    Database db(folder_);
    Statement st = db.prepare(R"(SELECT "Ds" FROM "dscr.db" WHERE "Id" = :id)");
    st.bind("id", level);
    // A level with no description row gives an empty text.
    return st.next() ? st.field(0).text() : std::string();
}

void UserStore::mayChange(const std::string& name) const
{
    // An administrator may change anyone; others may change only a name equal to their own.
    if (!isAdmin() && name != actor_)
        throw RightsError(userWords().text("@cOthers"));
}

bool UserStore::createOrReplace(RightProof<rights::PasswSet>, const std::string& name, const std::string& password,
                                int level)
{
    if (!isAdmin())
        throw RightsError(userWords().text("@cCreate"));
    if (level < 1 || level > kAdminLevel)
        throw std::invalid_argument(userWords().text("@cLevels"));
    Database db(folder_);
    const Params params{{"pass", hashPassword(password)}, {"level", level}, {"name", name}};
    // The update runs first. If any row of the name changed, the user existed and false is
    // returned; otherwise a new row is inserted and true is returned. Every row of that name gets
    // the new password and level.
    if (db.execute(R"(UPDATE "ppp.db" SET "PASS" = :pass, "Q2" = :level WHERE "Q3" = :name)", params) > 0)
        return false;
    db.execute(R"(INSERT INTO "ppp.db" ("PASS", "Q2", "Q3") VALUES (:pass, :level, :name))", params);
    return true;
}

void UserStore::setDescription(RightProof<rights::PasswSet>, int level, const std::string& text)
{
    if (!isAdmin()) {
        // Others cannot choose a level; the description of their own level stays as it is.
        return;
    }
    Database db(folder_);
    // With no row for the level yet, the UPDATE changes 0 rows and the INSERT adds one.
    if (db.execute(R"(UPDATE "dscr.db" SET "Ds" = :ds WHERE "Id" = :id)", {{"ds", text}, {"id", level}}) == 0)
        db.execute(R"(INSERT INTO "dscr.db" ("Ds", "Id") VALUES (:ds, :id))", {{"ds", text}, {"id", level}});
}

void UserStore::remove(RightProof<rights::PasswSet>, const std::string& name)
{
    mayChange(name);
    Database db(folder_);
    // Every row of that name is deleted; a missing name deletes nothing and raises no error.
    db.execute(R"(DELETE FROM "ppp.db" WHERE "Q3" = :name)", {{"name", name}});
}

void UserStore::update(RightProof<rights::PasswSet>, const std::string& name, const std::string& newName, int level,
                       const std::optional<std::string>& newPassword)
{
    // Checks run in this order: name allowed, user exists, level in range, new name given, new
    // name free; nothing is written until all of them pass.
    mayChange(name);
    // The current row supplies the level that a non-administrator keeps.
    const auto current = user(name);
    if (!current)
        throw std::invalid_argument(userWords().text("@cNoUser") + name);
    // Nobody changes their own level but an administrator.
    if (!isAdmin())
        level = current->level;
    if (level < 1 || level > kAdminLevel)
        throw std::invalid_argument(userWords().text("@cLevels"));
    if (newName.empty())
        throw std::invalid_argument(userWords().text("@cNoName"));
    // Keeping the same name skips the free-name test, which would otherwise find the user itself.
    if (newName != name && countNamed(newName) > 0)
        throw std::invalid_argument(userWords().text("@cTaken") + newName);
    Database db(folder_);
    if (newPassword)
        db.execute(R"(UPDATE "ppp.db" SET "PASS" = :pass, "Q2" = :level, "Q3" = :new WHERE "Q3" = :name)",
                   {{"pass", hashPassword(*newPassword)}, {"level", level}, {"new", newName}, {"name", name}});
    else
        db.execute(R"(UPDATE "ppp.db" SET "Q2" = :level, "Q3" = :new WHERE "Q3" = :name)",
                   {{"level", level}, {"new", newName}, {"name", name}});
    // The actor's own name follows a rename, so later mayChange and users() calls still find their
    // row.
    if (name == actor_)
        actor_ = newName;
}

}  // namespace klv
