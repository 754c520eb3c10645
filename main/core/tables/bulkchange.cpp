/*
 * Sets one field to one value in the rows of a table whose key matches any of the given keys,
 * running one prepared UPDATE per key inside a single transaction.
 */
#include "main/core/tables/bulkchange.h"

#include "platform/grid/columntext.h"
#include "platform/store/database.h"

namespace klv {

void changeAll(AnyRight, const std::string& folder, const std::string& table, const std::string& keyField,
               const std::string& fieldName, const std::string& newValue, const std::vector<Value>& keys)
{
    Database db(folder);
    const ColumnInfo* target = db.column(table, fieldName);
    const ColumnInfo* key = db.column(table, keyField);
    if (!target || !key)
        throw DbError("No field " + (target ? keyField : fieldName) + " in " + table);
    // The text is converted only once, by the target column's declared type, and the same value is
    // then bound for every key.
    const Value value = textValue(newValue, columnKind(target->declaredType));
    Transaction tx(db);
    Statement update = db.prepare("UPDATE " + quoteIdent(table) + " SET " + quoteIdent(target->name) + " = :v WHERE "
                                  + quoteIdent(key->name) + " = :k");
    for (const Value& k : keys) {
        update.bind("v", value).bind("k", k);
        update.run();
    }
    tx.commit();
}

}  // namespace klv
