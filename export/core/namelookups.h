#pragma once
// The names an export shows in place of codes (LoadNameLookups): PIN code -> name, extension ->
// name, trunk port -> phone number, cost centre -> name, from the tables of the list's folder.
// The first row of a code counts (every version of a dated record is in the table); a table
// that does not exist simply finds nothing.

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace klv {
class Database;
}

namespace klv::exporter {

class NameLookups {
public:
    NameLookups() = default;
    explicit NameLookups(Database& db);

    std::optional<std::string> pinName(std::string_view code) const { return find(pins_, code); }
    std::optional<std::string> extensionName(std::string_view code) const { return find(extensions_, code); }
    std::optional<std::string> portNumber(std::string_view port) const { return find(ports_, port); }
    std::optional<std::string> costCentreName(std::string_view code) const { return find(costCentres_, code); }

private:
    using Map = std::unordered_map<std::string, std::string>;
    static std::optional<std::string> find(const Map& map, std::string_view code);
    static Map load(Database& db, const char* table, const char* key, const char* value);

    Map pins_;
    Map extensions_;
    Map ports_;
    Map costCentres_;
};

}  // namespace klv::exporter
