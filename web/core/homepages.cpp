// The home page with the links the user's rights allow, the preferences page and the forms of
// both, which post to /home.html.

#include "platform/security/password.h"
#include "web/core/htmltext.h"
#include "web/core/optionlists.h"
#include "web/core/pages.h"
#include "web/core/passwordchecks.h"
#include "web/core/prefs.h"
#include "web/core/rights.h"
#include "web/core/webusers.h"

#include <climits>

namespace klv::web {

namespace {

std::string link(const std::string& href, std::string_view text)
{
    // The text is escaped but the href is not, so callers pass hrefs already written with &amp;.
    return "<a href=\"" + href + "\">" + htmlEscape(text) + "</a>";
}

// A position as the preferences form posts it ("&nbsp;3" comes as a no-break space and "3"):
// the characters in front of the first digit dropped, the rest read as a whole number; 0 when
// no number is left.
int positionField(std::string_view text)
{
    size_t i = 0;
    // A "-" also stops the skip and stays for wholeNumber, so "&nbsp;-1" reads as -1 rather than
    // 1.
    while (i < text.size() && !(text[i] >= '0' && text[i] <= '9') && text[i] != '-')
        ++i;
    return wholeNumber(text.substr(i)).value_or(0);
}

void savePrefs(PageContext& ctx, Session& s)
{
    UserPrefs p = readPrefs(ctx.data(), s.userId).value_or(defaultPrefs());
    for (int k = 0; k < kResultColumns; ++k) {
        const auto i = static_cast<size_t>(k);
        // Positions are posted counting from 1 and stored from 0; ShowPrefPage adds the 1 back
        // when it marks the chosen option. A column missing from the post reads as position 0, so
        // its index becomes -1 and it is hidden.
        p.index[i] = positionField(ctx.form("f" + std::to_string(k))) - 1;
        p.visible[i] = ctx.form("v" + std::to_string(k)) == "1";
    }
    const int rows = wholeNumber(ctx.form("MaxRows")).value_or(0);
    p.maxRows = rows > 0 ? rows : INT_MAX;  // "Mind" reads as 0: every row on one page
    // The session takes the new rows per page at once, before the table is written.
    s.rowsPerPage = p.maxRows;

    Database& data = ctx.data();
    Transaction tx(data);
    Params params{{"u", s.userId}, {"MaxRows", p.maxRows}};
    std::string sets = "\"MaxRows\" = :MaxRows";
    for (int k = 0; k < kResultColumns; ++k) {
        const std::string v = "V" + std::to_string(k), i = "I" + std::to_string(k);
        sets += ", " + quoteIdent(v) + " = :" + v + ", " + quoteIdent(i) + " = :" + i;
        params.emplace_back(v, p.visible[static_cast<size_t>(k)]);
        params.emplace_back(i, p.index[static_cast<size_t>(k)]);
    }
    // No row updated means the user has no preferences row yet, so one is inserted within the same
    // transaction.
    if (data.execute("UPDATE \"wwwPref.db\" SET " + sets + " WHERE \"UserID\" = :u", params) == 0)
        insertPrefs(data, s.userId, p);
    tx.commit();
}

// A new password needs the old one, which is braked as a login is; the home page then says
// whether the password changed, and why not.
void changePassword(PageContext& ctx, const Session& s)
{
    const auto refuse = [&](const std::string& why) {
        ctx.notice = "A jelszó nem változott: " + why;
        ctx.noticeIsFailure = true;
    };
    const std::string next = ctx.form("passwd1");
    // A blank or mismatched new password is refused before any database read or brake check.
    if (next.empty())
        return refuse("az új jelszó üres.");
    if (next != ctx.form("passwd2"))
        return refuse("a két új jelszó nem egyezik.");
    Database& data = ctx.data();
    Statement st = data.prepare("SELECT \"LoginName\", \"LoginPass\" FROM \"wwwUsers.db\" WHERE \"UserID\" = :u");
    st.bind("u", s.userId);
    if (!st.next())
        return refuse("a felhasználó nem található.");
    const std::string login = st.field(0).text();
    const std::string who = loggableText(login) + " (" + ctx.req.peer + ")";
    LoginBrake& brake = ctx.core.loginBrake();
    // A login and address still shut out are refused before the password check is queued.
    if (const int64_t wait = brake.waitSeconds(login, ctx.req.peer); wait > 0) {
        ctx.log("Jelszócsere elutasítva, túl sok sikertelen próbálkozás: " + who);
        return refuse(shutOutMessage(wait));
    }
    // The old password is checked and the new one digested within the password checks' share of
    // the processors.
    bool matches = false;
    std::string digest;
    const std::string stored = st.field(1).text();
    // Asked again when its turn comes, as a login's brake is (the user's other sessions may try at
    // the same time).
    int64_t shutFor = 0;
    if (ctx.core.passwordChecks().run([&] { return brake.standing(login, ctx.req.peer); },
                                      [&] {
                                          shutFor = brake.waitSeconds(login, ctx.req.peer);
                                          if (shutFor > 0)
                                              return;
                                          // The digest is made only when the old password matches,
                                          // so a wrong one costs a single verification.
                                          matches = verifyPassword(ctx.form("passwd0"), stored);
                                          if (matches)
                                              digest = hashPassword(next);
                                      },
                                      [&] { ctx.stillWanted(); })
        == PasswordChecks::Outcome::TurnedBack) {
        ctx.log("Jelszócsere most nem ellenőrizhető, túl sok próbálkozás vár: " + who);
        return refuse(kTooManyTries);
    }
    if (shutFor > 0) {
        ctx.log("Jelszócsere elutasítva, túl sok sikertelen próbálkozás: " + who);
        return refuse(shutOutMessage(shutFor));
    }
    if (!matches) {
        // Only a wrong old password is counted as a failure; a match is reported to the brake as a
        // success before the new digest is stored.
        brake.failed(login, ctx.req.peer);
        ctx.log("Sikertelen jelszócsere, hibás régi jelszó: " + who);
        return refuse("a régi jelszó hibás.");
    }
    brake.succeeded(login, ctx.req.peer);
    // The reading statement on wwwUsers.db is dropped before the same table is updated.
    st = Statement();
    data.execute("UPDATE \"wwwUsers.db\" SET \"LoginPass\" = :p WHERE \"UserID\" = :u",
                 {{"p", digest}, {"u", s.userId}});
    ctx.log("Password changed: " + s.userName);
    ctx.notice = "A jelszó megváltozott.";
}

void saveNodes(PageContext& ctx, const Session& s)
{
    std::vector<int> nodes;
    // Each chosen system comes as its own field or line; lines that are no whole number, such as
    // an empty one, are left out.
    for (const std::string& line : listField(ctx.req.body, "systems"))
        if (const auto nod = wholeNumber(line))
            nodes.push_back(*nod);
    setUserNodes(ctx.data(), s.userId, nodes);
}

}  // namespace

// Each link appears only when the rights allow it: the query links with rt=0 and rt=1, the admin
// links with rt=2 and rt=3; otherwise the tag is empty. NOTICE carries the outcome of the last
// post, such as a password change.
PageResult ShowHomePage(PageContext& ctx)
{
    if (!ctx.session)
        return PageResult::Timeout;
    const Session& s = *ctx.session;
    const int rights = s.rights;
    const std::string base = "sessid=" + s.id;
    PageTags tags;
    tags.markup("FULL_NAME", htmlForm(s.userName));
    tags.markup("RTOUT", mayQuery(rights, 0) ? link("unit.html?" + base + "&amp;rt=0", "Kimenő hívások") : "");
    tags.markup("RTIN", mayQuery(rights, 1) ? link("unit.html?" + base + "&amp;rt=1", "Bejövő hívások") : "");
    tags.markup("ADEXT", isAdmin(rights) ? link("admin.html?" + base + "&amp;rt=2", "Mellékek beállítása") : "");
    tags.markup("ADPIN", isAdmin(rights) ? link("admin.html?" + base + "&amp;rt=3", "Pinkódok beállítása") : "");
    tags.markup("NOTICE", ctx.noticeParagraph());
    ctx.answerTemplate("home.html", std::move(tags), {}, true);
    return PageResult::Answered;
}

PageResult ShowPrefPage(PageContext& ctx)
{
    if (!ctx.session)
        return PageResult::Timeout;
    const Session& s = *ctx.session;
    const UserPrefs p = readPrefs(ctx.data(), s.userId).value_or(defaultPrefs());
    PageTags tags;
    tags.text("USERNAME", s.userName);
    const std::string positions = positionOptions();
    for (int k = 0; k < kResultColumns; ++k) {
        const auto i = static_cast<size_t>(k);
        tags.markup("C" + std::to_string(k), p.visible[i] ? "checked" : "");
        tags.markup("N" + std::to_string(k), SelectNthOption(positions, p.index[i] + 1));
    }
    tags.markup("OPTMR", SelectNthOption(rowsPerPageOptions(), rowsPerPageChoice(p.maxRows)));
    tags.markup("OPTSYS", NodSelectOptions(ctx.data(), s.userId, kUserNodsTable));
    ctx.answerTemplate("pref.html", std::move(tags), {}, true);
    return PageResult::Answered;
}

PageResult PostHome(PageContext& ctx)
{
    // Only one action runs per post, in the order preferences, password, systems. A post naming
    // none, or one without a session, gets the error box.
    const bool prefs = ctx.form("SavePref") == "1";
    const bool nodes = ctx.form("savenod") == "1";
    const bool password = ctx.form("changepass") == "1";
    if (!ctx.session || !(prefs || nodes || password)) {
        ctx.answerErrorBox();
        return PageResult::Answered;
    }
    Session& s = *ctx.session;
    if (prefs)
        savePrefs(ctx, s);
    else if (password)
        changePassword(ctx, s);
    else
        saveNodes(ctx, s);
    return PageResult::Home;
}

}  // namespace klv::web
