// A folder's tables read and changed by a test through the table store: rows as texts.
#pragma once

#include "platform/store/value.h"

#include <string>
#include <vector>

namespace klv::testing {

// Every row of a query, each field as text (NULL reads as "NULL").
using Rows = std::vector<std::vector<std::string>>;

void exec(const std::string& folder, const std::string& sql, const Params& params = {});
// Runs sql as a site older than the rules of table had it written: the table's rules (its
// triggers) are set aside meanwhile and come back as they were, naming nothing.
void execAsOlderSite(const std::string& folder, const std::string& table, const std::string& sql);
Rows rows(const std::string& folder, const std::string& sql, const Params& params = {});
// The first field of the first row as the table store reads it as text ("" for NULL);
// "<none>" when there is no row.
std::string one(const std::string& folder, const std::string& sql, const Params& params = {});

}  // namespace klv::testing
