/*
 * Converts a priced call to a compact byte form and back, binds it to the parameters of a
 * call-record INSERT, and finds its blank text columns. The form holds, in order, the target table
 * number, fourteen texts, six integers, one flag byte and two reals. decodeFiledCall must read
 * them in exactly that order. blankTextColumns gives a mask with one bit per column, and
 * bindFiledCall takes such a mask to leave those columns out, so both must follow the same
 * 24-column order.
 */
#include "calc/filedcall.h"

#include "calc/recordbytes.h"
#include "platform/store/statement.h"

#include <iterator>

namespace klv::calc {

void encodeFiledCall(uint32_t target, const FiledCallView& c, std::string& out)
{
    RecordBytesWriter w(out);
    w.unsignedNumber(target);
    // The list order here fixes the form: decodeFiledCall walks an identical list, and reordering
    // only one of them would shift every later field.
    for (const std::string_view* s : {&c.ext, &c.date, &c.called, &c.co, &c.trf, &c.pin, &c.acc, &c.area, &c.official,
                                      &c.extClass, &c.out, &c.nod, &c.dk, &c.zone})
        w.text(*s);
    for (int64_t v : {c.start, c.duration, c.pulses, c.ring, c.chargeGroup, c.callId})
        w.number(v);
    // Bit 0 is data and bit 1 is incoming: an incoming voice call stores 2, and an incoming data
    // call stores 3.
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
    // The form is accepted only when reading stopped exactly at its end and the number fits 32
    // bits; surplus bytes mean the bytes were not one encodeFiledCall form.
    if (r.position() != in.size() || target > UINT32_MAX)
        throw std::runtime_error("Damaged call record in memory");
    return static_cast<uint32_t>(target);
}

namespace {

// Only spaces count: "" and "   " are blank, but a tab or any other character is not.
bool blank(std::string_view text) { return text.find_first_not_of(' ') == std::string_view::npos; }

}  // namespace

int bindFiledCall(Statement& st, const FiledCallView& c, int first, uint32_t nullColumns)
{
    // The call's 24 columns in their order; those in nullColumns are left out.
    BindArg args[] = {
        BindArg::ofText(c.ext),
        BindArg::ofText(c.date),
        BindArg::ofInteger(c.start),
        BindArg::ofInteger(c.duration),
        BindArg::ofText(c.called),
        BindArg::ofText(c.co),
        BindArg::ofInteger(c.pulses),
        BindArg::ofText(c.trf),
        BindArg::ofText(c.pin),
        BindArg::ofText(c.acc),
        BindArg::ofText(c.area),
        BindArg::ofText(c.official),
        BindArg::ofReal(c.netValue),
        BindArg::ofText(c.extClass),
        BindArg::ofText(c.out),
        BindArg::ofText(c.nod),
        BindArg::ofText(c.dk),
        BindArg::ofInteger(c.data ? 1 : 0),
        BindArg::ofInteger(c.incoming ? 1 : 0),
        BindArg::ofInteger(c.ring),
        BindArg::ofInteger(c.chargeGroup),
        BindArg::ofText(c.zone),
        BindArg::ofReal(c.connectionFee),
        BindArg::ofInteger(c.callId),
    };
    size_t n = std::size(args);
    // This compacts in place while keeping order: n never passes k, so no entry is overwritten
    // before it is read. With nullColumns 0x300 (pin and acc), 22 values are bound, and the result
    // is first + 22.
    if (nullColumns != 0) {
        n = 0;
        for (size_t k = 0; k < std::size(args); ++k)
            if (!(nullColumns >> k & 1u))
                args[n++] = args[k];
    }
    st.bindValues(first, args, n);
    return first + static_cast<int>(n);
}

// These places must match the order of args in bindFiledCall. Numeric columns never get a bit, so
// only text columns can become NULL. For example, a blank pin and acc give 0x300.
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
