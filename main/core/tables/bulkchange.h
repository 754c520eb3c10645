// Bulk change of the editing windows: one field set to one value in every row of a table whose
// key field equals one of the given keys, in one transaction.
#pragma once

#include "platform/rights/rightproof.h"
#include "platform/store/value.h"

#include <string>
#include <vector>

namespace klv {

// Sets fieldName to newValue (a text, converted to the column's type) in the rows of table
// (folder's database) whose keyField is one of keys. Throws DbError when a field is missing.
void changeAll(AnyRight, const std::string& folder, const std::string& table, const std::string& keyField,
               const std::string& fieldName, const std::string& newValue, const std::vector<Value>& keys);

}  // namespace klv
