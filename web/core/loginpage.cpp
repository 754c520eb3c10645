// Login and logout: the form of the login page posts to /login.html.

#include "platform/security/password.h"
#include "web/core/pages.h"
#include "web/core/webtables.h"

namespace klv::web {

namespace {

struct UserRow {
    std::string name;
    int rights = 0;
    int userId = 0;
};

std::optional<UserRow> findUser(Database& data, const std::string& login, const std::string& password)
{
    Statement st = data.prepare("SELECT \"Name\", \"RTypes\", \"UserID\", \"LoginPass\" FROM \"wwwUsers.db\" WHERE "
                                "\"LoginName\" = :login ORDER BY rowid");
    st.bind("login", login);
    while (st.next())
        if (verifyPassword(password, st.field(3).text()))
            return UserRow{st.field(0).text(), static_cast<int>(st.field(1).integer()),
                           static_cast<int>(st.field(2).integer())};
    return std::nullopt;
}

}  // namespace

PageResult PostLogin(PageContext& ctx)
{
    if (!ctx.form("LogOut").empty()) {
        if (auto session = ctx.core.sessions().find(ctx.query("sessid"))) {
            if (!formTokenMatches(ctx, *session)) {
                ctx.answerErrorBox(403);
                return PageResult::Answered;
            }
            ctx.core.sessions().remove(session->id);
        }
        ctx.answerRedirect("../login.html");
        return PageResult::Answered;
    }

    const std::string login = ctx.form("LoginName");
    const auto user = login.empty() ? std::nullopt : findUser(ctx.data(), login, ctx.form("LoginPass"));
    if (!user) {
        ctx.answerErrorBox();
        return PageResult::Answered;
    }
    std::string id = randomHexId();
    while (ctx.core.sessions().find(id))
        id = randomHexId();
    ctx.session = ctx.core.sessions().add(std::make_shared<Session>(id, ctx.req.peer, user->name, ctx.config.dataPath,
                                                                    ctx.config.docDir, user->rights, user->userId));
    return PageResult::Home;
}

}  // namespace klv::web
