/*
 * Gives the bill imports what they need from TMOBIL.DBF and TESZKOZ.DB: column widths, the last
 * row and the latest moments, the duplicate test, the insert of an item and the registration of an
 * unknown device. Device, call type and service are compared in their stored form: cut to the
 * column's width, with trailing blanks dropped and an empty text turned into NULL. A value read
 * from a bill therefore matches the row it produced earlier.
 */
#include "main/core/mobile/mobilebilltable.h"

#include "platform/rules/columnfit.h"

namespace klv::mobile {

int MobileBillTable::width(const char* column) { return columnWidth(db_, kBillTable, column); }

int64_t MobileBillTable::lastRow()
{
    Statement q = db_.prepare("SELECT MAX(rowid) AS R FROM \"TMOBIL.DBF\"");
    return q.next() ? q["R"].integer() : 0;
}

double MobileBillTable::latestTimeUpTo(int64_t row)
{
    Statement q = db_.prepare("SELECT MAX(IDOPONT) AS T FROM \"TMOBIL.DBF\" WHERE rowid <= :r");
    q.bind("r", row);
    return q.next() ? q["T"].real(0) : 0;
}

// 25 is the width of ESZKOZ, so a device text of 30 characters is looked up by its first 25, with
// trailing blanks removed.
const char* const kDeviceLatestSql =
    "SELECT MAX(IDOPONT) AS T FROM \"TMOBIL.DBF\" WHERE ESZKOZ IS NULLIF(RTRIM(SUBSTR(:d, 1, 25)), '')";

double MobileBillTable::latestTimeOf(const std::string& device)
{
    Statement q = db_.prepare(kDeviceLatestSql);
    q.bind("d", device);
    const double latest = q.next() ? q["T"].real(0) : 0;
    q.reset();
    return latest;
}

const char* duplicateTestSql(DuplicateKey key)
{
    // The key is compared in the form the store keeps it: cut to the column's width, trailing
    // blanks cut and an empty text as NULL (which IS matches). Device and moment are looked up
    // by the table's index on them; the key field is compared on the few rows found.
    return key == DuplicateKey::CallType
        ? "SELECT 1 FROM \"TMOBIL.DBF\" WHERE ESZKOZ IS NULLIF(RTRIM(SUBSTR(:d, 1, 25)), '') "
          "AND IDOPONT BETWEEN :t - :eps AND :t + :eps "
          "AND HIVASTIPUS IS NULLIF(RTRIM(SUBSTR(:k, 1, 10)), '') LIMIT 1"
        : "SELECT 1 FROM \"TMOBIL.DBF\" WHERE ESZKOZ IS NULLIF(RTRIM(SUBSTR(:d, 1, 25)), '') "
          "AND IDOPONT BETWEEN :t - :eps AND :t + :eps "
          "AND SZOLGALTAT IS NULLIF(RTRIM(SUBSTR(:k, 1, 50)), '') LIMIT 1";
}

void bindDuplicateTest(Statement& q, const MobileBillRow& row, DuplicateKey key)
{
    // Both ends of the window lie kSameMoment (half a second) from the item's time. A stored item
    // one second away (twice eps) is therefore never a duplicate, while one off only by rounding
    // is.
    q.bind("d", row.ESZKOZ)
        .bind("t", row.IDOPONT)
        .bind("eps", kSameMoment)
        .bind("k", key == DuplicateKey::CallType ? row.HIVASTIPUS : row.SZOLGALTAT);
}

bool MobileBillTable::MobileCallExists(const MobileBillRow& row, DuplicateKey key)
{
    Statement q = db_.prepare(duplicateTestSql(key));
    bindDuplicateTest(q, row, key);
    const bool found = q.next();
    q.reset();
    return found;
}

void MobileBillTable::insert(const MobileBillRow& row)
{
    db_.execute("INSERT INTO \"TMOBIL.DBF\" (ESZKOZ, HIVASTIPUS, IDOPONT, SZ_EGYS, M_EGYS, HIVOTT_SZ, ORSZAG, HALOZAT, "
                "IRANY, DIJOV, IDOSZAK, SZOLGALTAT, NETTO_DIJ, HIVOTT_TIP) VALUES (:d, :ht, :t, :sz, :me, :hsz, :o, "
                ":hal, :ir, :dz, :isz, :sv, :n, :tip)",
                {{"d", row.ESZKOZ},
                 {"ht", row.HIVASTIPUS},
                 {"t", row.IDOPONT},
                 {"sz", row.SZ_EGYS},
                 {"me", row.M_EGYS},
                 {"hsz", row.HIVOTT_SZ},
                 {"o", row.ORSZAG},
                 {"hal", row.HALOZAT},
                 {"ir", row.IRANY},
                 {"dz", row.DIJOV},
                 {"isz", row.IDOSZAK},
                 {"sv", row.SZOLGALTAT},
                 {"n", row.NETTO_DIJ},
                 {"tip", row.HIVOTT_TIP}});
}

void MobileBillTable::registerDevice(const std::string& device)
{
    // The register is checked first, so a device already there keeps its owner; a new one gets a
    // NULL owner, no RENDELVE and SZAMLAZANDO 'I'.
    Statement q =
        db_.prepare("SELECT 1 FROM \"TESZKOZ.DB\" WHERE ESZKOZ IS NULLIF(RTRIM(SUBSTR(:d, 1, 25)), '') LIMIT 1");
    q.bind("d", device);
    const bool known = q.next();
    q.reset();
    if (!known)
        db_.execute("INSERT INTO \"TESZKOZ.DB\" (TULAJDONOS, ESZKOZ, SZAMLAZANDO) VALUES (NULL, :d, 'I')",
                    {{"d", device}});
}

}  // namespace klv::mobile
