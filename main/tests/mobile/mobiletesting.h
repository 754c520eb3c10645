/*
 * Test fixtures build a temporary site on disk: a shared folder with the called-number directory,
 * a site folder under it with the extension, PIN and mobile tables, and a folder for bill files.
 * Tests insert rows through addDirectory, write bill text with writeBill (often built by tmLine),
 * run an import against the site, then read back the filed items and the device register through
 * filed and devices.
 */
#pragma once
// A shared data folder with the called-number directory and a site folder with the mobile bill
// tables and the owners' tables, made by the real table definitions library; small readers of
// the filed bill items and a maker of the first operator's bill lines.

#include "dbstru/klvdbstru.h"
#include "dbstru/layouts.h"
#include "dbstru/mobiletables.h"
#include "main/app/dbstrubinding.h"

#include "platform/store/database.h"
#include "testsupport/files.h"
#include "testsupport/tempfolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mobiletest {

// Field order matches the brace initialisation in filed(), so a new field must go in both places
// at the same position.
struct FiledItem {
    std::string device, callType, quantity, unit, called, country, period, service, type;
    klv::DateTime time;
    double net = 0;
};

class MobileSite : public ::testing::Test {
protected:
    klv::testing::TempFolder tmp;
    // Members initialise in declaration order, so tmp must stay above these paths; the site folder
    // lies inside the shared one.
    std::string shared = tmp.sub("_data");
    std::string site = tmp.sub("_data/SITE1");
    std::string bills = tmp.sub("bills");
    klv::DbstruTableChecks checks;

    // Each Database opened here lives only for this constructor, so its connection is closed
    // before any test body runs.
    MobileSite()
    {
        CHKDB_UGYFEL(shared.c_str());
        CHKDB_MELLEK(site.c_str());
        CHKDB_PIN(site.c_str());
        klv::Database db(site);
        klv::layouts::ensureMobileTables(db);
    }

    void addDirectory(const std::string& number, bool official, const std::string& name = "Ügyfél",
                      const std::string& address = "Cím")
    {
        klv::Database db(shared);
        // The official flag is bound to TIP.
        db.execute("INSERT INTO \"ugyfel.dbf\" (TELSZAM, NEV, CIM, TIP) VALUES (:n, :nev, :cim, :tip)",
                   {{"n", number}, {"nev", name}, {"cim", address}, {"tip", official}});
    }

    std::string writeBill(const std::string& name, const std::string& bytes)
    {
        // Returns the full path, ready to hand to an import function.
        klv::testing::writeFile(bills + name, bytes);
        return bills + name;
    }

    std::vector<FiledItem> filed()
    {
        klv::Database db(site);
        // The rowid tiebreak keeps items with the same device and time in insertion order, so
        // tests can index the result.
        klv::Statement q = db.prepare("SELECT * FROM \"TMOBIL.DBF\" ORDER BY ESZKOZ, IDOPONT, rowid");
        std::vector<FiledItem> items;
        while (q.next())
            items.push_back({q["ESZKOZ"].text(), q["HIVASTIPUS"].text(), q["SZ_EGYS"].text(), q["M_EGYS"].text(),
                             q["HIVOTT_SZ"].text(), q["ORSZAG"].text(), q["IDOSZAK"].text(), q["SZOLGALTAT"].text(),
                             q["HIVOTT_TIP"].text(), klv::DateTime::fromDayNumber(q["IDOPONT"].real()),
                             q["NETTO_DIJ"].real()});
        return items;
    }

    // (device, owner, kind, billable) of every register row.
    std::vector<std::vector<std::string>> devices()
    {
        klv::Database db(site);
        klv::Statement q = db.prepare("SELECT * FROM \"TESZKOZ.DB\" ORDER BY ESZKOZ, rowid");
        std::vector<std::vector<std::string>> rows;
        while (q.next())
            rows.push_back({q["ESZKOZ"].text(), q["TULAJDONOS"].text(), q["RENDELVE"].text(), q["SZAMLAZANDO"].text()});
        return rows;
    }
};

// A line of the first operator's bill: 23 tab-separated columns with the used ones filled.
inline std::string tmLine(const std::string& device, const std::string& type, const std::string& time,
                          const std::string& called, const std::string& net, const std::string& service = "Hívás",
                          const std::string& qty = "1:05", const std::string& unit = "p:mp")
{
    // Unset columns stay empty but still count, so the line keeps all 23 fields.
    std::vector<std::string> c(23);
    c[0] = "1";
    c[2] = device;
    c[4] = type;
    c[5] = time;
    c[8] = qty;
    c[9] = unit;
    c[11] = called;
    c[12] = "Magyarország";
    c[13] = "T-hálózat";
    c[14] = "Kimenő";
    c[15] = "Belföld";
    c[16] = "Csúcs";
    c[21] = service;
    c[22] = net;
    std::string line;
    for (size_t i = 0; i < c.size(); ++i)
        line += (i ? "\t" : "") + c[i];
    return line + "\r\n";
}

inline klv::DateTime at(int y, int mo, int d, int h, int mi, int s = 0)
{
    return {klv::Date{y, mo, d}, klv::Time::fromHms(h, mi, s)};
}

}  // namespace mobiletest
