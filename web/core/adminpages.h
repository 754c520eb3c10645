#pragma once
// Shared pieces of the administration pages (the department tree, the unit lists and the edit
// forms of extensions, PIN codes and departments of one site).

#include "web/core/masterstore.h"
#include "web/core/pagecontext.h"

#include <optional>
#include <string>

namespace klv::web {

// The master tables of the session's site.
class SiteTables {
public:
    explicit SiteTables(PageContext& ctx);
    Database& db() { return own_ ? **own_ : ctx_.data(); }

private:
    PageContext& ctx_;
    std::optional<StorePool::Lease> own_;
};

// The parent of a department; nullopt when there is no such department. A blank code names the
// department without a code.
std::optional<std::string> departmentParent(Database& site, const std::string& code);

// True when dept is found walking up from start's parent. A loop of parent links ends the walk.
bool IsDeptAncestor(Database& site, const std::string& dept, const std::string& start);

// The row of a unit list that a link or form names (URL "row"), nullopt where none is named.
std::optional<int64_t> shownRow(const PageContext& ctx);

// The unit list of a department (admin_list.html).
PageResult ShowAdminList(PageContext& ctx, const std::string& deptCode);

}  // namespace klv::web
