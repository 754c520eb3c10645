#include "calc/workrow.h"

#include "calc/chunkmemory.h"
#include "calc/readahead.h"
#include "calc/recordbytes.h"
#include "platform/store/database.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <limits>
#include <thread>

namespace klv::calc {

namespace {

constexpr const char* kColumns =
    "EXT, DDATE, START, DUR, CALLED, CO, IMP, TRF, PIN, ACC, OFFICIAL, N_VAL, EXTCLASS, OUT, NOD, DT, IN_, RING";
constexpr uint8_t kHasDate = 1, kData = 2, kIncoming = 4;

// A DDATE's text as it is filed: "YYYY-MM-DD", also where the table holds a timestamp.
void fileDateText(const std::optional<Date>& date, std::string_view text, std::string& dateText)
{
    if (date && text.size() != 10)
        dateText = date->toIso();
    else
        dateText.assign(text);
}

// The date of a DDATE text, and the text as it is filed.
void readDate(std::string_view text, std::optional<Date>& date, std::string& dateText)
{
    date = Date::fromIso(text);
    fileDateText(date, text, dateText);
}

void readRow(const Statement& st, WorkRow& r)
{
    r.ext.assign(st.field(0).textView());
    if (st.field(1).isText()) {
        readDate(st.field(1).textView(), r.date, r.dateText);
    } else {
        r.date = st.field(1).date();
        fileDateText(r.date, st.field(1).textView(), r.dateText);
    }
    r.start = st.field(2).integer();
    r.duration = st.field(3).integer();
    r.called.assign(st.field(4).textView());
    r.co.assign(st.field(5).textView());
    r.pulses = st.field(6).integer();
    r.trf.assign(st.field(7).textView());
    r.pin.assign(st.field(8).textView());
    r.acc.assign(st.field(9).textView());
    r.official.assign(st.field(10).textView());
    r.netValue = st.field(11).real();
    r.extClass.assign(st.field(12).textView());
    r.out.assign(st.field(13).textView());
    r.nod.assign(st.field(14).textView());
    r.data = st.field(15).boolean();
    r.incoming = st.field(16).boolean();
    r.ring = st.field(17).integer();
}

// The compact form of the current row of a statement whose fields are f (in the order of
// kColumns), as encodeWorkRow writes the row readRow reads, without the row in between. DDATE is
// a text.
void encodeTableRow(const Field* f, std::string& dateText, std::string& out)
{
    std::optional<Date> date;
    readDate(f[1].textView(), date, dateText);
    RecordBytesWriter w(out);
    w.text(f[0].textView());
    w.text(dateText);
    for (int i : {4, 5, 7, 8, 9, 10, 12, 13, 14})
        w.text(f[i].textView());
    w.byte(static_cast<uint8_t>((date ? kHasDate : 0) | (f[15].boolean() ? kData : 0)
                                | (f[16].boolean() ? kIncoming : 0)));
    if (date)
        for (int v : {date->year, date->month, date->day})
            w.number(v);
    for (int i : {2, 3, 6, 17})
        w.number(f[i].integer());
    w.real(f[11].real());
}

// A text of at most 15 bytes as 16 bytes read as two big-endian numbers: its bytes, zeros,
// and its length last. They compare as SQLite's BINARY collation compares texts: byte by byte,
// and of two texts that agree as far as the shorter goes, the shorter first.
bool dateKey(std::string_view text, uint64_t& high, uint64_t& low)
{
    if (text.size() > 15)
        return false;
    unsigned char bytes[16] = {};
    std::memcpy(bytes, text.data(), text.size());
    bytes[15] = static_cast<unsigned char>(text.size());
    high = low = 0;
    for (int i = 0; i < 8; ++i) {
        high = high << 8 | bytes[i];
        low = low << 8 | bytes[i + 8];
    }
    return true;
}

// The cores this process may run on: fewer than the machine's where it is bound to some.
unsigned coresOfThisProcess()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return std::max(1, CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

// Tables of at least this many rows have their forms read ahead.
constexpr size_t kDecodeAheadRows = 4096;
// Readers side by side: never more than this many, each for at least partRows rows; each reader
// reads parts of the table until none is left.
constexpr unsigned kMaxReaders = 4;
constexpr unsigned kPartsPerReader = 4;
// A form's place: the part in the top byte, its place in the part's chunks below.
constexpr int kPartShift = 56;
constexpr uint64_t kInPart = (uint64_t{1} << kPartShift) - 1;

}  // namespace

void encodeWorkRow(const WorkRow& r, std::string& out)
{
    RecordBytesWriter w(out);
    for (const std::string* s :
         {&r.ext, &r.dateText, &r.called, &r.co, &r.trf, &r.pin, &r.acc, &r.official, &r.extClass, &r.out, &r.nod})
        w.text(*s);
    w.byte(static_cast<uint8_t>((r.date ? kHasDate : 0) | (r.data ? kData : 0) | (r.incoming ? kIncoming : 0)));
    if (r.date)
        for (int v : {r.date->year, r.date->month, r.date->day})
            w.number(v);
    for (int64_t v : {r.start, r.duration, r.pulses, r.ring})
        w.number(v);
    w.real(r.netValue);
}

void decodeWorkRow(std::string_view in, WorkRow& r)
{
    RecordBytesReader rd(in);
    for (std::string* s :
         {&r.ext, &r.dateText, &r.called, &r.co, &r.trf, &r.pin, &r.acc, &r.official, &r.extClass, &r.out, &r.nod})
        s->assign(rd.text());
    const uint8_t flags = rd.byte();
    if (flags & kHasDate) {
        Date d;
        for (int* v : {&d.year, &d.month, &d.day})
            *v = static_cast<int>(rd.number());
        r.date = d;
    } else {
        r.date.reset();
    }
    r.data = flags & kData;
    r.incoming = flags & kIncoming;
    for (int64_t* v : {&r.start, &r.duration, &r.pulses, &r.ring})
        *v = rd.number();
    r.netValue = rd.real();
    if (rd.position() != in.size())
        throw std::runtime_error("Damaged call record in memory");
}

struct WorkTableRows::Part {
    explicit Part(size_t chunkBytes) : chunks(chunkBytes) {}
    RecordChunks chunks;
    std::vector<Entry> entries;
};

// The readers that read the parts of a table side by side, each on a connection of its own.
struct WorkTableRows::Reading {
    std::vector<std::pair<int64_t, int64_t>> bounds;  // first and last rowid of each part
    std::atomic<unsigned> nextPart{0};
    std::atomic<bool> stop{false};  // a part is left to SQLite, a reader failed, or nobody waits
    std::atomic<size_t> held{0};    // bytes the parts hold
    std::vector<std::exception_ptr> errors;
    std::vector<std::thread> threads;

    ~Reading() { join(); }
    void join()
    {
        for (std::thread& t : threads)
            if (t.joinable())
                t.join();
    }
};

WorkTableRows::WorkTableRows(Database& db, const std::string& table, size_t memoryLimit, int64_t partRows)
    : db_(db), quoted_(quoteIdent(table)), limit_(memoryLimit), partRows_(std::max<int64_t>(partRows, 1))
{
}

WorkTableRows::~WorkTableRows()
{
    // Readers still at work end with their part; the forms go once they are done.
    decoder_.reset();
    if (reading_) {
        reading_->stop = true;
        reading_->join();
    }
}

int64_t WorkTableRows::count()
{
    // Rows sorted in memory are counted there, without another pass over the table.
    start();
    if (mode_ == Mode::Memory)
        return static_cast<int64_t>(order_.size());
    Statement st = db_.prepare("SELECT COUNT(*) FROM " + quoted_);
    return st.next() ? st.field(0).integer() : 0;
}

void WorkTableRows::start()
{
    if (mode_ != Mode::NotStarted)
        return;
    if (readIntoMemory()) {
        mode_ = Mode::Memory;
        inMemory_ = true;
        // Reading the forms takes a good part of the time a row needs: a larger table has them
        // read ahead, while the caller works on the rows before.
        if (order_.size() >= kDecodeAheadRows && coresOfThisProcess() > 1)
            decoder_ = std::make_unique<ReadAhead<WorkRow>>([this, n = size_t{0}](WorkRow& row) mutable {
                if (n == order_.size())
                    return false;
                decodeAt(n++, row);
                return true;
            });
    } else {
        forgetMemory();
        mode_ = Mode::Sql;
        rows_ = db_.prepare(std::string("SELECT ") + kColumns + " FROM " + quoted_ + " ORDER BY DDATE, START, rowid");
    }
}

bool WorkTableRows::readPart(Database& db, int64_t first, int64_t last, std::atomic<size_t>& held, uint64_t partNumber,
                             Part& part) const
{
    // Read in the order written, which is the last key of the order; dates of text and whole
    // starts are compared here as SQLite compares them. Anything else is left to SQLite.
    Statement st = db.prepare(std::string("SELECT ") + kColumns + " FROM " + quoted_
                              + " WHERE rowid BETWEEN :first AND :last ORDER BY rowid");
    st.bind("first", first).bind("last", last);
    // The fields once: each reads the current row of the statement.
    std::vector<Field> f;
    for (int i = 0; i < 18; ++i)
        f.push_back(st.field(i));
    std::string dateText, form;
    size_t told = 0;
    while (st.next()) {
        if (!f[1].isText() || !f[2].isInteger())
            return false;
        Entry e{};
        if (!dateKey(f[1].textView(), e.dateHigh, e.dateLow))
            return false;
        e.start = f[2].integer();
        form.clear();
        encodeTableRow(f.data(), dateText, form);
        const uint64_t where = part.chunks.append(form);
        if (where > kInPart)
            return false;
        e.where = partNumber << kPartShift | where;
        part.entries.push_back(e);
        // The memory of all parts counts against the limit; a part tells what it grew by.
        const size_t holds = part.chunks.held() + part.entries.capacity() * sizeof(Entry);
        if (holds != told) {
            const size_t grown = holds - told;
            told = holds;
            if (held.fetch_add(grown) + grown > limit_)
                return false;
        }
    }
    // Work tables are mostly written in time order already.
    if (!std::is_sorted(part.entries.begin(), part.entries.end(), before))
        std::sort(part.entries.begin(), part.entries.end(), before);
    return true;
}

bool WorkTableRows::before(const Entry& a, const Entry& b)
{
    if (a.dateHigh != b.dateHigh)
        return a.dateHigh < b.dateHigh;
    if (a.dateLow != b.dateLow)
        return a.dateLow < b.dateLow;
    if (a.start != b.start)
        return a.start < b.start;
    return a.where < b.where;
}

void WorkTableRows::readAhead()
{
    if (mode_ != Mode::NotStarted || reading_)
        return;
    // The range of rowids, cut into parts of about equal spans, more parts than readers, so that
    // a reader that is done early takes the next. What the caller wrote in an open transaction is
    // seen by its own connection only: then the table is read as a whole, by that connection.
    int64_t low = 0, high = -1;
    if (!db_.inTransaction()) {
        Statement range = db_.prepare("SELECT MIN(rowid), MAX(rowid) FROM " + quoted_);
        if (range.next() && !range.field(0).isNull()) {
            low = range.field(0).integer();
            high = range.field(1).integer();
        }
    }
    const uint64_t span = high >= low ? static_cast<uint64_t>(high) - static_cast<uint64_t>(low) + 1 : 0;
    const unsigned cores = coresOfThisProcess();
    const unsigned readers = static_cast<unsigned>(
        std::clamp<uint64_t>(span / static_cast<uint64_t>(partRows_), 1, std::min(cores, kMaxReaders)));
    const unsigned parts = readers == 1 ? 1 : readers * kPartsPerReader;
    reading_ = std::make_unique<Reading>();
    for (unsigned i = 0; i < parts; ++i) {
        const auto from = [&](unsigned k) { return low + static_cast<int64_t>(span / parts * k); };
        reading_->bounds.emplace_back(i == 0 ? std::numeric_limits<int64_t>::min() : from(i),
                                      i + 1 == parts ? std::numeric_limits<int64_t>::max() : from(i + 1) - 1);
    }
    // Chunks small enough that the parts' last, part-filled chunks take little of the limit.
    const size_t chunkBytes = std::min(chunkmemory::kChunkBytes, std::max<size_t>(limit_ / (parts * 4), 1));
    for (unsigned i = 0; i < parts; ++i)
        parts_.push_back(std::make_unique<Part>(chunkBytes));
    partsRead_ = static_cast<int>(parts);
    if (readers == 1)
        return;  // read by this connection when the rows are asked for
    Reading& rd = *reading_;
    rd.errors.resize(readers);
    for (unsigned r = 0; r < readers; ++r)
        rd.threads.emplace_back([this, &rd, r] {
            try {
                Database own(db_.folder());
                // A reader passes over its rows once: a small page cache does, and takes no
                // fresh memory of its own for every run.
                own.exec("PRAGMA cache_size=-256");
                readParts(own, rd);
            } catch (...) {
                rd.errors[r] = std::current_exception();
                rd.stop = true;
            }
        });
}

void WorkTableRows::readParts(Database& db, Reading& rd)
{
    for (unsigned i; !rd.stop && (i = rd.nextPart++) < rd.bounds.size();)
        if (!readPart(db, rd.bounds[i].first, rd.bounds[i].second, rd.held, i, *parts_[i]))
            rd.stop = true;
}

bool WorkTableRows::readIntoMemory()
{
    readAhead();
    // This connection takes the parts no reader has taken yet (all of them where there is none).
    readParts(db_, *reading_);
    reading_->join();
    // Stopped early: by a part left to SQLite, or by a reader's error, which is the caller's.
    const std::unique_ptr<Reading> done = std::move(reading_);
    for (const std::exception_ptr& e : done->errors)
        if (e)
            std::rethrow_exception(e);
    if (done->stop)
        return false;
    mergeParts();
    return true;
}

void WorkTableRows::mergeParts()
{
    // Each part is in order: the next row is the head that comes first of the parts' heads.
    size_t total = 0;
    for (const auto& p : parts_)
        total += p->entries.size();
    order_.reserve(total);
    std::vector<size_t> head(parts_.size(), 0);
    auto headOf = [&](size_t part) -> const Entry& { return parts_[part]->entries[head[part]]; };
    // A heap of the parts with rows left, the part whose head comes first on top.
    auto later = [&](size_t a, size_t b) { return before(headOf(b), headOf(a)); };
    std::vector<size_t> heap;
    for (size_t i = 0; i < parts_.size(); ++i)
        if (!parts_[i]->entries.empty())
            heap.push_back(i);
    std::make_heap(heap.begin(), heap.end(), later);
    while (!heap.empty()) {
        std::pop_heap(heap.begin(), heap.end(), later);
        const size_t part = heap.back();
        order_.push_back(headOf(part).where);
        if (++head[part] < parts_[part]->entries.size())
            std::push_heap(heap.begin(), heap.end(), later);
        else
            heap.pop_back();
    }
    for (const auto& p : parts_)
        p->entries = std::vector<Entry>();
}

void WorkTableRows::decodeAt(size_t n, WorkRow& row) const
{
    // The forms lie in the order read, not in the order given: the one a few rows on is asked
    // for now, so that it is at hand when its turn comes.
    constexpr size_t kAhead = 8;
    if (n + kAhead < order_.size()) {
        const uint64_t ahead = order_[n + kAhead];
        __builtin_prefetch(parts_[ahead >> kPartShift]->chunks.address(ahead & kInPart));
    }
    const uint64_t where = order_[n];
    decodeWorkRow(parts_[where >> kPartShift]->chunks.at(where & kInPart), row);
}

void WorkTableRows::forgetMemory()
{
    decoder_.reset();
    order_.clear();
    order_.shrink_to_fit();
    parts_.clear();
}

const WorkRow* WorkTableRows::next()
{
    start();
    if (mode_ == Mode::Memory) {
        if (decoder_) {
            if (const WorkRow* row = decoder_->next())
                return row;
        } else if (at_ < order_.size()) {
            decodeAt(at_++, row_);
            return &row_;
        }
        forgetMemory();
        mode_ = Mode::Ended;
        return nullptr;
    }
    if (mode_ == Mode::Ended)
        return nullptr;
    if (!rows_.next()) {
        rows_ = Statement();
        mode_ = Mode::Ended;
        return nullptr;
    }
    readRow(rows_, row_);
    return &row_;
}

}  // namespace klv::calc
