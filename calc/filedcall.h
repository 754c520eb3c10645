#pragma once
// One call as the pricing run files it into a monthly call table, and its compact form in the
// run's scratch table, where the priced calls wait for the filing transaction.

#include <cstdint>
#include <string>
#include <string_view>

namespace klv {
class Statement;
}

namespace klv::calc {

struct FiledCall {
    std::string ext, date, called, co, trf, pin, acc, area, official, extClass, out, nod, dk, zone;
    int64_t start = 0, duration = 0, pulses = 0, ring = 0, chargeGroup = 0, callId = 0;
    bool data = false, incoming = false;
    double netValue = 0, connectionFee = 0;
};

// Appends the encoded call to out. The form ends in a byte that is no blank, so the store keeps
// it as it is.
void appendFiledCall(const FiledCall& call, std::string& out);
// Throws std::runtime_error on a form that encodeFiledCall did not make.
void decodeFiledCall(std::string_view in, FiledCall& call);

// Binds a call to the 24 parameters of an INSERT into a call-record table, in column order.
void bindFiledCall(Statement& st, const FiledCall& call);

}  // namespace klv::calc
