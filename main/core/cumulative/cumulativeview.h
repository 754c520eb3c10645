#pragma once
// What the cumulative-list window shows of a list: its rows in the chosen order, narrowed by
// the tree navigation (all rows, the nodes only, or one node's subtree) and by the user's row
// filter. Headless, so that the window only draws what this answers.

#include "main/core/cumulative/cumulativerow.h"
#include "main/core/cumulative/gongysettings.h"

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace klv::cumulative {

// One condition of the row filter: a column of the list, an operator ("=", "<>", "<", ">")
// and the value as entered. Unit and name compare as text, the others as numbers; a value
// that is not a number passes no row.
struct RowCondition {
    std::string column;  // EGYSEG, NEV, INTDB, INTPR, MOBDB, MOBPR, NATDB, NATPR, LOCDB, LOCPR, DB, OSSZ
    std::string op;
    std::string value;
};

bool rowPasses(const CumulativeRow& row, const std::vector<RowCondition>& filter);

enum class ViewState { All = 0, Nodes = 1, UpOneLevel = 2, InNode = 3 };

class CumulativeView {
public:
    void setRows(std::vector<CumulativeRow> rows);
    const std::vector<CumulativeRow>& rows() const { return rows_; }

    void setOrder(SortOrder order) { order_ = order; }
    SortOrder order() const { return order_; }
    void setFilter(std::vector<RowCondition> filter) { filter_ = std::move(filter); }
    const std::vector<RowCondition>& filter() const { return filter_; }

    ViewState state() const { return state_; }
    const std::string& currentNode() const { return node_; }
    // "&Teljes kibontás", "&Legfelsö szint", "Egy szintet &fel" and "&Belép" on a shown row.
    void extractAll();
    void levelTop();
    void levelUp(const CumulativeRow& current);
    void stepIn(const CumulativeRow& current);

    // The rows shown, in order.
    std::vector<const CumulativeRow*> shown() const;

private:
    using NodeIndex = std::unordered_map<std::string, const CumulativeRow*>;
    bool inNode(const CumulativeRow& r, const NodeIndex& nodes) const;

    std::vector<CumulativeRow> rows_;
    SortOrder order_ = SortOrder::None;
    std::vector<RowCondition> filter_;
    ViewState state_ = ViewState::All;
    std::string node_;
};

}  // namespace klv::cumulative
