// Whether a finished query's calls may still be shown to its session's user.

#include "web/core/pages.h"

namespace klv::web {

bool mayShowResult(PageContext& ctx)
{
    if (!ctx.session)
        return false;
    const Session& s = *ctx.session;
    // The rights as the request read them; the query's own fields do not change while the
    // request holds the session.
    const int rights = s.rights;
    if (!mayQuery(rights, s.query.reportType))
        return false;
    if (isAdmin(rights))
        return true;
    // A query without units showed every call, which only an administrator may ask for.
    return !s.query.units.allEmpty()
        && CheckUnitRights(ctx.data(), s.userId, s.query.site, ctx.config.singleSite, s.query.units);
}

}  // namespace klv::web
