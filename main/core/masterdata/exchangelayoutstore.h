// The exchange record layouts of KOZPONT.DB in the shared data folder as the layout editor keeps
// them: one row per exchange type, every column but the name held as the text its control shows
// (numbers as digits, switches "1" / "0", the duration mode "0".."3"). What the columns mean to
// the import readers is theirs; this store only keeps them.
#pragma once

#include "platform/rights/rightproof.h"

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace klv {

class Database;

inline constexpr const char* kLayoutTable = "KOZPONT.DB";

enum class LayoutColumnKind { Number, Switch, Text, DurationMode };

struct LayoutColumn {
    const char* column;
    LayoutColumnKind kind;
};

// Every column of a layout but its name, in table order.
const std::vector<LayoutColumn>& layoutColumns();

// Column name -> the text of its control.
using LayoutValues = std::map<std::string, std::string>;

// The values of a new, empty layout: numbers "0", switches off, texts empty, mode "0".
LayoutValues emptyLayoutValues();

class LayoutInUse : public std::runtime_error {
public:
    explicit LayoutInUse(const std::string& name) : std::runtime_error(name) {}
};

class ExchangeLayoutStore {
public:
    explicit ExchangeLayoutStore(std::string sharedDataPath) : folder_(std::move(sharedDataPath)) {}

    // The layout names in name order. Throws DbError.
    std::vector<std::string> names() const;
    std::optional<LayoutValues> load(const std::string& name) const;
    // A new row of that name with the values. A number that is none throws std::invalid_argument.
    void insert(RightProof<rights::Sites>, const std::string& name, const LayoutValues& values);
    // Renames a layout and, in the same transaction, the exchange type of the sites that use it.
    void rename(RightProof<rights::Sites>, const std::string& name, const std::string& newName);
    // Every column but the name of the row `name`. A number that is none throws
    // std::invalid_argument and leaves the row as it was.
    void save(RightProof<rights::Sites>, const std::string& name, const LayoutValues& values);
    // Throws LayoutInUse while a site uses the layout; nothing is deleted then.
    void remove(RightProof<rights::Sites>, const std::string& name);
    // The sites whose exchange type is the layout, by name.
    std::vector<std::string> sitesUsing(const std::string& name) const;

private:
    static std::vector<std::string> sitesUsing(Database& db, const std::string& name);
    std::string folder_;
};

// A whole number as a numeric edit holds it: digits only (a leading minus allowed); nullopt for
// anything else, the empty text included.
std::optional<int> layoutNumber(const std::string& text);

}  // namespace klv
