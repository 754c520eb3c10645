// The table checks of the table definitions library as the desktop program calls them: one
// call record per check, run by a TableChecks. The program runs them through the library it
// links (dbstrubinding.h); tests may record the calls instead.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace klv {

struct TableCheckCall {
    std::string name;                // the export: "CHKDB_MUNKA"
    std::string path;                // folder, ending in "/"
    std::vector<std::string> texts;  // further text arguments, in order
    std::optional<bool> flag;        // the Boolean argument of the checks that take one
    std::optional<int32_t> number;   // the integer argument of the checks that take one

    // "CHKDB_MUNKA(/data/site/, munka.dbf, false)", for messages and tests.
    std::string describe() const;
};

// The call of a check that takes a folder, a table file name and, for some, a Boolean flag.
inline TableCheckCall tableCheck(std::string name, std::string path, std::string table,
                                 std::optional<bool> flag = std::nullopt)
{
    TableCheckCall call;
    call.name = std::move(name);
    call.path = std::move(path);
    call.texts = {std::move(table)};
    call.flag = flag;
    return call;
}

class TableChecks {
public:
    virtual ~TableChecks() = default;
    // Runs one check. The checks report their own failures and return normally, except
    // CHKDB_DATCONV, whose failure is thrown to the caller.
    virtual void run(const TableCheckCall& call) = 0;
    // Drops every index of a table of folder; throws on failure.
    virtual void deleteIndexes(const std::string& folder, const std::string& table) = 0;
};

// A work table made anew and empty through the checks (CHKDB_MUNKA with recreate), as a
// re-pricing asks for it (repricing/repricing.h); checks must outlive it.
inline auto workTableRecreator(TableChecks& checks)
{
    return [&checks](const std::string& folder, const std::string& table) {
        checks.run(tableCheck("CHKDB_MUNKA", folder, table, true));
    };
}

}  // namespace klv
