#pragma once
// A site for the statistics tests: the call lists' site fixture with extensions, cost centres,
// trunk groups and collected incoming calls added by small writers.

#include "../liststesting.h"

namespace statisticstest {

using liststest::Call;
using liststest::hms;

class StatSite : public liststest::ListSite {
protected:
    void addExtension(const std::string& ext, const std::string& name, const std::string& valid = "3000-01-01")
    {
        klv::Database db(site);
        db.execute(R"(INSERT INTO "mellek.dbf" (MELLEK, NEV, VALID) VALUES (:m, :n, :v))",
                   {{"m", ext}, {"n", name}, {"v", valid}});
    }

    void addCostCentre(const std::string& kod, const std::string& name)
    {
        klv::Database db(site);
        db.execute(R"(INSERT INTO "csoport.dbf" (KOD, NEV, PARENT) VALUES (:k, :n, '------'))",
                   {{"k", kod}, {"n", name}});
    }

    void addGroup(int id, int parent, const std::string& name)
    {
        klv::Database db(site);
        db.execute(R"(INSERT INTO "COGRP.DB" (id, parent, name) VALUES (:i, :p, :n))",
                   {{"i", id}, {"p", parent}, {"n", name}});
    }

    // An incoming collected call of the listing period.
    void addCollectedIncoming(const std::string& ext, int dur, int ring)
    {
        klv::Database db(site);
        if (!db.tableExists("gyujti.dbf"))
            CHKDB_GYUJTOK(site.c_str(), "gyujti.dbf", false);
        db.execute(R"(INSERT INTO "gyujti.dbf" (EXT, DDATE, START, DUR, RING) VALUES (:e, '2024-03-01', 0, :d, :r))",
                   {{"e", ext}, {"d", dur}, {"r", ring}});
    }
};

}  // namespace statisticstest
