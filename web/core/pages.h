#pragma once
// The page builders. Each answers through its PageContext or tells its caller what to answer.

#include "web/core/pagecontext.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace klv::web {

// Login and logout (POST /login.html).
PageResult PostLogin(PageContext& ctx);
// The home page, the preferences page and their forms (POST /home.html).
PageResult ShowHomePage(PageContext& ctx);
PageResult ShowPrefPage(PageContext& ctx);
PageResult PostHome(PageContext& ctx);
// The query form (GET /unit.html, and POST /unit.html to rebuild it for another site).
PageResult ShowUnitPage(PageContext& ctx);
// The query (POST /query.html), its result pages and the call-density picture.
PageResult PostQuery(PageContext& ctx);
PageResult ShowQueryPage(PageContext& ctx);
PageResult ShowBusyPage(PageContext& ctx);
// The administration pages.
PageResult ServeAdminPages(PageContext& ctx);
PageResult PostAdmin(PageContext& ctx);
PageResult PostSearch(PageContext& ctx);

// Replaces the user's remembered choices of one unit type by the non-empty lines.
void SaveUnitSelection(Database& data, int userId, int unitType, const std::vector<std::string>& lines);

// A text a user typed, as the log shows it: control characters replaced, at most 64 bytes.
std::string loggableText(std::string_view text);
// What a user shut out by the login brake is told.
std::string shutOutMessage(int64_t seconds);
// What a user is told whose password could not be checked now: too many tries wait for it.
inline constexpr const char* kTooManyTries =
    "A kiszolgáló most sok belépési kísérletet ellenőriz. Próbálja újra néhány másodperc múlva.";

// True when the session's user may still see the calls of its query's result: the right to query
// its direction and, unless an administrator, the right to each of its units. Asked at every
// request of a page, workbook or picture that shows them, since rights may be taken away.
bool mayShowResult(PageContext& ctx);

// True when the posted form carries the session's token.
bool formTokenMatches(const PageContext& ctx, const Session& session);

}  // namespace klv::web
