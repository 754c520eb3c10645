#pragma once
// Values of the table store compared as SQL orders them, so that rows read in table order can be
// checked for an order or put into one without a sort in SQL.

#include "platform/store/value.h"

namespace klv::lists {

// -1, 0 or 1 as ORDER BY ranks a before, with or after b under the BINARY collation: NULL first,
// then numbers by value, then text byte by byte.
int compareSqlValues(const Value& a, const Value& b);

}  // namespace klv::lists
