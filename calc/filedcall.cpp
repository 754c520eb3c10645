#include "calc/filedcall.h"

#include "platform/store/statement.h"

#include <cstring>
#include <stdexcept>

namespace klv::calc {

namespace {

constexpr char kEnd = '\x01';

void putNumber(std::string& out, uint64_t v)
{
    char b[8];
    std::memcpy(b, &v, 8);
    out.append(b, 8);
}

void putText(std::string& out, const std::string& s)
{
    putNumber(out, s.size());
    out += s;
}

void putReal(std::string& out, double d)
{
    uint64_t v;
    std::memcpy(&v, &d, 8);
    putNumber(out, v);
}

class Reader {
public:
    explicit Reader(std::string_view in) : in_(in) {}
    uint64_t number()
    {
        need(8);
        uint64_t v;
        std::memcpy(&v, in_.data() + pos_, 8);
        pos_ += 8;
        return v;
    }
    void text(std::string& s)
    {
        const uint64_t n = number();
        need(n);
        s.assign(in_.data() + pos_, n);
        pos_ += n;
    }
    double real()
    {
        const uint64_t v = number();
        double d;
        std::memcpy(&d, &v, 8);
        return d;
    }
    void end()
    {
        need(1);
        if (in_[pos_] != kEnd || pos_ + 1 != in_.size())
            throw std::runtime_error("Damaged priced call in the scratch table");
    }

private:
    void need(uint64_t n)
    {
        if (n > in_.size() - pos_)
            throw std::runtime_error("Damaged priced call in the scratch table");
    }
    std::string_view in_;
    size_t pos_ = 0;
};

}  // namespace

void appendFiledCall(const FiledCall& c, std::string& out)
{
    for (const std::string* s : {&c.ext, &c.date, &c.called, &c.co, &c.trf, &c.pin, &c.acc, &c.area, &c.official,
                                 &c.extClass, &c.out, &c.nod, &c.dk, &c.zone})
        putText(out, *s);
    for (int64_t v : {c.start, c.duration, c.pulses, c.ring, c.chargeGroup, c.callId})
        putNumber(out, static_cast<uint64_t>(v));
    putNumber(out, (c.data ? 1u : 0u) | (c.incoming ? 2u : 0u));
    putReal(out, c.netValue);
    putReal(out, c.connectionFee);
    out += kEnd;
}

void decodeFiledCall(std::string_view in, FiledCall& c)
{
    Reader r(in);
    for (std::string* s : {&c.ext, &c.date, &c.called, &c.co, &c.trf, &c.pin, &c.acc, &c.area, &c.official, &c.extClass,
                           &c.out, &c.nod, &c.dk, &c.zone})
        r.text(*s);
    for (int64_t* v : {&c.start, &c.duration, &c.pulses, &c.ring, &c.chargeGroup, &c.callId})
        *v = static_cast<int64_t>(r.number());
    const uint64_t flags = r.number();
    c.data = flags & 1u;
    c.incoming = flags & 2u;
    c.netValue = r.real();
    c.connectionFee = r.real();
    r.end();
}

void bindFiledCall(Statement& st, const FiledCall& c)
{
    int p = 1;
    st.bindText(p++, c.ext);
    st.bindText(p++, c.date);
    st.bindInt(p++, c.start);
    st.bindInt(p++, c.duration);
    st.bindText(p++, c.called);
    st.bindText(p++, c.co);
    st.bindInt(p++, c.pulses);
    st.bindText(p++, c.trf);
    st.bindText(p++, c.pin);
    st.bindText(p++, c.acc);
    st.bindText(p++, c.area);
    st.bindText(p++, c.official);
    st.bindReal(p++, c.netValue);
    st.bindText(p++, c.extClass);
    st.bindText(p++, c.out);
    st.bindText(p++, c.nod);
    st.bindText(p++, c.dk);
    st.bindInt(p++, c.data ? 1 : 0);
    st.bindInt(p++, c.incoming ? 1 : 0);
    st.bindInt(p++, c.ring);
    st.bindInt(p++, c.chargeGroup);
    st.bindText(p++, c.zone);
    st.bindReal(p++, c.connectionFee);
    st.bindInt(p++, c.callId);
}

}  // namespace klv::calc
