#pragma once
// A shared data folder and a site folder whose master tables the table checks made, for the
// tests of the master-data editors' logic.

#include "dbstru/klvdbstru.h"
#include "platform/notify/scriptednotifier.h"
#include "platform/rules/refused.h"
#include "platform/store/database.h"
#include "testsupport/tempfolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mdtest {

// The rows of a statement, each row its fields joined by "|" (NULL as the empty text).
inline std::vector<std::string> rowsOf(const std::string& folder, const std::string& sql)
{
    klv::Database db(folder);
    klv::Statement st = db.prepare(sql);
    std::vector<std::string> out;
    while (st.next()) {
        std::string row;
        for (int i = 0; i < st.columnCount(); ++i)
            row += (i ? "|" : "") + st.field(i).value().toString();
        out.push_back(row);
    }
    return out;
}

// The key a refusal names, or "" when the action went through.
template <class F>
std::string refusal(F&& action)
{
    try {
        action();
    } catch (const klv::Refused& r) {
        return r.key();
    }
    return "";
}

class MasterDataTest : public ::testing::Test {
protected:
    klv::ScriptedNotifier notifier;
    klv::testing::TempFolder tmp;
    std::string shared = tmp.sub("_data");
    std::string site = tmp.sub("_data/site1");

    MasterDataTest()
    {
        const char* C = shared.c_str();
        const char* S = site.c_str();
        CHKDB_SYSDBF(C);
        CHKDB_KOZP(C);
        CHKDB_IMPTAB(C);
        CHKDB_SZOLGDB(C);
        CHKDB_CSOMDB(C);
        CHKDB_KODOKDB(C);
        CHKDB_HELYNEVDB(C);
        CHKDB_DIJCSOP(C);
        CHKDB_ZONEV(C);
        CHKDB_PRIMER(C);
        CHKDB_COGRP(S, "Telephely", "061", 1);
        CHKDB_PABX(S);
        CHKDB_ACCOUNT(S);
        CHKDB_UGYFEL(S);
        CHKDB_TELSZCSOP(S);
        CHKDB_DISCNT(S);
        EXPECT_TRUE(notifier.texts().empty()) << "the table checks failed";
    }

    void exec(const std::string& folder, const std::string& sql, const klv::Params& params = {})
    {
        klv::Database db(folder);
        db.execute(sql, params);
    }

    // The rows of a statement, each row its fields joined by "|" (NULL as "-").
    std::vector<std::string> rows(const std::string& folder, const std::string& sql)
    {
        klv::Database db(folder);
        klv::Statement st = db.prepare(sql);
        std::vector<std::string> out;
        while (st.next()) {
            std::string row;
            for (int i = 0; i < st.columnCount(); ++i)
                row += (i ? "|" : "") + (st.field(i).isNull() ? std::string("-") : st.field(i).value().toString());
            out.push_back(row);
        }
        return out;
    }

    std::string one(const std::string& folder, const std::string& sql)
    {
        const std::vector<std::string> r = rows(folder, sql);
        return r.empty() ? "<none>" : r.front();
    }
};

}  // namespace mdtest
