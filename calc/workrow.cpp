#include "calc/workrow.h"

#include "calc/recordbytes.h"
#include "platform/store/database.h"

#include <algorithm>
#include <cstring>

namespace klv::calc {

namespace {

constexpr const char* kColumns =
    "EXT, DDATE, START, DUR, CALLED, CO, IMP, TRF, PIN, ACC, OFFICIAL, N_VAL, EXTCLASS, OUT, NOD, DT, IN_, RING";
constexpr size_t kChunkBytes = size_t{1} << 20;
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

// The compact form of the current row of st, as encodeWorkRow writes the row readRow reads,
// without the row in between. DDATE is a text.
void encodeTableRow(const Statement& st, std::string& dateText, std::string& out)
{
    std::optional<Date> date;
    readDate(st.field(1).textView(), date, dateText);
    RecordBytesWriter w(out);
    w.text(st.field(0).textView());
    w.text(dateText);
    for (int i : {4, 5, 7, 8, 9, 10, 12, 13, 14})
        w.text(st.field(i).textView());
    w.byte(static_cast<uint8_t>((date ? kHasDate : 0) | (st.field(15).boolean() ? kData : 0)
                                | (st.field(16).boolean() ? kIncoming : 0)));
    if (date)
        for (int v : {date->year, date->month, date->day})
            w.number(v);
    for (int i : {2, 3, 6, 17})
        w.number(st.field(i).integer());
    w.real(st.field(11).real());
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

WorkTableRows::WorkTableRows(Database& db, const std::string& table, size_t memoryLimit)
    : db_(db),
      quoted_(quoteIdent(table)),
      limit_(memoryLimit),
      chunks_(std::min(kChunkBytes, std::max<size_t>(memoryLimit, 1)))
{
}

int64_t WorkTableRows::count()
{
    // Rows sorted in memory are counted there, without another pass over the table.
    start();
    if (mode_ == Mode::Memory)
        return static_cast<int64_t>(entries_.size());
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
    } else {
        forgetMemory();
        mode_ = Mode::Sql;
        rows_ = db_.prepare(std::string("SELECT ") + kColumns + " FROM " + quoted_ + " ORDER BY DDATE, START, rowid");
    }
}

bool WorkTableRows::readIntoMemory()
{
    // Read in the order written, which is the last key of the order; dates of text and whole
    // starts are compared here as SQLite compares them. Anything else is left to SQLite.
    Statement st = db_.prepare(std::string("SELECT ") + kColumns + " FROM " + quoted_ + " ORDER BY rowid");
    std::string dateText;
    while (st.next()) {
        if (!st.field(1).isText() || !st.field(2).isInteger())
            return false;
        Entry e{};
        if (!dateKey(st.field(1).textView(), e.dateHigh, e.dateLow))
            return false;
        e.start = st.field(2).integer();
        scratch_.clear();
        encodeTableRow(st, dateText, scratch_);
        e.where = chunks_.append(scratch_);
        entries_.push_back(e);
        if (chunks_.held() + entries_.capacity() * sizeof(Entry) > limit_)
            return false;
    }
    auto before = [](const Entry& a, const Entry& b) {
        if (a.dateHigh != b.dateHigh)
            return a.dateHigh < b.dateHigh;
        if (a.dateLow != b.dateLow)
            return a.dateLow < b.dateLow;
        if (a.start != b.start)
            return a.start < b.start;
        return a.where < b.where;
    };
    // Work tables are mostly written in time order already.
    if (!std::is_sorted(entries_.begin(), entries_.end(), before))
        std::sort(entries_.begin(), entries_.end(), before);
    return true;
}

void WorkTableRows::forgetMemory()
{
    entries_.clear();
    entries_.shrink_to_fit();
    chunks_.release();
}

bool WorkTableRows::next(WorkRow& r)
{
    start();
    if (mode_ == Mode::Memory) {
        if (at_ < entries_.size()) {
            decodeWorkRow(chunks_.at(entries_[at_++].where), r);
            return true;
        }
        forgetMemory();
        mode_ = Mode::Ended;
        return false;
    }
    if (mode_ == Mode::Ended)
        return false;
    if (!rows_.next()) {
        rows_ = Statement();
        mode_ = Mode::Ended;
        return false;
    }
    readRow(rows_, r);
    return true;
}

}  // namespace klv::calc
