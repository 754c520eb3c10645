#include "calc/import/importedcalls.h"

#include "calc/chunkmemory.h"
#include "calc/recordbytes.h"
#include "common/crashpoint.h"
#include "dbstru/layouts.h"
#include "platform/store/textclean.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>

namespace klv::calc {

int callColumnWidth(std::string_view column)
{
    for (const auto& c : layouts::kCallRecord)
        if (column == c.name)
            return declaredTextWidth(c.type);
    throw std::logic_error("not a call record column");
}

namespace {

constexpr int kChunkShift = 18;
constexpr size_t kChunkBytes = size_t{1} << kChunkShift;
static_assert(kChunkBytes == chunkmemory::kChunkBytes, "the calls' chunks come from the chunk memory");

// An entry: from the top, the call's day (17 bits: 0 for no date, which comes first as a NULL
// date in the work table, else days from 1899-12-31 on, to the year 2258), its start (19 bits,
// up to 145 hours) and where its form lies (28 bits: chunk and offset), which grows with every
// call and so keeps the order of calls of the same moment. A call whose day or start does not
// fit, rare and a sign of damaged data, sends the calls to the work table.
constexpr int kWhereBits = 28, kStartBits = 19, kDayBits = 17;
constexpr size_t kMaxChunks = size_t{1} << (kWhereBits - kChunkShift);
constexpr uint64_t kWhereMask = (uint64_t{1} << kWhereBits) - 1;
// The reading is said to be under way after as many calls as the work table took in a batch.
constexpr int64_t kReadingMark = 2000;

enum Flags : uint8_t { kSeparated = 1, kData = 2, kIncoming = 4, kHasValue = 8 };

// The widths of the texts of a work-table row, in the order they are kept.
struct Widths {
    int ext = callColumnWidth("EXT"), called = callColumnWidth("CALLED"), co = callColumnWidth("CO"),
        trf = callColumnWidth("TRF"), pin = callColumnWidth("PIN"), acc = callColumnWidth("ACC"),
        official = callColumnWidth("OFFICIAL"), extClass = callColumnWidth("EXTCLASS"), out = callColumnWidth("OUT"),
        nod = callColumnWidth("NOD");
};

const Widths& widths()
{
    static const Widths w;
    return w;
}

// The day and start of a call as the top bits of its entry; nullopt when they do not fit.
std::optional<uint64_t> orderKey(const ImportCall& c)
{
    int64_t day = 0;
    if (c.date.isValid()) {
        day = c.date.dayNumber();
        if (day < 1 || day >= (int64_t{1} << kDayBits))
            return std::nullopt;
    }
    if (c.start < 0 || c.start >= (int64_t{1} << kStartBits))
        return std::nullopt;
    return (static_cast<uint64_t>(day) << kStartBits | static_cast<uint64_t>(c.start)) << kWhereBits;
}

// A zero charge, which most calls have, takes no bytes.
bool hasValue(double v) { return v != 0 || std::signbit(v); }

// The texts of a call as the work table would read them back.
struct CallTexts {
    std::string_view ext, called, co, trf, pin, acc, official, extClass, out, nod;
};

void encode(const ImportCall& c, RowKind kind, std::string& out)
{
    const Widths& w = widths();
    RecordBytesWriter b(out);
    b.byte(static_cast<uint8_t>((kind == RowKind::Separated ? kSeparated : 0) | (c.data ? kData : 0)
                                | (c.incoming ? kIncoming : 0) | (hasValue(c.netValue) ? kHasValue : 0)));
    b.number(c.date.year);
    b.number(c.date.month);
    b.number(c.date.day);
    for (int64_t v : {c.start, c.duration, c.pulses, c.ring, c.chargeGroup})
        b.number(v);
    if (hasValue(c.netValue))
        b.real(c.netValue);
    b.text(cleanColumnText(c.ext, w.ext));
    b.text(cleanColumnText(c.called, w.called));
    b.text(cleanColumnText(c.co, w.co));
    b.text(cleanColumnText(c.trf, w.trf));
    b.text(cleanColumnText(c.pin, w.pin));
    b.text(cleanColumnText(c.acc, w.acc));
    b.text(cleanColumnText(c.official, w.official));
    b.text(cleanColumnText(c.extClass, w.extClass));
    b.text(cleanColumnText(c.out, w.out));
    b.text(cleanColumnText(c.nod, w.nod));
}

// The call of a record; its texts point into the record.
struct Decoded {
    uint8_t flags = 0;
    Date date;
    int64_t start = 0, duration = 0, pulses = 0, ring = 0, chargeGroup = 0;
    double netValue = 0;
    CallTexts t;
};

void decode(std::string_view record, Decoded& d)
{
    RecordBytesReader r(record);
    d.flags = r.byte();
    d.date.year = static_cast<int>(r.number());
    d.date.month = static_cast<int>(r.number());
    d.date.day = static_cast<int>(r.number());
    for (int64_t* v : {&d.start, &d.duration, &d.pulses, &d.ring, &d.chargeGroup})
        *v = r.number();
    d.netValue = d.flags & kHasValue ? r.real() : 0;
    for (std::string_view* s : {&d.t.ext, &d.t.called, &d.t.co, &d.t.trf, &d.t.pin, &d.t.acc, &d.t.official,
                                &d.t.extClass, &d.t.out, &d.t.nod})
        *s = r.text();
}

// Where an entry's form lies, as RecordChunks::at takes it.
uint64_t location(uint64_t entry)
{
    const uint64_t where = entry & kWhereMask;
    return (where >> kChunkShift) << 32 | (where & (kChunkBytes - 1));
}

}  // namespace

class ImportedCalls::Rows : public WorkRowSource {
public:
    explicit Rows(ImportedCalls& calls) : calls_(calls)
    {
        auto& e = calls_.entries_;
        // Files mostly come in time order already.
        if (!std::is_sorted(e.begin(), e.end()))
            std::sort(e.begin(), e.end());
    }
    int64_t count() override { return static_cast<int64_t>(calls_.entries_.size()); }
    const WorkRow* next() override
    {
        if (at_ >= calls_.entries_.size())
            return nullptr;
        WorkRow& row = row_;
        decode(calls_.chunks_.at(location(calls_.entries_[at_++])), d_);
        const bool separated = d_.flags & kSeparated;
        row.ext.assign(d_.t.ext);
        if (d_.date.isValid()) {
            row.date = d_.date;
            row.dateText = d_.date.toIso();
        } else {
            row.date.reset();
            row.dateText.clear();
        }
        row.start = d_.start;
        row.duration = d_.duration;
        row.called.assign(d_.t.called);
        row.co.assign(d_.t.co);
        row.pulses = d_.pulses;
        row.trf.assign(d_.t.trf);
        row.pin.assign(d_.t.pin);
        row.acc.assign(d_.t.acc);
        // The separator reader's rows carry constants in these columns.
        if (separated) {
            row.official = "I";
            row.netValue = 0;
            row.extClass.clear();
        } else {
            row.official.assign(d_.t.official);
            row.netValue = d_.netValue;
            row.extClass.assign(d_.t.extClass);
        }
        row.out.assign(d_.t.out);
        row.nod.assign(d_.t.nod);
        row.data = d_.flags & kData;
        row.incoming = d_.flags & kIncoming;
        row.ring = d_.ring;
        return &row;
    }

private:
    ImportedCalls& calls_;
    size_t at_ = 0;
    Decoded d_;
    WorkRow row_;
};

ImportedCalls::ImportedCalls(WorkTableWriter& table, size_t memoryLimit)
    : table_(table), limit_(memoryLimit), chunks_(kChunkBytes)
{
}

void ImportedCalls::append(const ImportCall& call, RowKind kind)
{
    if (++appended_ % kReadingMark == 0)
        crashPoint("reading");
    const std::optional<uint64_t> key = inTable_ ? std::nullopt : orderKey(call);
    if (!inTable_ && !key)
        moveToTable();
    if (inTable_) {
        table_.append(call, kind);
        return;
    }
    scratch_.clear();
    encode(call, kind, scratch_);
    const uint64_t where = chunks_.append(scratch_);
    entries_.push_back(*key | (where >> 32) << kChunkShift | (where & 0xffffffffu));
    if (chunks_.held() + entries_.capacity() * sizeof(uint64_t) > limit_ || chunks_.chunks() >= kMaxChunks)
        moveToTable();
}

void ImportedCalls::moveToTable()
{
    // In the order read: the work table keeps that order for calls of the same moment.
    std::sort(entries_.begin(), entries_.end(),
              [](uint64_t a, uint64_t b) { return (a & kWhereMask) < (b & kWhereMask); });
    Decoded d;
    ImportCall c;
    for (const uint64_t e : entries_) {
        decode(chunks_.at(location(e)), d);
        c.ext.assign(d.t.ext);
        c.date = d.date;
        c.start = d.start;
        c.duration = d.duration;
        c.called.assign(d.t.called);
        c.co.assign(d.t.co);
        c.pulses = d.pulses;
        c.trf.assign(d.t.trf);
        c.pin.assign(d.t.pin);
        c.acc.assign(d.t.acc);
        c.official.assign(d.t.official);
        c.netValue = d.netValue;
        c.extClass.assign(d.t.extClass);
        c.out.assign(d.t.out);
        c.nod.assign(d.t.nod);
        c.data = d.flags & kData;
        c.incoming = d.flags & kIncoming;
        c.ring = d.ring;
        c.chargeGroup = d.chargeGroup;
        table_.append(c, d.flags & kSeparated ? RowKind::Separated : RowKind::Appended);
    }
    forgetMemory();
    inTable_ = true;
}

void ImportedCalls::commit()
{
    if (inTable_)
        table_.commit();
}

void ImportedCalls::forgetMemory()
{
    entries_.clear();
    entries_.shrink_to_fit();
    chunks_.release();
}

void ImportedCalls::empty()
{
    forgetMemory();
    table_.empty();
    inTable_ = false;
    appended_ = 0;
}

std::unique_ptr<WorkRowSource> ImportedCalls::memoryRows()
{
    if (entries_.empty())
        return nullptr;
    return std::make_unique<Rows>(*this);
}

}  // namespace klv::calc
