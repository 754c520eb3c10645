// Login and logout: the form of the login page posts to /login.html. Failed logins are logged
// and braked (loginbrake.h); the answer never tells whether the name or the password was wrong.

#include "common/utf8text.h"
#include "dbstru/klvdbstru.h"
#include "platform/security/password.h"
#include "web/core/pages.h"
#include "web/core/passwordchecks.h"
#include "web/core/sites.h"
#include "web/core/unitlists.h"
#include "web/core/webtables.h"

#include <algorithm>

namespace klv::web {

namespace {

// The answer to every failed login: it never tells whether the name or the password was wrong.
constexpr const char* kWrongLogin = "Hibás felhasználónév vagy jelszó.";
constexpr const char* kBusySessions =
    "A felhasználó minden munkamenetében lekérdezés fut. Próbálja újra, ha valamelyik elkészült.";

struct UserRow {
    std::string name;
    int rights = 0;
    int userId = 0;
};

// The user of that name and password; known tells whether the name is anybody's.
std::optional<UserRow> findUser(Database& data, const std::string& login, const std::string& password, bool& known)
{
    Statement st = data.prepare("SELECT \"Name\", \"RTypes\", \"UserID\", \"LoginPass\" FROM \"wwwUsers.db\" WHERE "
                                "\"LoginName\" = :login ORDER BY rowid");
    st.bind("login", login);
    bool checked = false;
    while (st.next()) {
        checked = true;
        if (verifyPassword(password, st.field(3).text()))
            return UserRow{st.field(0).text(), static_cast<int>(st.field(1).integer()),
                           static_cast<int>(st.field(2).integer())};
    }
    known = checked;
    // An unknown name takes as long as a wrong password, so the time does not tell them apart.
    if (!checked) {
        static const std::string unknown = hashPassword("-");
        verifyPassword(password, unknown);
    }
    return std::nullopt;
}

// The session starts on the first site the user may work with whose folder can be used, so that
// one site with a bad folder name does not shut everybody out; that site is refused only when
// chosen. When none can be used, the session still starts on the first, whose pages say why.
void startOnFirstSite(PageContext& ctx, Session& s)
{
    Database& data = ctx.data();
    std::vector<SiteRow> sites = readSites(data, SiteOrder::ById);
    if (sites.empty())
        return;
    const SiteChoice choice = chooseSite(data, s, sites, {});
    if (sites.empty())
        return;  // none the user may choose
    if (ctx.config.singleSite) {
        s.systemId = sites.front().sysId;
    } else if (choice.site >= 0) {
        s.systemId = choice.site;
        s.sysDataPath = choice.folder;
    } else {
        s.systemId = sites.front().sysId;
    }
    // The site the session opens keeps the rules of its tables, also after an outside tool
    // dropped them.
    const std::string& folder = ctx.config.singleSite || choice.site < 0 ? s.dataPath : s.sysDataPath;
    CHKDB_RULES(folder.c_str());
}

}  // namespace

std::string loggableText(std::string_view text)
{
    size_t cut = std::min<size_t>(text.size(), 64);
    while (cut < text.size() && cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;  // not inside a character
    std::string out;
    for (const char c : text.substr(0, cut))
        out += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c;
    return cut < text.size() ? out + "..." : out;
}

std::string shutOutMessage(int64_t seconds)
{
    return "Túl sok sikertelen próbálkozás. Próbálja újra " + std::to_string(seconds) + " másodperc múlva.";
}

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
    const std::string& peer = ctx.req.peer;
    // A name longer than any user's can never log in: it is refused before the brake counts it
    // or the log keeps it, so that long names hold no memory.
    if (utf8Length(login) > static_cast<size_t>(kLoginNameWidth)) {
        ctx.logLogin("Sikertelen belépés, túl hosszú felhasználónév (" + std::to_string(login.size()) + " bájt) ("
                     + peer + ")");
        ctx.answerErrorBox(200, kWrongLogin);
        return PageResult::Answered;
    }
    LoginBrake& brake = ctx.core.loginBrake();
    const std::string who = loggableText(login) + " (" + peer + ")";
    if (const int64_t wait = brake.waitSeconds(login, peer); wait > 0) {
        ctx.logLogin("Belépés elutasítva, túl sok sikertelen próbálkozás: " + who);
        ctx.answerErrorBox(200, shutOutMessage(wait));
        return PageResult::Answered;
    }
    bool known = false;
    std::optional<UserRow> user;
    // Tries sent at once all find the brake open as they come: it is asked again when a try's
    // turn comes, so that they are braked as tries in a row are.
    int64_t shutFor = 0;
    if (!login.empty()
        && ctx.core.passwordChecks().run([&] { return brake.standing(login, peer); },
                                         [&] {
                                             shutFor = brake.waitSeconds(login, peer);
                                             if (shutFor == 0)
                                                 user = findUser(ctx.data(), login, ctx.form("LoginPass"), known);
                                         },
                                         [&] { ctx.stillWanted(); })
            == PasswordChecks::Outcome::TurnedBack) {
        ctx.logLogin("Belépés most nem ellenőrizhető, túl sok próbálkozás vár: " + who);
        ctx.answerErrorBox(503, kTooManyTries);
        return PageResult::Answered;
    }
    if (shutFor > 0) {
        ctx.logLogin("Belépés elutasítva, túl sok sikertelen próbálkozás: " + who);
        ctx.answerErrorBox(200, shutOutMessage(shutFor));
        return PageResult::Answered;
    }
    if (!user) {
        const LoginBrake::Failure f = brake.failed(login, peer, known);
        // A name being guessed says from how many addresses.
        ctx.logLogin(
            "Sikertelen belépés: " + who
            + (f.waitSec > 0 ? ", újabb próba " + std::to_string(f.waitSec) + " másodperc múlva" : std::string())
            + (f.namePaced ? "; a névre " + std::to_string(f.nameFailures) + " sikertelen próba "
                       + std::to_string(f.nameAddresses) + " címről"
                           : std::string()));
        ctx.answerErrorBox(200, kWrongLogin);
        return PageResult::Answered;
    }
    brake.succeeded(login, peer);
    std::string id = randomHexId();
    while (ctx.core.sessions().find(id))
        id = randomHexId();
    auto session = std::make_shared<Session>(id, peer, user->name, ctx.config.dataPath, ctx.config.docDir, user->rights,
                                             user->userId);
    session->workRoom = ctx.core.workRoom();
    startOnFirstSite(ctx, *session);
    bool ended = false;
    ctx.session = ctx.core.sessions().add(std::move(session),
                                          static_cast<size_t>(std::max(1, ctx.config.sessionsPerUser)), &ended);
    if (!ctx.session) {
        // Each of the user's sessions waits for a query: none can give way.
        ctx.log("Belépés elutasítva, a felhasználó minden munkamenete lekérdezésre vár: " + who);
        ctx.answerErrorBox(503, kBusySessions);
        return PageResult::Answered;
    }
    if (ended)
        ctx.log("A felhasználó legrégebben használt munkamenete véget ért az új belépéssel: " + who);
    return PageResult::Home;
}

}  // namespace klv::web
