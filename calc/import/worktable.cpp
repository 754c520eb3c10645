/*
 * Writes import calls into the private work table through two prepared inserts. Appended rows take
 * the official, net value, extension class and charge group from the call. Separated rows put
 * fixed values in those columns and also fill ZONA, K_DIJ and CALLID. Rows are grouped into
 * transactions of kBatch rows: append opens one when none is open, and commit closes it.
 */
#include "calc/import/worktable.h"

#include "common/crashpoint.h"

namespace klv::calc {

namespace {

// Column order of TCallRecord; the place, tariff and price columns differ by the row kind.
constexpr const char* kColumns =
    "(EXT, DDATE, START, DUR, CALLED, CO, IMP, TRF, PIN, ACC, AREA, OFFICIAL, N_VAL, EXTCLASS, OUT, NOD, DK, DT, IN_, "
    "RING, DIJCSOP";

}  // namespace

WorkTableWriter::WorkTableWriter(Database& siteDb, std::string table) : db_(siteDb), table_(std::move(table))
{
    // kColumns leaves the column list open, so each insert can add its own columns before the
    // closing parenthesis.
    const std::string into = "INSERT INTO " + quoteIdent(table_) + " " + kColumns;
    appended_ = db_.prepare(into
                            + ") VALUES (:ext, :ddate, :start, :dur, :called, :co, :imp, :trf, :pin, :acc, '\?\?', "
                              ":official, :nval, :extclass, :out, :nod, '\?\?', :dt, :in, :ring, :dijcsop)");
    separated_ = db_.prepare(into
                             + ", ZONA, K_DIJ, CALLID) VALUES (:ext, :ddate, :start, :dur, :called, :co, :imp, "
                               ":trf, :pin, :acc, 'area', 'I', 0, NULL, :out, :nod, '\?\?\?\?', :dt, :in, :ring, 0, "
                               "NULL, 0, 0)");
}

WorkTableWriter::~WorkTableWriter() = default;  // an open batch is rolled back: the run failed

void WorkTableWriter::append(const ImportCall& c, RowKind kind)
{
    // The first row after a commit opens a new transaction.
    if (!tx_)
        tx_.emplace(db_);
    Statement& st = kind == RowKind::Appended ? appended_ : separated_;
    st.bind("ext", c.ext);
    st.bind("ddate", Value(c.date));
    st.bind("start", c.start);
    st.bind("dur", c.duration);
    st.bind("called", c.called);
    st.bind("co", c.co);
    st.bind("imp", c.pulses);
    st.bind("trf", c.trf);
    st.bind("pin", c.pin);
    st.bind("acc", c.acc);
    st.bind("out", c.out);
    st.bind("nod", c.nod);
    st.bind("dt", c.data);
    st.bind("in", c.incoming);
    st.bind("ring", c.ring);
    // Only the appended insert has these parameters; the separated one writes constants in these
    // columns.
    if (kind == RowKind::Appended) {
        st.bind("official", c.official);
        st.bind("nval", c.netValue);
        st.bind("extclass", c.extClass);
        st.bind("dijcsop", c.chargeGroup);
    }
    st.run();
    // With kBatch at 2000, the 2000th row commits the batch, and the next append opens a new
    // transaction.
    if (++pending_ >= kBatch)
        commit();
}

void WorkTableWriter::commit()
{
    if (tx_) {
        tx_->commit();
        tx_.reset();
        // The crash point is reached only after a real commit, not when no batch was open.
        crashPoint("reading");
    }
    pending_ = 0;
}

void WorkTableWriter::empty()
{
    commit();
    // Pending rows are committed and pending_ is reset first, so the delete runs with no batch
    // open and removes those rows too.
    db_.execute("DELETE FROM " + quoteIdent(table_));
}

}  // namespace klv::calc
