#pragma once
// One call as the pricing run files it into a monthly call table, and its compact form, in which
// the priced calls wait for the filing transaction.

#include <cstdint>
#include <string>
#include <string_view>

namespace klv {
class Statement;
}

namespace klv::calc {

// A call as it is filed; the texts point into memory of the caller's (a priced row's, or the
// compact form it was read back from).
struct FiledCallView {
    std::string_view ext, date, called, co, trf, pin, acc, area, official, extClass, out, nod, dk, zone;
    int64_t start = 0, duration = 0, pulses = 0, ring = 0, chargeGroup = 0, callId = 0;
    bool data = false, incoming = false;
    double netValue = 0, connectionFee = 0;
};

// Appends the compact form of a call bound for the monthly table numbered `target` to out.
void encodeFiledCall(uint32_t target, const FiledCallView& call, std::string& out);
// Reads a form that encodeFiledCall made; returns its table number. Throws std::runtime_error
// on a damaged form.
uint32_t decodeFiledCall(std::string_view in, FiledCallView& call);

// Binds a call to the parameters of an INSERT into a call-record table, in column order from
// position first, leaving out the columns in nullColumns (bit k: the k-th column), which the
// statement writes as NULL itself. Returns the position after the last one bound. The texts are
// bound where they lie: the call's form stays unchanged until the statement has run.
int bindFiledCall(Statement& st, const FiledCallView& call, int first = 1, uint32_t nullColumns = 0);
// The text columns of a call that are stored as NULL (bit k: the k-th column): empty or blank.
uint32_t blankTextColumns(const FiledCallView& call);

}  // namespace klv::calc
