/*
 * Keeps the room stays table of the site folder, opening a Database per call, and writes a stay's
 * call list. writeStayList rounds both stay ends to whole seconds and finds the site's DAT folder
 * with its store file. It keeps those monthly outgoing tables of the stay's months that exist
 * there. It then copies the calls of the room's extensions inside the stay into a new saved list
 * and fills its info in the same transaction. Last, it publishes the room as the units text.
 */
#include "main/core/hotel/hotelstays.h"

#include "common/monthtablename.h"
#include "dbstru/layouts.h"
#include "main/core/lists/listinfo.h"
#include "main/core/lists/listtables.h"
#include "main/core/lists/reportunits.h"
#include "main/core/lists/savedlists.h"
#include "main/core/search/globalsearch.h"
#include "platform/fs/filecontent.h"
#include "platform/fs/paths.h"
#include "platform/store/database.h"

#include <cmath>

namespace klv::hotel {

namespace {

constexpr const char* kDatAlias = "staydat";

// A stay boundary to the whole second, rounded.
std::pair<Date, int> dayAndSecond(const DateTime& t)
{
    // Milliseconds round to the nearest second; 23:59:59.6 rounds to 86400, which rolls over to
    // second 0 of the next day.
    const int second = static_cast<int>(std::lround(t.time.msecs / 1000.0));
    if (second >= 86400)
        return {t.date.addDays(1), 0};
    return {t.date, second};
}

}  // namespace

HotelStay::When HotelStay::when(const DateTime& now) const
{
    if (now < checkIn && now < checkOut)
        return When::Ahead;
    if (now > checkIn && now < checkOut)
        return When::UnderWay;
    return When::Over;
}

std::vector<HotelStay> HotelStays::all() const
{
    Database db(site_);
    Statement q = db.prepare("SELECT Szoba, Check_In, Check_Out FROM \"hotel13.db\" ORDER BY rowid");
    std::vector<HotelStay> out;
    while (q.next())
        out.push_back({q.field(0).text(), q.field(1).dateTime().value_or(DateTime{}),
                       q.field(2).dateTime().value_or(DateTime{})});
    return out;
}

bool HotelStays::add(RightProof<rights::Hotel>, const HotelStay& stay)
{
    Database db(site_);
    // The check and the insert share one transaction; returning false leaves it without a commit.
    Transaction tx(db);
    Statement q = db.prepare("SELECT 1 FROM \"hotel13.db\" WHERE Szoba = :room");
    q.bind("room", stay.room);
    if (q.next())
        return false;
    // The read statement is reset before the same connection writes.
    q.reset();
    db.execute("INSERT INTO \"hotel13.db\" (Szoba, Check_In, Check_Out) VALUES (:room, :in, :out)",
               {{"room", stay.room}, {"in", stay.checkIn}, {"out", stay.checkOut}});
    tx.commit();
    return true;
}

void HotelStays::update(RightProof<rights::Hotel>, const HotelStay& stay)
{
    // A room without a stay matches no row, so nothing changes and nothing is reported.
    Database(site_).execute("UPDATE \"hotel13.db\" SET Check_In = :in, Check_Out = :out WHERE Szoba = :room",
                            {{"room", stay.room}, {"in", stay.checkIn}, {"out", stay.checkOut}});
}

void HotelStays::remove(RightProof<rights::Hotel>, const std::string& room)
{
    Database(site_).execute("DELETE FROM \"hotel13.db\" WHERE Szoba = :room", {{"room", room}});
}

std::optional<std::string> HotelStays::writeStayList(const HotelStay& stay) const
{
    const auto [dayK, secK] = dayAndSecond(stay.checkIn);
    const auto [dayB, secB] = dayAndSecond(stay.checkOut);

    Database db(site_);
    const std::optional<std::string> datFolder = paths::findCaseInsensitive(site_, "DAT");
    if (!datFolder || !paths::fileExists(paths::joinPath(*datFolder, kStoreFileName)))
        return std::nullopt;
    std::vector<std::string> tables;
    {
        AttachedFolder dat(db, *datFolder, kDatAlias);
        // This attachment only looks up names, keeping each table's spelling as stored since the
        // match ignores case; it ends with the block.
        for (const std::string& t : search::outgoingMonthTables(dayK, dayB)) {
            Statement q = db.prepare(std::string("SELECT name FROM ") + kDatAlias
                                     + ".sqlite_master WHERE type = 'table' AND name = :t COLLATE NOCASE");
            q.bind("t", t);
            if (q.next())
                tables.push_back(q.field(0).text());
        }
    }
    if (tables.empty())
        return std::nullopt;

    const std::string lst = lists::listFolder(site_);
    const std::string columns = layouts::columnList(layouts::kCallListRecord);
    // Across days, the condition keeps the check-in day from secK on, the days between whole, and
    // the check-out day up to secB. Check-in at 14:00 (50400) on day 1 and check-out at 10:00
    // (36000) on day 3 keeps day 1 from 50400, all of day 2, and day 3 up to 36000.
    const std::string condition = dayK != dayB
        ? "((DDATE = :k AND START >= :ks) OR (DDATE > :k AND DDATE < :b) OR (DDATE = :b AND START <= :bs))"
        : "(DDATE = :k AND START >= :ks AND START <= :bs)";
    Params params{{"k", dayK}, {"ks", secK}, {"bs", secB}, {"room", stay.room}};
    // The single-day condition names no :b, so it is bound only across days.
    if (dayK != dayB)
        params.emplace_back("b", dayB);

    AttachedFolder dat(db, *datFolder, kDatAlias);
    lists::SavedListWriter writer(db, lst);
    // A stay listed twice in one second gets a list of its own.
    const std::string name =
        writer.beginFree("Room_" + lists::sanitizeFileName(stay.room) + "_" + lists::listTimestamp());
    {
        Transaction tx(db);
        const std::string target = writer.listTable();
        // Each month table adds its calls in day and start order. Only extensions whose SAP in the
        // site's mellek.dbf is the room are taken.
        for (const std::string& t : tables)
            db.execute("INSERT INTO " + target + " (" + columns + ") SELECT " + layouts::callToListColumns() + " FROM "
                           + dat.table(t)
                           + " WHERE EXT IN (SELECT Mellek FROM main.\"mellek.dbf\" WHERE SAP = :room) AND " + condition
                           + " ORDER BY DDATE, START",
                       params);
        lists::ListInfo info;
        {
            Statement q = db.prepare("SELECT COUNT(*), TOTAL(N_VAL) FROM " + target);
            q.next();
            info.rs = q.field(0).integer();
            info.ne = q.field(1).real();
        }
        info.lt = "H";
        info.unit = stay.room;
        info.ki = DateTime{dayK, Time{0}};
        info.vi = DateTime{dayB, Time{0}};
        info.nki = Time{0};
        // nvi is lround(0.999999 × 86400000) = 86399914 ms, 86 ms short of midnight.
        info.nvi = Time{static_cast<int>(std::lround(0.999999 * 86400000.0))};
        info.re = 1;
        info.elof = 0;
        info.profId = 0;
        writer.writeInfo(info);
        // The rows and the info commit together, before the units text is published.
        tx.commit();
    }
    // The room is the list's units file, without a line end.
    writer.publishText(stay.room);
    return lists::listStoreFile(name);
}

}  // namespace klv::hotel
