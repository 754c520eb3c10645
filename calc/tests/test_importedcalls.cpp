// The calls an import keeps in memory reach the pricing exactly as the work table would hand
// them over: the same texts, the same values, the same order; past the memory limit they go on
// into the work table without a change.

#include "calc/chunkmemory.h"
#include "calc/import/importedcalls.h"
#include "calc/import/worktable.h"
#include "calc/workrow.h"
#include "dbstru/layouts.h"
#include "platform/store/database.h"
#include "testsupport/tempfolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using klv::calc::ImportCall;
using klv::calc::RowKind;

struct Fed {
    ImportCall call;
    RowKind kind = RowKind::Appended;
};

std::vector<Fed> calls()
{
    std::vector<Fed> out;
    auto add = [&](const std::string& ext, klv::Date date, int64_t start, RowKind kind = RowKind::Appended) {
        Fed f;
        f.call.ext = ext;
        f.call.date = date;
        f.call.start = start;
        f.call.duration = 61;
        f.call.called = "0662123456";
        f.call.co = "010000000001";
        f.call.pulses = 3;
        f.call.official = "H";
        f.call.netValue = 12.5;
        f.call.extClass = "K1";
        f.call.nod = "01";
        f.call.chargeGroup = 2;
        f.kind = kind;
        out.push_back(f);
        return &out.back().call;
    };
    add("300", {2024, 3, 5}, 500);
    add("301", {2024, 3, 4}, 900);
    add("302", {2024, 3, 5}, 100);
    add("303", {2024, 3, 5}, 500)->incoming = true;  // the same moment as the first: after it
    add("304", klv::Date{}, 50);                     // no date: first
    add("305", {2024, 2, 29}, 700, RowKind::Separated)->data = true;
    // Texts longer than their columns, blanks at their ends, an empty text, a negative number.
    ImportCall* c = add(std::string(40, '7') + "  ", {2024, 3, 4}, 900);
    c->called = "  0620 " + std::string(60, '1');
    c->pin = "  ";
    c->ring = -5;
    add("306", {2024, 3, 5}, 100);
    return out;
}

class ImportedCallsTest : public ::testing::Test {
protected:
    ImportedCallsTest() : db(dir.path())
    {
        for (const char* t : {"direct.dbf", "kept.dbf", "moved.dbf", "oddstart.dbf", "odddirectstart.dbf",
                              "odddate.dbf", "odddirectdate.dbf"})
            db.exec(klv::layouts::createTableSql(t, klv::layouts::kCallRecord));
    }

    static std::vector<std::string> read(klv::calc::WorkRowSource& rows)
    {
        std::vector<std::string> out;
        while (const klv::calc::WorkRow* row = rows.next()) {
            const klv::calc::WorkRow& r = *row;
            out.push_back(r.ext + "|" + r.dateText + "|" + (r.date ? r.date->toIso() : "-") + "|"
                          + std::to_string(r.start) + "|" + std::to_string(r.duration) + "|" + r.called + "|" + r.co
                          + "|" + std::to_string(r.pulses) + "|" + r.trf + "|" + r.pin + "|" + r.acc + "|" + r.official
                          + "|" + std::to_string(r.netValue) + "|" + r.extClass + "|" + r.out + "|" + r.nod + "|"
                          + std::to_string(r.data) + std::to_string(r.incoming) + "|" + std::to_string(r.ring));
        }
        return out;
    }

    std::vector<std::string> throughTable(const std::string& table)
    {
        klv::calc::WorkTableRows rows(db, table);
        return read(rows);
    }

    klv::testing::TempFolder dir;
    klv::Database db;
};

TEST_F(ImportedCallsTest, MemoryAndTheWorkTableGiveTheSameRows)
{
    klv::calc::WorkTableWriter direct(db, "direct.dbf");
    for (const Fed& f : calls())
        direct.append(f.call, f.kind);
    direct.commit();
    const std::vector<std::string> expected = throughTable("direct.dbf");
    ASSERT_EQ(expected.size(), calls().size());

    klv::calc::WorkTableWriter keptTable(db, "kept.dbf");
    klv::calc::ImportedCalls kept(keptTable);
    for (const Fed& f : calls())
        kept.append(f.call, f.kind);
    kept.commit();
    EXPECT_FALSE(kept.inTable());
    EXPECT_EQ(throughTable("kept.dbf").size(), 0u) << "nothing written while the calls fit in memory";
    const auto memory = kept.memoryRows();
    ASSERT_TRUE(memory);
    EXPECT_EQ(memory->count(), static_cast<int64_t>(expected.size()));
    EXPECT_EQ(read(*memory), expected);

    // A limit passed part way (one chunk and a few calls): the calls so far and every later one
    // go to the table.
    klv::calc::WorkTableWriter movedTable(db, "moved.dbf");
    klv::calc::ImportedCalls moved(movedTable, klv::calc::chunkmemory::kChunkBytes + 32);
    const std::vector<Fed> all = calls();
    for (size_t i = 0; i < all.size(); ++i) {
        moved.append(all[i].call, all[i].kind);
        if (i == 2) {
            EXPECT_FALSE(moved.inTable());
        }
    }
    moved.commit();
    EXPECT_TRUE(moved.inTable());
    EXPECT_FALSE(moved.memoryRows());
    EXPECT_EQ(throughTable("moved.dbf"), expected);

    moved.empty();
    EXPECT_EQ(throughTable("moved.dbf").size(), 0u);
    EXPECT_FALSE(moved.inTable());

    // A call of a moment that the order in memory cannot hold (a start of days, a date of
    // another century): the calls so far and every later one go to the table.
    for (const auto& [name, odd] : {std::pair{"start", ImportCall{}}, std::pair{"date", ImportCall{}}}) {
        std::vector<Fed> fed = calls();
        Fed f;
        f.call = odd;
        f.call.ext = "399";
        if (std::string(name) == "start")
            f.call.start = 900000;
        else
            f.call.date = klv::Date{1850, 6, 1};
        fed.insert(fed.begin() + 2, f);
        klv::calc::WorkTableWriter oddDirect(db, std::string("odddirect") + name + ".dbf");
        for (const Fed& g : fed)
            oddDirect.append(g.call, g.kind);
        oddDirect.commit();
        klv::calc::WorkTableWriter oddTable(db, std::string("odd") + name + ".dbf");
        klv::calc::ImportedCalls odds(oddTable);
        for (const Fed& g : fed)
            odds.append(g.call, g.kind);
        odds.commit();
        EXPECT_TRUE(odds.inTable()) << name;
        EXPECT_EQ(throughTable(std::string("odd") + name + ".dbf"),
                  throughTable(std::string("odddirect") + name + ".dbf"))
            << name;
    }
}

}  // namespace
