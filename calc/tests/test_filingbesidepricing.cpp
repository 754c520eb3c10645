// A run large enough that its calls are filed on a thread while the loop prices the next ones:
// the monthly tables get the same rows as a run that files them after its loop, a month whose
// table came up after the filing began is handled either way, and a failure or Cancel during the
// loop leaves nothing filed.

#include "calc/tests/calcfixture.h"

#include "calc/calltables.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <map>

using namespace calctest;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// Counts the rows priced; at row `probeAt` it tries to begin writing to the DAT folder from a
// connection of its own, which fails while the run's filing transaction is open; at row
// `cancelAt` it asks for Cancel.
class Probe : public klv::calc::CalcProgress {
public:
    Probe(std::string dat, int probeAt, int cancelAt = 0)
        : CalcProgress(false, false), dat_(std::move(dat)), probeAt_(probeAt), cancelAt_(cancelAt)
    {
    }
    void setPricingPosition(int) override
    {
        ++rows_;
        if (rows_ == probeAt_) {
            klv::Database::setDefaultBusyTimeoutMs(0);
            try {
                klv::Database other(dat_);
                klv::Transaction tx(other);
                tx.rollback();
            } catch (const klv::DbError& e) {
                filingOpen = (e.code() & 0xff) == 5;  // BUSY
            }
            klv::Database::setDefaultBusyTimeoutMs(20000);
        }
        if (rows_ == cancelAt_)
            requestCancel();
    }
    bool filingOpen = false;

private:
    std::string dat_;
    int probeAt_, cancelAt_;
    int rows_ = 0;
};

class FilingBesidePricing : public CalcFixture {
protected:
    static constexpr int kCopies = 5000;

    // kCopies calls of each of the given kinds, the March ones first.
    void fillWork(bool april)
    {
        Call out;
        addWork(out);
        Call in;
        in.incoming = true;
        in.start = 36001;
        addWork(in);
        if (april) {
            Call later;
            later.date = {2024, 4, 2};
            addWork(later);
        }
        exec(site,
             "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
                 + std::to_string(kCopies - 1)
                 + ") INSERT INTO \"munka.dbf\" (EXT, DDATE, START, DUR, CALLED, CO, IMP, PIN, ACC, AREA, OFFICIAL, "
                   "N_VAL, EXTCLASS, OUT, NOD, DK, DT, IN_, RING, DIJCSOP, K_DIJ, CALLID) SELECT EXT, DDATE, "
                   "(START + i * 7) % 86400, DUR + i % 600, '0662' || (100000 + i), CO, IMP, PIN, ACC, AREA, OFFICIAL, "
                   "N_VAL, EXTCLASS, OUT, NOD, DK, DT, IN_, RING, DIJCSOP, K_DIJ, CALLID FROM \"munka.dbf\", n");
    }

    int workRows() { return std::stoi(one(site, "SELECT COUNT(*) FROM \"munka.dbf\"")); }

    // Every monthly table's rows with their rowids; the tables are emptied for the next run.
    std::map<std::string, Rows> takeFiled()
    {
        std::map<std::string, Rows> out;
        for (const char* table : {"TO240300.dbf", "TI240300.dbf", "TO240400.dbf"}) {
            if (!hasTable(dat(), table))
                continue;
            out[table] = rows(dat(), std::string("SELECT rowid, * FROM \"") + table + "\" ORDER BY rowid");
            exec(dat(), std::string("DELETE FROM \"") + table + "\"");
        }
        return out;
    }
};

TEST_F(FilingBesidePricing, FilesTheSameRowsAsFilingAfterTheLoop)
{
    const struct {
        const char* name;
        bool april;               // the last calls are April's: a table the run meets late
        bool aprilTableExists;    // made before the run
        bool filingOpenAtTheEnd;  // still filed beside the loop at its last row
    } cases[] = {
        {"one month", false, false, true},
        {"a month whose table is made by the run", true, false, false},
        {"a month whose table is there", true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.aprilTableExists) {
            std::filesystem::create_directories(dat());
            klv::calc::chkdbCallTableCreator()(dat(), "TO240400.dbf");
        }
        fillWork(c.april);
        const int count = workRows();

        Probe beside(dat(), count);
        ASSERT_TRUE(price(true, &beside)) << ::testing::PrintToString(messages());
        EXPECT_EQ(beside.filingOpen, c.filingOpenAtTheEnd);
        const auto filedBeside = takeFiled();

        fillWork(c.april);
        pricedMemoryLimit = 1'000'000;  // too little memory for batches: the calls wait for the end
        Probe after(dat(), count);
        ASSERT_TRUE(price(true, &after)) << ::testing::PrintToString(messages());
        EXPECT_FALSE(after.filingOpen);
        pricedMemoryLimit = size_t{32} << 20;

        size_t filed = 0;
        for (const auto& [table, rows] : filedBeside)
            filed += rows.size();
        EXPECT_EQ(filed, static_cast<size_t>(count));
        EXPECT_EQ(filedBeside, takeFiled());
        for (const char* table : {"TO240300.dbf", "TI240300.dbf", "TO240400.dbf"})
            if (hasTable(dat(), table))
                exec(dat(), std::string("DROP TABLE \"") + table + "\"");
    }
}

TEST_F(FilingBesidePricing, FailureOrCancelDuringTheLoopFilesNothing)
{
    const struct {
        const char* name;
        // The monthly table refuses one of the first calls filed; the loop meets the thread's
        // error at a later batch or at its end, whichever comes first.
        bool refuse;
        bool cancel;
    } cases[] = {{"error on the filing thread", true, false}, {"Cancel", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::create_directories(dat());
        klv::calc::chkdbCallTableCreator()(dat(), "TO240300.dbf");
        if (c.refuse)
            exec(dat(), "CREATE TRIGGER refuse BEFORE INSERT ON \"TO240300.dbf\" WHEN NEW.CALLED = '0662100010' "
                        "BEGIN SELECT RAISE(ABORT, 'the disk refused the call'); END");
        fillWork(false);
        const int count = workRows();
        Probe progress(dat(), count - 1, c.cancel ? count - 1 : 0);

        EXPECT_FALSE(price(true, &progress));
        if (c.refuse) {
            ASSERT_EQ(messages().size(), 1u);
            EXPECT_THAT(messages()[0], HasSubstr("Message:the disk refused the call"));
            EXPECT_THAT(messages()[0], Not(HasSubstr("Ext:"))) << "no row of the loop is blamed";
        } else {
            EXPECT_TRUE(progress.filingOpen) << "the filing had begun";
            EXPECT_TRUE(messages().empty());
        }
        EXPECT_EQ(one(dat(), "SELECT COUNT(*) FROM \"TO240300.dbf\""), "0");
        EXPECT_FALSE(hasTable(dat(), "TI240300.dbf") && one(dat(), "SELECT COUNT(*) FROM \"TI240300.dbf\"") != "0");
        EXPECT_EQ(workRows(), count) << "the work table keeps its calls";

        // The connection is free again: the next run files every call once.
        exec(dat(), "DROP TRIGGER IF EXISTS refuse");
        notifier.clear();
        ASSERT_TRUE(price()) << ::testing::PrintToString(messages());
        EXPECT_EQ(one(dat(), "SELECT COUNT(*) FROM \"TO240300.dbf\""), std::to_string(count / 2));
        exec(dat(), "DROP TABLE \"TO240300.dbf\"");
        exec(dat(), "DROP TABLE IF EXISTS \"TI240300.dbf\"");
    }
}

}  // namespace
