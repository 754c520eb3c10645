#include "main/core/lists/callorder.h"

#include "main/core/lists/sqlorder.h"
#include "platform/store/database.h"

#include <algorithm>
#include <numeric>
#include <utility>
#include <variant>

namespace klv::lists {

namespace {

// A date "YYYY-MM-DD" and a start second as one number that orders as the pair does; nullopt
// for any other form, which the general order then takes.
std::optional<uint64_t> packedKey(const Value& date, const Value& start)
{
    const auto* d = std::get_if<std::string>(&date.storage());
    const auto* s = std::get_if<int64_t>(&start.storage());
    if (!d || !s || d->size() != 10 || (*d)[4] != '-' || (*d)[7] != '-' || *s < 0 || *s > 0xFFFFFFFFLL)
        return std::nullopt;
    uint64_t day = 0;
    for (const size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        const char c = (*d)[i];
        if (c < '0' || c > '9')
            return std::nullopt;
        day = day * 10 + static_cast<uint64_t>(c - '0');
    }
    return day << 32 | static_cast<uint64_t>(*s);
}

// The common case: every key packs. nullopt (inner) when some key does not.
std::optional<std::optional<std::vector<int64_t>>> packedOrder(Database& db, const std::string& keySql,
                                                               const Params& params)
{
    std::vector<std::pair<uint64_t, int64_t>> keys;
    bool sorted = true;
    Statement q = db.prepare(keySql);
    q.bindAll(params);
    while (q.next()) {
        const auto key = packedKey(q.field(1).value(), q.field(2).value());
        if (!key)
            return std::nullopt;
        if (!keys.empty() && *key < keys.back().first)
            sorted = false;
        keys.emplace_back(*key, q.field(0).integer());
    }
    if (sorted)
        return std::optional<std::vector<int64_t>>{};
    // Row ids rise in table order, so that the pairs' order keeps it for equal keys.
    std::sort(keys.begin(), keys.end());
    std::vector<int64_t> ids;
    ids.reserve(keys.size());
    for (const auto& k : keys)
        ids.push_back(k.second);
    return std::optional<std::vector<int64_t>>{std::move(ids)};
}

std::optional<std::vector<int64_t>> generalOrder(Database& db, const std::string& keySql, const Params& params)
{
    struct Key {
        Value date, start;
        int64_t rowId;
    };
    std::vector<Key> keys;
    Statement q = db.prepare(keySql);
    q.bindAll(params);
    while (q.next())
        keys.push_back({q.field(1).value(), q.field(2).value(), q.field(0).integer()});
    const auto before = [&](size_t a, size_t b) {
        const int byDate = compareSqlValues(keys[a].date, keys[b].date);
        return byDate < 0 || (byDate == 0 && compareSqlValues(keys[a].start, keys[b].start) < 0);
    };
    std::vector<size_t> index(keys.size());
    std::iota(index.begin(), index.end(), size_t{0});
    if (std::is_sorted(index.begin(), index.end(), before))
        return std::nullopt;
    std::stable_sort(index.begin(), index.end(), before);
    std::vector<int64_t> ids;
    ids.reserve(index.size());
    for (size_t i : index)
        ids.push_back(keys[i].rowId);
    return ids;
}

}  // namespace

std::optional<std::vector<int64_t>> dateStartOrder(Database& db, const std::string& keySql, const Params& params)
{
    if (auto packed = packedOrder(db, keySql, params))
        return std::move(*packed);
    return generalOrder(db, keySql, params);
}

Value CopiedCallWatch::pass(const Value& date, const Value& start, const Value& value)
{
    if (seen_) {
        const int byDate = compareSqlValues(lastDate_, date);
        if (byDate > 0 || (byDate == 0 && compareSqlValues(lastStart_, start) > 0)) {
            inOrder_ = false;
            if (stopAtDisorder) {
                stopped_ = true;
                throw OutOfOrder();
            }
        }
    }
    seen_ = true;
    lastDate_ = date;
    lastStart_ = start;
    // TOTAL() adds each number as a double, in the order of the rows, and skips NULL.
    if (const auto* i = std::get_if<int64_t>(&value.storage()))
        total_ += static_cast<double>(*i);
    else if (const auto* d = std::get_if<double>(&value.storage()))
        total_ += *d;
    else if (!value.isNull())
        totalKnown_ = false;
    return start;
}

}  // namespace klv::lists
