#include "calc/filedcall.h"

#include "calc/recordbytes.h"
#include "platform/store/statement.h"

namespace klv::calc {

void encodeFiledCall(uint32_t target, const FiledCallView& c, std::string& out)
{
    RecordBytesWriter w(out);
    w.unsignedNumber(target);
    for (const std::string_view* s : {&c.ext, &c.date, &c.called, &c.co, &c.trf, &c.pin, &c.acc, &c.area, &c.official,
                                      &c.extClass, &c.out, &c.nod, &c.dk, &c.zone})
        w.text(*s);
    for (int64_t v : {c.start, c.duration, c.pulses, c.ring, c.chargeGroup, c.callId})
        w.number(v);
    w.byte(static_cast<uint8_t>((c.data ? 1u : 0u) | (c.incoming ? 2u : 0u)));
    w.real(c.netValue);
    w.real(c.connectionFee);
}

uint32_t decodeFiledCall(std::string_view in, FiledCallView& c)
{
    RecordBytesReader r(in);
    const uint64_t target = r.unsignedNumber();
    for (std::string_view* s : {&c.ext, &c.date, &c.called, &c.co, &c.trf, &c.pin, &c.acc, &c.area, &c.official,
                                &c.extClass, &c.out, &c.nod, &c.dk, &c.zone})
        *s = r.text();
    for (int64_t* v : {&c.start, &c.duration, &c.pulses, &c.ring, &c.chargeGroup, &c.callId})
        *v = r.number();
    const uint8_t flags = r.byte();
    c.data = flags & 1u;
    c.incoming = flags & 2u;
    c.netValue = r.real();
    c.connectionFee = r.real();
    if (r.position() != in.size() || target > UINT32_MAX)
        throw std::runtime_error("Damaged call record in memory");
    return static_cast<uint32_t>(target);
}

namespace {

bool blank(std::string_view text) { return text.find_first_not_of(' ') == std::string_view::npos; }

}  // namespace

int bindFiledCall(Statement& st, const FiledCallView& c, int first, uint32_t nullColumns)
{
    int p = first;
    int k = 0;
    auto text = [&](std::string_view v) {
        if (!(nullColumns >> k++ & 1u))
            st.bindTextInPlace(p++, v);
    };
    auto number = [&](int64_t v) {
        if (!(nullColumns >> k++ & 1u))
            st.bindInt(p++, v);
    };
    auto real = [&](double v) {
        if (!(nullColumns >> k++ & 1u))
            st.bindReal(p++, v);
    };
    text(c.ext);
    text(c.date);
    number(c.start);
    number(c.duration);
    text(c.called);
    text(c.co);
    number(c.pulses);
    text(c.trf);
    text(c.pin);
    text(c.acc);
    text(c.area);
    text(c.official);
    real(c.netValue);
    text(c.extClass);
    text(c.out);
    text(c.nod);
    text(c.dk);
    number(c.data ? 1 : 0);
    number(c.incoming ? 1 : 0);
    number(c.ring);
    number(c.chargeGroup);
    text(c.zone);
    real(c.connectionFee);
    number(c.callId);
    return p;
}

uint32_t blankTextColumns(const FiledCallView& c)
{
    // In column order: the texts' places among the 24 columns.
    const std::pair<int, std::string_view> texts[] = {
        {0, c.ext},   {1, c.date},      {4, c.called},    {5, c.co},   {7, c.trf},  {8, c.pin}, {9, c.acc},
        {10, c.area}, {11, c.official}, {13, c.extClass}, {14, c.out}, {15, c.nod}, {16, c.dk}, {21, c.zone}};
    uint32_t mask = 0;
    for (const auto& [k, v] : texts)
        if (blank(v))
            mask |= 1u << k;
    return mask;
}

}  // namespace klv::calc
