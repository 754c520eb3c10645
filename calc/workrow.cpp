#include "calc/workrow.h"

#include "platform/store/statement.h"

namespace klv::calc {

std::string workRowQuery(const std::string& quotedTable)
{
    return "SELECT EXT, DDATE, START, DUR, CALLED, CO, IMP, TRF, PIN, ACC, OFFICIAL, N_VAL, EXTCLASS, OUT, NOD, DT, "
           "IN_, "
           "RING FROM "
        + quotedTable + " ORDER BY DDATE, START, rowid";
}

WorkRow readWorkRow(const Statement& st)
{
    WorkRow r;
    r.ext = st.field(0).text();
    r.date = st.field(1).date();
    r.dateText = st.field(1).text();
    if (r.date && r.dateText.size() != 10)
        r.dateText = r.date->toIso();
    r.start = st.field(2).integer();
    r.duration = st.field(3).integer();
    r.called = st.field(4).text();
    r.co = st.field(5).text();
    r.pulses = st.field(6).integer();
    r.trf = st.field(7).text();
    r.pin = st.field(8).text();
    r.acc = st.field(9).text();
    r.official = st.field(10).text();
    r.netValue = st.field(11).real();
    r.extClass = st.field(12).text();
    r.out = st.field(13).text();
    r.nod = st.field(14).text();
    r.data = st.field(15).boolean();
    r.incoming = st.field(16).boolean();
    r.ring = st.field(17).integer();
    return r;
}

}  // namespace klv::calc
