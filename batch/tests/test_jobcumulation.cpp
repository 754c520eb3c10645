// The cumulative list of a job: the units of each kind with their version windows, the call
// threshold of the list kind, the value limit, the job's own nodes of a tree, the grand total
// and the period label, computed from the job's collected calls into BatGongy.DBF.
#include "batch/core/jobcollection.h"
#include "batch/core/jobcumulation.h"
#include "batch/tests/batchtestkit.h"
#include "platform/store/database.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using klv::Date;
using klv::DateTime;
using klv::Time;
using namespace klv::batch;

class JobCumulationTest : public ::testing::Test {
protected:
    batchtest::JobKit kit;
    BatchLog log{kit.bin};
    JobCollection collection{kit.shared, log};

    // Collects the job's calls and builds its list; the rows as
    // "egyseg|Nev|Exp|STRL|ktgh|db|ossz|Elof", in table order.
    std::vector<std::string> cumulate(const batchtest::JobSetup& setup)
    {
        kit.addJob(setup);
        klv::Database shared(kit.shared);
        BatchJob job;
        EXPECT_TRUE(readJob(shared, setup.id, job));
        collection.CollectCalls(job);
        int steps = 0;
        Gongyoles(job, [&steps] { ++steps; });
        EXPECT_GT(steps, 0) << "the computation lets the program's events run";
        std::vector<std::string> out;
        for (const auto& r : klv::testing::rows(kit.site, R"(SELECT egyseg, Nev, Exp, STRL, ktgh, db,
                                                          printf('%.2f', ossz), printf('%.2f', Elof)
                                                          FROM "BatGongy.DBF" ORDER BY rowid)")) {
            std::string line;
            for (const std::string& f : r)
                line += (line.empty() ? "" : "|") + (f == "NULL" ? std::string() : f);
            out.push_back(line);
        }
        return out;
    }

    void call(const std::string& ext, Date d, double nval, batchtest::CallSpec c = {})
    {
        c.ext = ext;
        c.date = d;
        c.nval = nval;
        kit.addCall(c);
    }

    void extension(const std::string& code, const std::string& name, const std::string& centre,
                   const std::string& valid = "3000-01-01", double fee = 0)
    {
        kit.exec(kit.site,
                 R"(INSERT INTO "mellek.dbf" (Mellek, Nev, Csoport, Elof, Valid) VALUES (:m, :n, :c, :f, :v))",
                 {{"m", code}, {"n", name}, {"c", centre}, {"f", fee}, {"v", valid}});
    }

    // P (top) with the children K1 and K2.
    void costCentres()
    {
        kit.exec(kit.site, R"(DELETE FROM "CSOPORT.DBF")");
        kit.exec(kit.site, R"(INSERT INTO "CSOPORT.DBF" (Kod, Parent, Nev) VALUES ('P', '------', 'Igazgatóság'),
                              ('K1', 'P', 'Pénzügy'), ('K2', 'P', 'Műszak'))");
    }
};

TEST_F(JobCumulationTest, EveryExtensionVersionCountsTheCallsOfItsOwnWindow)
{
    extension("201", "Portás régi", "K1", "2024-03-10", 5);
    extension("201", "Portás", "K2", "3000-01-01", 7);
    extension("202", "Raktár", "K1", "3000-01-01", 12);
    extension("203", "Nem a munkáé", "K1");
    call("201", {2024, 3, 5}, 10);
    call("201", {2024, 3, 10}, 4);
    call("201", {2024, 3, 20}, 5.5);
    call("201", {2024, 3, 21}, 0);  // no charge: not counted by a normal list
    call("203", {2024, 3, 21}, 99);
    batchtest::JobSetup job;
    job.ltype = 0;
    job.units = {"201", "202"};
    // The monthly fee is the unit's, once: on its latest version.
    EXPECT_EQ(cumulate(job),
              (std::vector<std::string>{
                  "201|Portás régi|1|0||2|14.00|0.00",
                  "201|Portás|1|0||1|5.50|7.00",
                  "202|Raktár|1|0||0|0.00|12.00",
                  "++++++++|Mindösszesen:|2|0||3|19.50|19.00",
              }));
    // The job's period in minutes, on every row.
    EXPECT_EQ(klv::testing::rows(kit.site, R"(SELECT DISTINCT datum FROM "BatGongy.DBF")"),
              (klv::testing::Rows{{"2024.03.01 00:00 - 2024.03.31 23:59"}}));
}

TEST_F(JobCumulationTest, CallThresholdAndValueLimit)
{
    struct Case {
        const char* name;
        int ltype;
        double grLimit, minLimit;
        std::vector<double> charges201;  // unit 201 has no fee, 202 a fee of 12 and the same calls
        std::vector<std::string> units;  // egyseg and ossz of the unit rows, then the total
    };
    const std::vector<Case> cases = {
        {"outliers: only calls above GRLIMIT",
         1,
         500,
         0,
         {600, 500, 700},
         {"201 1300.00", "202 1300.00", "++++++++ 2600.00"}},
        {"normal list ignores GRLIMIT", 0, 500, 0, {600, 500}, {"201 1100.00", "202 1100.00", "++++++++ 2200.00"}},
        {"value limit drops a unit without fee", 0, 0, 50, {49.99}, {"202 49.99", "++++++++ 49.99"}},
        {"value limit reached", 0, 0, 50, {30, 20}, {"201 50.00", "202 50.00", "++++++++ 100.00"}},
    };
    extension("201", "Portás", "K1");
    extension("202", "Raktár", "K1", "3000-01-01", 12);
    int id = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::create_directories(kit.site + "DAT");
        kit.exec(kit.site + "DAT", "DROP TABLE IF EXISTS \"TO240300.dbf\"");
        for (double v : c.charges201) {
            call("201", {2024, 3, 5}, v);
            call("202", {2024, 3, 6}, v);
        }
        batchtest::JobSetup job;
        job.id = ++id;
        job.ltype = c.ltype;
        job.grLimit = c.grLimit;
        job.minLimit = c.minLimit;
        job.units = {"201", "202"};
        std::vector<std::string> got;
        for (const std::string& row : cumulate(job)) {
            // egyseg and ossz
            const std::string total = row.substr(0, row.rfind('|'));
            got.push_back(row.substr(0, row.find('|')) + " " + total.substr(total.rfind('|') + 1));
        }
        EXPECT_EQ(got, c.units);
    }
}

TEST_F(JobCumulationTest, TreeKeepsOnlyTheJobsNodes)
{
    // Extensions and PIN codes under the same cost centres; 203 and P9 hang on the parent, which
    // is not a job unit, so their calls reach neither a node nor the total. Nodes in name order.
    costCentres();
    extension("201", "Könyvelő", "K1");
    extension("202", "Művezető", "K2");
    extension("203", "Igazgató", "P");
    kit.exec(kit.site, R"(INSERT INTO "pinkod.dbf" (Kod, ID, Nev, Valid) VALUES ('P1', 'K1', 'Kiss', '3000-01-01'),
                          ('P2', 'K2', 'Nagy', '3000-01-01'), ('P9', 'P', 'Fő', '3000-01-01'))");
    auto booked = [this](const std::string& ext, const std::string& centre, const std::string& pin, double v) {
        batchtest::CallSpec c;
        c.extclass = centre;
        c.pin = pin;
        call(ext, {2024, 3, 5}, v, c);
    };
    booked("201", "K1", "P1", 10);
    booked("201", "K1", "P1", 2);
    booked("202", "K2", "P2", 7);
    booked("203", "P", "P9", 100);

    struct Case {
        int type;
        std::vector<std::string> rows;
    };
    const std::vector<Case> cases = {
        {1,
         {"K2|Műszak|0|1|K2|1|7.00|0.00", "202|Művezető|1|2|K2|1|7.00|0.00", "K1|Pénzügy|0|1|K1|2|12.00|0.00",
          "201|Könyvelő|1|2|K1|2|12.00|0.00", "++++++++|Mindösszesen:|2|0||3|19.00|0.00"}},
        {4,
         {"K2|Műszak|0|1|K2|1|7.00|0.00", "P2|Nagy|1|2|K2|1|7.00|0.00", "K1|Pénzügy|0|1|K1|2|12.00|0.00",
          "P1|Kiss|1|2|K1|2|12.00|0.00", "++++++++|Mindösszesen:|2|0||3|19.00|0.00"}},
    };
    int id = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE("TYPE " + std::to_string(c.type));
        batchtest::JobSetup job;
        job.id = ++id;
        job.type = c.type;
        job.ltype = 0;
        job.units = {"K1", "K2"};
        EXPECT_EQ(cumulate(job), c.rows);
    }
}

TEST_F(JobCumulationTest, AccountCodesWithCalls)
{
    kit.exec(kit.site, R"(INSERT INTO "account.dbf" (KOD, NEV) VALUES ('A1', 'Projekt'), ('A2', 'Pályázat'))");
    batchtest::CallSpec c;
    c.acc = "A1";
    call("201", {2024, 3, 5}, 8, c);
    call("202", {2024, 3, 6}, 4, c);
    batchtest::JobSetup job;
    job.type = 5;
    job.ltype = 0;
    job.units = {"A1", "A2"};
    EXPECT_EQ(cumulate(job),
              (std::vector<std::string>{"A1|Projekt|1|0||2|12.00|0.00", "++++++++|Mindösszesen:|2|0||2|12.00|0.00"}));
}

TEST_F(JobCumulationTest, TrunkJobListsTheGroupsOfItsPorts)
{
    // Group 1 (top) holds group 2; the job names port 0101 of group 2 only.
    kit.exec(kit.site, R"(DELETE FROM "COGRP.DB")");
    kit.exec(kit.site, R"(INSERT INTO "COGRP.DB" (id, parent, name) VALUES (1, -1, 'Fővonalak'), (2, 1, 'Budapest'))");
    kit.exec(kit.site, R"(INSERT INTO "PABX4.DBF" (Port, Telszam, GRP, Valid) VALUES ('0101', '111', 2, '3000-01-01'),
                          ('0102', '112', 2, '3000-01-01'), ('0201', '211', 1, '3000-01-01'))");
    for (const char* co : {"0101", "0101", "0102", "0201"}) {
        batchtest::CallSpec c;
        c.co = co;
        call("201", {2024, 3, 5}, 3, c);
    }
    batchtest::JobSetup job;
    job.type = 2;
    job.ltype = 0;
    job.units = {"0101"};
    EXPECT_EQ(cumulate(job),
              (std::vector<std::string>{"2|Budapest|0|1|2|2|6.00|0.00", "0101|111|1|2|2|2|6.00|0.00",
                                        "++++++++|Mindösszesen:|2|0||2|6.00|0.00"}));
}

}  // namespace
