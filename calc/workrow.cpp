#include "calc/workrow.h"

#include "platform/store/database.h"

namespace klv::calc {

WorkTableRows::WorkTableRows(Database& db, const std::string& table) : db_(db), quoted_(quoteIdent(table)) {}

int64_t WorkTableRows::count()
{
    Statement st = db_.prepare("SELECT COUNT(*) FROM " + quoted_);
    return st.next() ? st.field(0).integer() : 0;
}

bool WorkTableRows::next(WorkRow& r)
{
    if (ended_)
        return false;
    if (!started_) {
        started_ = true;
        rows_ = db_.prepare("SELECT EXT, DDATE, START, DUR, CALLED, CO, IMP, TRF, PIN, ACC, OFFICIAL, N_VAL, EXTCLASS, "
                            "OUT, NOD, DT, IN_, RING FROM "
                            + quoted_ + " ORDER BY DDATE, START, rowid");
    }
    if (!rows_.next()) {
        rows_ = Statement();
        ended_ = true;
        return false;
    }
    const Statement& st = rows_;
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
    return true;
}

}  // namespace klv::calc
