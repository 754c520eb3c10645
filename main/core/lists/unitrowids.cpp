#include "main/core/lists/unitrowids.h"

#include "main/core/lists/sqlorder.h"
#include "platform/store/database.h"
#include "platform/store/rowbuffer.h"
#include "platform/store/textclean.h"
#include "platform/text/ascii.h"

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <tuple>

namespace klv::lists {

UnitSlots::UnitSlots(const std::vector<std::string>& codes, bool emptyCodeTakesNull)
{
    for (const std::string& code : codes) {
        const std::string bound(cleanColumnText(code, 0));
        const auto [it, added] = slotOf_.emplace(bound, slotOf_.size());
        slotOfCode_.push_back(it->second);
        if (bound.empty() && emptyCodeTakesNull)
            nullSlot_ = it->second;
    }
    count_ = slotOf_.size();
}

std::optional<size_t> UnitSlots::slotOfRow(const Field& unit) const
{
    if (unit.isNull())
        return nullSlot_;
    const std::string_view code = unit.textView();
    if (code.empty())
        return std::nullopt;  // an empty code is bound as NULL and matches no text
    const auto it = slotOf_.find(code);
    if (it == slotOf_.end())
        return std::nullopt;
    return it->second;
}

namespace {

// A date "YYYY-MM-DD" and a start second as one number that orders as the pair does (as
// callorder.cpp packs them); nullopt for any other form.
std::optional<uint64_t> packedKey(const Field& date, const Field& start)
{
    if (!date.isText() || !start.isInteger())
        return std::nullopt;
    const std::string_view d = date.textView();
    const int64_t s = start.integer();
    if (d.size() != 10 || d[4] != '-' || d[7] != '-' || s < 0 || s > 0xFFFFFFFFLL)
        return std::nullopt;
    uint64_t day = 0;
    for (const size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        const char c = d[i];
        if (c < '0' || c > '9')
            return std::nullopt;
        day = day * 10 + static_cast<uint64_t>(c - '0');
    }
    return day << 32 | static_cast<uint64_t>(s);
}

// The values a packed key stands for.
std::pair<Value, Value> unpacked(uint64_t key)
{
    const uint64_t day = key >> 32;
    char date[32];
    std::snprintf(date, sizeof date, "%04u-%02u-%02u", static_cast<unsigned>(day / 10000 % 10000),
                  static_cast<unsigned>(day / 100 % 100), static_cast<unsigned>(day % 100));
    return {Value(std::string(date)), Value(static_cast<int64_t>(key & 0xFFFFFFFFULL))};
}

}  // namespace

bool SlotDateOrder::follows(size_t slot, const Field& date, const Field& start)
{
    Last& last = last_[slot];
    const std::optional<uint64_t> key = packedKey(date, start);
    if (last.seen) {
        if (key && last.packed) {
            // The usual case costs a comparison of two numbers.
            if (*key < last.key)
                return false;
        } else {
            if (last.packed)
                std::tie(last.date, last.start) = unpacked(last.key);
            const Value d = date.value();
            const int byDate = compareSqlValues(last.date, d);
            if (byDate > 0 || (byDate == 0 && compareSqlValues(last.start, start.value()) > 0))
                return false;
        }
    }
    last.seen = true;
    last.packed = key.has_value();
    if (key) {
        last.key = *key;
    } else {
        last.date = date.value();
        last.start = start.value();
    }
    return true;
}

std::optional<std::vector<UnitRows>> unitRows(Database& db, const UnitRowQuery& query,
                                              const std::vector<std::string>& codes)
{
    const UnitSlots slots(codes, query.emptyCodeTakesNull);
    std::vector<UnitRows> perSlot(slots.count());
    SlotDateOrder order(slots.count());

    // The unit, the date order's fields, the merge mark, then N_VAL and DUR as TOTAL() reads them.
    Params params = query.params;
    std::string merged = "0";
    if (query.mergeBelow) {
        merged = "CASE WHEN N_VAL < :klv_limit THEN 1 ELSE 0 END";
        params.emplace_back("klv_limit", *query.mergeBelow);
    }
    Statement rows = db.prepare("SELECT rowid, " + query.unitColumn + ", DDATE, START, " + merged + ", N_VAL, DUR FROM "
                                + query.table + " WHERE " + query.condition + " ORDER BY rowid");
    rows.bindAll(params);
    while (rows.next()) {
        const std::optional<size_t> slot = slots.slotOfRow(rows.field(1));
        if (!slot)
            continue;
        if (query.dateOrder && !order.follows(*slot, rows.field(2), rows.field(3)))
            return std::nullopt;
        UnitRows& unit = perSlot[*slot];
        // A NULL reads as 0, which adds nothing, as TOTAL() skips it.
        const double value = rows.field(5).real();
        const double dur = rows.field(6).real();
        if (rows.field(4).integer() != 0) {
            unit.belowSum += value;
            unit.belowDur += dur;
            continue;
        }
        unit.restSum += value;
        unit.restDur += dur;
        unit.ids.push_back(rows.field(0).integer());
        ++unit.listed;
    }

    std::vector<UnitRows> out;
    out.reserve(codes.size());
    for (size_t i = 0; i < codes.size(); ++i)
        out.push_back(perSlot[slots.slotOfCode(i)]);
    return out;
}

namespace {

constexpr const char* kRowSource = "klv_unit_rows";

// The row source reads no buffer once the copy ends, also when it ends by an error.
class RowSourceUse {
public:
    explicit RowSourceUse(Database& db) : db_(db) {}
    ~RowSourceUse() { db_.useRowSource(kRowSource, nullptr); }
    RowSourceUse(const RowSourceUse&) = delete;
    RowSourceUse& operator=(const RowSourceUse&) = delete;
    void use(const RowBuffer& rows) { db_.useRowSource(kRowSource, &rows); }

private:
    Database& db_;
};

// One window's rows by slot, on their way from the reading thread to the writing one.
struct RowWindow {
    std::vector<RowBuffer> bySlot;
};

// Two windows that take turns: one is filled while the other is written.
class WindowQueue {
public:
    explicit WindowQueue(size_t slots)
    {
        for (RowWindow& w : windows_) {
            w.bySlot.resize(slots);
            empty_.push_back(&w);
        }
    }
    // An emptied window to fill; nullptr once the writing side gave up.
    RowWindow* takeEmpty()
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return !empty_.empty() || stopped_; });
        if (stopped_)
            return nullptr;
        RowWindow* w = empty_.back();
        empty_.pop_back();
        for (RowBuffer& b : w->bySlot)
            b.clear();
        return w;
    }
    void giveFilled(RowWindow* w)
    {
        change([&] { filled_.push_back(w); });
    }
    // The reading side is done: no more windows come.
    void finish()
    {
        change([&] { finished_ = true; });
    }
    // The next filled window in reading order; nullptr when the reading side is done.
    RowWindow* takeFilled()
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return !filled_.empty() || finished_; });
        if (filled_.empty())
            return nullptr;
        RowWindow* w = filled_.front();
        filled_.pop_front();
        return w;
    }
    void giveBack(RowWindow* w)
    {
        change([&] { empty_.push_back(w); });
    }
    // The writing side gives up: the reading side stops at its next window.
    void stop()
    {
        change([&] { stopped_ = true; });
    }

private:
    template <class F>
    void change(F&& f)
    {
        {
            std::lock_guard lock(mutex_);
            f();
        }
        changed_.notify_all();
    }

    RowWindow windows_[2];
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<RowWindow*> empty_;
    std::deque<RowWindow*> filled_;
    bool finished_ = false;
    bool stopped_ = false;
};

// The reading thread, stopped and joined however the writing side ends.
class ReaderThread {
public:
    template <class F>
    ReaderThread(WindowQueue& queue, F&& read) : queue_(queue), thread_(std::forward<F>(read))
    {
    }
    ~ReaderThread()
    {
        queue_.stop();
        thread_.join();
    }
    ReaderThread(const ReaderThread&) = delete;
    ReaderThread& operator=(const ReaderThread&) = delete;

private:
    WindowQueue& queue_;
    std::thread thread_;
};

int columnIndex(const std::vector<std::string>& columns, const std::string& name)
{
    for (size_t i = 0; i < columns.size(); ++i)
        if (equalsNoCase(columns[i], name))
            return static_cast<int>(i);
    throw std::invalid_argument("copyUnitRows: no column " + name);
}

}  // namespace

std::optional<std::vector<UnitRows>> copyUnitRows(Database& db, const UnitRowQuery& query,
                                                  const std::vector<std::string>& codes,
                                                  const std::vector<std::string>& columns,
                                                  const std::vector<std::string>& targets, int64_t windowRows)
{
    if (targets.size() != codes.size() || windowRows < 1)
        throw std::invalid_argument("copyUnitRows: a table per code and a window of rows");
    const UnitSlots slots(codes, query.emptyCodeTakesNull);
    std::vector<std::vector<size_t>> codesOfSlot(slots.count());
    for (size_t i = 0; i < codes.size(); ++i)
        codesOfSlot[slots.slotOfCode(i)].push_back(i);

    const int count = static_cast<int>(columns.size());
    const int unitAt = columnIndex(columns, query.unitColumn);
    const int dateAt = columnIndex(columns, "DDATE");
    const int startAt = columnIndex(columns, "START");
    const int valueAt = columnIndex(columns, "N_VAL");
    const int durAt = columnIndex(columns, "DUR");
    std::string list;
    for (const std::string& c : columns)
        list += (list.empty() ? "" : ", ") + quoteIdent(c);

    // The fields, then the merge mark.
    Params params = query.params;
    std::string merged = "0";
    if (query.mergeBelow) {
        merged = "CASE WHEN N_VAL < :klv_limit THEN 1 ELSE 0 END";
        params.emplace_back("klv_limit", *query.mergeBelow);
    }
    const std::string select = "SELECT " + list + ", " + merged + " FROM " + query.table
        + " WHERE rowid > :klv_from AND rowid <= :klv_to AND (" + query.condition + ") ORDER BY rowid";
    const std::string folder = db.folder();
    // The reading connection maps the file as far as the caller's does.
    Statement mapped = db.prepare("PRAGMA main.mmap_size");
    const int64_t mmapSize = mapped.next() ? mapped.field(0).integer() : 0;
    mapped.reset();

    db.defineRowSource(kRowSource, count);

    // The rows are read on a thread of their own through a connection of its own, a window ahead
    // of the statements that write them.
    WindowQueue queue(slots.count());
    std::vector<UnitRows> perSlot(slots.count());
    bool outOfOrder = false;
    std::exception_ptr readError;
    const auto readWindows = [&] {
        try {
            Database reader(folder);
            reader.exec("PRAGMA mmap_size = " + std::to_string(mmapSize));
            SlotDateOrder order(slots.count());
            Statement rows = reader.prepare(select);
            rows.bindAll(params);
            Statement range = reader.prepare("SELECT MIN(rowid), MAX(rowid) FROM " + query.table);
            range.next();
            const int64_t first = range.field(0).integer();
            const int64_t last = range.field(1).integer();
            range.reset();
            for (int64_t from = first - 1; from < last && !outOfOrder; from += windowRows) {
                RowWindow* window = queue.takeEmpty();
                if (!window)
                    break;  // the writing side gave up
                rows.bind("klv_from", from).bind("klv_to", from + windowRows);
                while (rows.next()) {
                    const std::optional<size_t> slot = slots.slotOfRow(rows.field(unitAt));
                    if (!slot)
                        continue;
                    if (query.dateOrder && !order.follows(*slot, rows.field(dateAt), rows.field(startAt))) {
                        outOfOrder = true;
                        break;
                    }
                    UnitRows& unit = perSlot[*slot];
                    // A NULL reads as 0, which adds nothing, as TOTAL() skips it.
                    const double value = rows.field(valueAt).real();
                    const double dur = rows.field(durAt).real();
                    if (rows.field(count).integer() != 0) {
                        unit.belowSum += value;
                        unit.belowDur += dur;
                        continue;
                    }
                    unit.restSum += value;
                    unit.restDur += dur;
                    ++unit.listed;
                    window->bySlot[*slot].append(rows, 0, count);
                }
                rows.reset();
                if (outOfOrder)
                    queue.giveBack(window);
                else
                    queue.giveFilled(window);
            }
        } catch (...) {
            readError = std::current_exception();
        }
        queue.finish();
    };

    {
        RowSourceUse source(db);
        ReaderThread reader(queue, readWindows);
        // Prepared while the first windows are read.
        std::vector<Statement> inserts;
        inserts.reserve(targets.size());
        for (const std::string& target : targets)
            inserts.push_back(db.prepare("INSERT INTO " + target + " (" + list + ") SELECT * FROM " + kRowSource));
        while (RowWindow* window = queue.takeFilled()) {
            for (size_t slot = 0; slot < window->bySlot.size(); ++slot) {
                if (window->bySlot[slot].empty())
                    continue;
                source.use(window->bySlot[slot]);
                for (size_t code : codesOfSlot[slot])
                    inserts[code].run();
            }
            queue.giveBack(window);
        }
    }
    if (readError)
        std::rethrow_exception(readError);
    if (outOfOrder)
        return std::nullopt;

    std::vector<UnitRows> out;
    out.reserve(codes.size());
    for (size_t i = 0; i < codes.size(); ++i)
        out.push_back(perSlot[slots.slotOfCode(i)]);
    return out;
}

}  // namespace klv::lists
