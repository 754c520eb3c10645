/*
 * Builds a scratch site folder for the chart tests. createChartTables makes the call tables and
 * the master tables, and the ChartSite fixture then empties the master tables so each test sees
 * only the rows it adds. The fixture's helpers each open their own Database on the site path and
 * insert one row per statement, so the rows are in the folder before a window under test opens it.
 * points flattens a chart series into (label, y) pairs so a whole series can be compared at once.
 */
#pragma once
// A site folder for the chart tests: the collected-period tables and the master tables made by
// the table definitions library, filled with a small month of calls by the tests themselves.

#include "dbstru/klvdbstru.h"
#include "platform/notify/scriptednotifier.h"
#include "platform/store/database.h"
#include "plugins/chart/core/chartdata.h"
#include "testsupport/tempfolder.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace charttest {

// One row of a call table. Fields a test leaves out are written as empty text or zero, so
// designated initializers need to name only the columns a test checks.
struct Call {
    std::string ext;
    std::string date;  // "YYYY-MM-DD"
    int start = 0;     // seconds after midnight
    int dur = 0;
    double value = 0;
    std::string extclass{};
    std::string pin{};
    std::string acc{};
    std::string called{};
    std::string area{};
    std::string co{};
    int ring = 0;
};

// The tables the charts read, made in a site folder as the program makes them.
inline void createChartTables(const std::string& site)
{
    // The table macros take a C string; s points into site, which stays alive for every call
    // below.
    const char* s = site.c_str();
    // The outgoing and incoming call tables are made by the same macro, so they share one column
    // layout and add() can fill either with the same INSERT.
    CHKDB_GYUJTOK(s, "gyujto.dbf", false);
    CHKDB_GYUJTOK(s, "gyujti.dbf", false);
    CHKDB_MELLEK(s);
    CHKDB_CSOPORT(s, "Telephely", 0);
    CHKDB_PIN(s);
    CHKDB_PABX(s);
    CHKDB_COGRP(s, "Vonalak", "", 0);
    CHKDB_ACCOUNT(s);
}

// Each test gets a fresh temporary folder; the notifier records messages, so a test can check
// whether any error was raised.
class ChartSite : public ::testing::Test {
protected:
    klv::ScriptedNotifier notifier;
    klv::testing::TempFolder tmp;
    // Initialised from tmp, so it must stay declared after tmp: members are initialised in
    // declaration order.
    std::string site = tmp.sub("site");

    ChartSite()
    {
        createChartTables(site);
        // Any message raised while the tables are made lands in the notifier and fails the test
        // here, before any rows are added.
        EXPECT_TRUE(notifier.texts().empty());
        klv::Database db(site);
        // Only the rows a test adds.
        for (const char* t : {"mellek.dbf", "csoport.dbf", "pinkod.dbf", "pabx4.dbf", "cogrp.db", "account.dbf"})
            db.emptyTable(t);
    }

    void outgoing(const std::vector<Call>& calls) { add("gyujto.dbf", calls); }
    void incoming(const std::vector<Call>& calls) { add("gyujti.dbf", calls); }

    // table is quoted as an identifier because the table names contain a dot; every Call is
    // written with all twelve columns, defaults included.
    void add(const std::string& table, const std::vector<Call>& calls)
    {
        klv::Database db(site);
        for (const Call& c : calls)
            db.execute("INSERT INTO " + klv::quoteIdent(table)
                           + " (EXT, DDATE, START, DUR, N_VAL, EXTCLASS, PIN, ACC, CALLED, AREA, CO, RING) VALUES "
                             "(:ext, :d, :start, :dur, :val, :cls, :pin, :acc, :called, :area, :co, :ring)",
                       {{"ext", c.ext},
                        {"d", c.date},
                        {"start", c.start},
                        {"dur", c.dur},
                        {"val", c.value},
                        {"cls", c.extclass},
                        {"pin", c.pin},
                        {"acc", c.acc},
                        {"called", c.called},
                        {"area", c.area},
                        {"co", c.co},
                        {"ring", c.ring}});
    }

    // A unit version; valid "3000-01-01" is the current one.
    void extension(const std::string& ext, const std::string& name, const std::string& group = "",
                   const std::string& valid = "3000-01-01")
    {
        // A unit can have several rows that differ only in Valid; a test adds an older version by
        // passing a past date.
        klv::Database(site).execute("INSERT INTO \"mellek.dbf\" (Mellek, Nev, Csoport, Valid) VALUES (:m, :n, :c, :v)",
                                    {{"m", ext}, {"n", name}, {"c", group}, {"v", valid}});
    }
    void costCentre(const std::string& code, const std::string& name, const std::string& parent)
    {
        klv::Database(site).execute("INSERT INTO \"csoport.dbf\" (Kod, Nev, Parent) VALUES (:k, :n, :p)",
                                    {{"k", code}, {"n", name}, {"p", parent}});
    }
    void pin(const std::string& code, const std::string& name)
    {
        klv::Database(site).execute("INSERT INTO \"pinkod.dbf\" (Kod, Nev, Valid) VALUES (:k, :n, '3000-01-01')",
                                    {{"k", code}, {"n", name}});
    }
    void account(const std::string& code, const std::string& name)
    {
        klv::Database(site).execute("INSERT INTO \"account.dbf\" (Kod, Nev) VALUES (:k, :n)",
                                    {{"k", code}, {"n", name}});
    }
    // group refers to the id of a lineGroup row, which ties trunk lines to the group shown in the
    // unit picker.
    void line(const std::string& port, const std::string& number, int group, const std::string& valid = "3000-01-01")
    {
        klv::Database(site).execute("INSERT INTO \"pabx4.dbf\" (Port, Telszam, GRP, Valid) VALUES (:p, :t, :g, :v)",
                                    {{"p", port}, {"t", number}, {"g", group}, {"v", valid}});
    }
    void lineGroup(int id, int parent, const std::string& name)
    {
        klv::Database(site).execute("INSERT INTO \"cogrp.db\" (id, parent, name) VALUES (:i, :p, :n)",
                                    {{"i", id}, {"p", parent}, {"n", name}});
    }
};

// The (label, y) pairs of a series.
inline std::vector<std::pair<std::string, double>> points(const klv::chart::ChartSeries& s)
{
    // Keeps the points' order, so a comparison also checks the order the chart builder produced.
    std::vector<std::pair<std::string, double>> out;
    for (const klv::chart::ChartPoint& p : s.points)
        out.emplace_back(p.label, p.y);
    return out;
}

}  // namespace charttest
