#pragma once
// The event-log rows written under the batch program's file name (its own rows and the pricing
// library's import summaries), as the options dialog's log page shows them.

#include <string>
#include <vector>

namespace klv::batch {

// "yyyy.mm.dd hh:mm:ss" + tab + event, one per row of log.db whose USR is user, ordered by DT.
// Throws DbError.
std::vector<std::string> eventLogLines(const std::string& sharedDataPath, const std::string& user);

}  // namespace klv::batch
