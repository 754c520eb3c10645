#include "testsupport/tablerows.h"

#include "platform/store/database.h"

namespace klv::testing {

void exec(const std::string& folder, const std::string& sql, const Params& params)
{
    Database db(folder);
    db.execute(sql, params);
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
    return st.next() ? st.field(0).text() : std::string("<none>");
}

}  // namespace klv::testing
