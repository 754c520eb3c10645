/*
 * Each helper opens its own Database on the folder for that one call, so no connection outlives
 * it. rows and one bind params by name before stepping.
 */
#include "testsupport/tablerows.h"

#include "platform/store/database.h"

namespace klv::testing {

void exec(const std::string& folder, const std::string& sql, const Params& params)
{
    Database db(folder);
    db.execute(sql, params);
}

void execAsOlderSite(const std::string& folder, const std::string& table, const std::string& sql)
{
    Database db(folder);
    Transaction tx(db);
    // All triggers are read out before any is dropped. Everything runs in one transaction, so the
    // table gets its triggers back from their stored CREATE text when it commits.
    std::vector<std::pair<std::string, std::string>> triggers;
    Statement st = db.prepare("SELECT name, sql FROM sqlite_schema WHERE type = 'trigger' AND tbl_name = :t "
                              "COLLATE NOCASE");
    st.bind("t", table);
    while (st.next())
        triggers.emplace_back(st.field(0).text(), st.field(1).text());
    for (const auto& [name, create] : triggers)
        db.exec("DROP TRIGGER " + quoteIdent(name));
    db.exec(sql);
    for (const auto& [name, create] : triggers)
        db.exec(create);
    tx.commit();
}

Rows rows(const std::string& folder, const std::string& sql, const Params& params)
{
    Database db(folder);
    Statement st = db.prepare(sql);
    for (const auto& [name, value] : params)
        st.bind(name, value);
    Rows out;
    while (st.next()) {
        std::vector<std::string> row;
        for (int i = 0; i < st.columnCount(); ++i)
            row.push_back(st.field(i).isNull() ? "NULL" : st.field(i).value().toString());
        out.push_back(std::move(row));
    }
    return out;
}

std::string one(const std::string& folder, const std::string& sql, const Params& params)
{
    Database db(folder);
    Statement st = db.prepare(sql);
    for (const auto& [name, value] : params)
        st.bind(name, value);
    // Only the first row is stepped; any further rows are ignored.
    return st.next() ? st.field(0).text() : std::string("<none>");
}

}  // namespace klv::testing
