#include "calc/filedcall.h"

#include "calc/recordbytes.h"
#include "platform/store/statement.h"

namespace klv::calc {

void encodeFiledCall(uint32_t target, const FiledCall& c, std::string& out)
{
    RecordBytesWriter w(out);
    w.unsignedNumber(target);
    for (const std::string* s : {&c.ext, &c.date, &c.called, &c.co, &c.trf, &c.pin, &c.acc, &c.area, &c.official,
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

void bindFiledCall(Statement& st, const FiledCallView& c, int first)
{
    int p = first;
    st.bindTextInPlace(p++, c.ext);
    st.bindTextInPlace(p++, c.date);
    st.bindInt(p++, c.start);
    st.bindInt(p++, c.duration);
    st.bindTextInPlace(p++, c.called);
    st.bindTextInPlace(p++, c.co);
    st.bindInt(p++, c.pulses);
    st.bindTextInPlace(p++, c.trf);
    st.bindTextInPlace(p++, c.pin);
    st.bindTextInPlace(p++, c.acc);
    st.bindTextInPlace(p++, c.area);
    st.bindTextInPlace(p++, c.official);
    st.bindReal(p++, c.netValue);
    st.bindTextInPlace(p++, c.extClass);
    st.bindTextInPlace(p++, c.out);
    st.bindTextInPlace(p++, c.nod);
    st.bindTextInPlace(p++, c.dk);
    st.bindInt(p++, c.data ? 1 : 0);
    st.bindInt(p++, c.incoming ? 1 : 0);
    st.bindInt(p++, c.ring);
    st.bindInt(p++, c.chargeGroup);
    st.bindTextInPlace(p++, c.zone);
    st.bindReal(p++, c.connectionFee);
    st.bindInt(p++, c.callId);
}

}  // namespace klv::calc
