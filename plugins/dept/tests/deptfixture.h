/*
 * Each test gets a fresh temporary folder laid out like an installation, with one site whose
 * tables are made by the same table checks the program uses. The constructor points the program
 * folder at bin, builds the shared tables before the site tables, and adds a user row and a
 * sys.dbf row for the site. It then fails the test if anything was reported during setup. The
 * destructor clears the program folder, and each helper opens its own Database on a folder for
 * every call.
 */
#pragma once
// A program folder and an installation of one site, its tables made by the real table checks:
// <tmp>/bin/ is the program folder, <tmp>/_data/ the shared data folder, <tmp>/_data/SITE1/
// the site folder with its DAT folder.

#include "plugins/dept/core/deptsettings.h"

#include "dbstru/klvdbstru.h"
#include "dbstru/layouts.h"
#include "platform/fs/paths.h"
#include "platform/notify/scriptednotifier.h"
#include "platform/store/database.h"
#include "testsupport/tempfolder.h"

#include <gtest/gtest.h>

#include <string>

namespace depttest {

class DeptFixture : public ::testing::Test {
protected:
    // Collects reported messages; the constructor expects none after building the site.
    klv::ScriptedNotifier notifier;
    klv::testing::TempFolder tmp;
    // These paths are initialised from tmp, so tmp must stay declared above them: members are
    // initialised in declaration order.
    std::string bin = tmp.sub("bin");
    std::string shared = tmp.sub("_data");
    std::string site = tmp.sub("_data/SITE1");
    std::string dat = tmp.sub("_data/SITE1/DAT");
    // The Sys_ID bound into the sys.dbf row below, and the one settings() loads.
    static constexpr int kSiteId = 7;

    DeptFixture()
    {
        klv::paths::setProgramFolder(bin);
        CHKDB_SYSDBF(shared.c_str());
        CHKDB_SZOLGDB(shared.c_str());
        CHKDB_MELLEK(site.c_str());
        CHKDB_CSOPORT(site.c_str(), "Központ", 1);
        CHKDB_PIN(site.c_str());
        CHKDB_PABX(site.c_str());
        CHKDB_COGRP(site.c_str(), "Központ", "", 1);
        CHKDB_GYUJTOK(site.c_str(), "gyujto.dbf", false);
        CHKDB_GYUJTOK(site.c_str(), "gyujti.dbf", false);
        klv::Database db(shared);
        db.exec(klv::layouts::createTableSql("user.db", klv::layouts::kUserDb));
        db.execute(R"(INSERT INTO "user.db" ("Name", "OneSys") VALUES ('Kft', 0))");
        // Dir 'SITE1' ties this row to the site folder built above, and :id is bound to kSiteId.
        db.execute(R"(INSERT INTO "sys.dbf" ("SysName", "Dir", "Nod", "Sys_ID", "DefSzolg", "DefCoMint", "DefCoMaxt",
                      "DefCoLevon", "DefCOElof", "ImpMod", "ExtWatch", "DefMelFizm", "DefMelImpd", "DefMelElof",
                      "DefPinFizm", "DefPinImpd", "DefCoMod")
                      VALUES ('Központ', 'SITE1', '01', :id, 1, 20, 3600, 5, 100, 1, 30, 'A', 2, 10, 'C', 3, 1))",
                   {{"id", kSiteId}});
        // The streamed front() is only evaluated when the expectation fails, that is when texts
        // are not empty, so it never reads an empty list.
        EXPECT_TRUE(notifier.texts().empty()) << notifier.texts().front();
    }

    // Clears the program folder so that a later test does not resolve paths into this deleted
    // temporary folder.
    ~DeptFixture() override { klv::paths::setProgramFolder(std::nullopt); }

    // Loads the settings in language 0 with bin as the program folder, the way the plug-in would
    // for this site.
    klv::dept::DeptSettings settings() const { return klv::dept::loadDeptSettings(kSiteId, 0, bin); }

    // One value of the first row of a query on a folder's tables ("<none>" without a row).
    std::string one(const std::string& folder, const std::string& sql, const klv::Params& params = {})
    {
        klv::Database db(folder);
        klv::Statement q = db.prepare(sql);
        q.bindAll(params);
        return q.next() ? q.field(0).text() : std::string("<none>");
    }

    void addGroup(const std::string& kod, const std::string& parent, const std::string& nev)
    {
        klv::Database db(site);
        db.execute(R"(INSERT INTO "csoport.dbf" ("Kod", "Parent", "Nev", "Aktiv") VALUES (:kod, :parent, :nev, 1))",
                   {{"kod", kod}, {"parent", parent}, {"nev", nev}});
    }

    void addExtension(const std::string& key, const std::string& group, const std::string& valid = "3000-01-01",
                      const std::string& name = "")
    {
        klv::Database db(site);
        db.execute(R"(INSERT INTO "mellek.dbf" ("Mellek", "Nev", "Csoport", "Valid", "Nod", "Fizmod", "ImpDij")
                      VALUES (:key, :nev, :grp, :valid, 1, 'K', 1))",
                   {{"key", key}, {"nev", name.empty() ? "Ext " + key : name}, {"grp", group}, {"valid", valid}});
    }
};

}  // namespace depttest
