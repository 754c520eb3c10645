// Hotel room stays: the register of stays and the stay list of a room, the calls of its
// extensions between check-in and check-out.

#include "main/tests/liststesting.h"

#include "common/clock.h"
#include "main/core/hotel/hotelstays.h"
#include "main/core/lists/listinfo.h"
#include "main/core/lists/savedlists.h"
#include "testsupport/rights.h"

#include <fstream>
#include <sstream>

using klv::Date;
using klv::DateTime;
using klv::Time;
using namespace klv::hotel;
using liststest::Call;
using liststest::hms;

namespace {

// Extensions 201 and 202 share the SAP value 12/A, so a stay in room 12/A collects the calls of
// both. Extension 300 belongs to room 13, and its calls must stay out. The clock is fixed at
// 2005-03-20 10:11:12, and that moment becomes part of each stay list's file name.
class HotelStaysTest : public liststest::ListSite {
protected:
    HotelStaysTest()
    {
        CHKDB_HOTEL(site.c_str());
        klv::Database db(site);
        for (const char* ext : {"201", "202"})
            db.execute("INSERT INTO \"mellek.dbf\" (Mellek, Nev, SAP, Valid) VALUES (:m, 'Room', '12/A', "
                       "'3000-01-01')",
                       {{"m", std::string(ext)}});
        db.execute("INSERT INTO \"mellek.dbf\" (Mellek, Nev, SAP, Valid) VALUES ('300', 'Other', '13', '3000-01-01')");
        klv::Clock::setNow(DateTime{{2005, 3, 20}, Time::fromHms(10, 11, 12)});
    }
    // Clears the fixed clock so that tests run after this one see real time again.
    ~HotelStaysTest() override { klv::Clock::setNow(std::nullopt); }
};

TEST_F(HotelStaysTest, StaysAreKeptPerRoom)
{
    HotelStays stays(site);
    const HotelStay s{"12/A", {{2005, 3, 1}, Time::fromHms(14, 0, 0)}, {{2005, 3, 3}, Time::fromHms(10, 0, 0)}};
    EXPECT_TRUE(stays.add(klvtest::granted<klv::rights::Hotel>(), s));
    // A second stay for a room that already has one is refused, and add returns false.
    EXPECT_FALSE(stays.add(klvtest::granted<klv::rights::Hotel>(), s));
    // A stay whose times are left empty is accepted as long as its room is new.
    EXPECT_TRUE(stays.add(klvtest::granted<klv::rights::Hotel>(), {"14", {{2005, 4, 1}, {}}, {{2005, 4, 2}, {}}}));
    HotelStay changed = s;
    changed.checkOut = {{2005, 3, 4}, Time::fromHms(9, 30, 0)};
    // update finds the stay by its room, 12/A here, and replaces it with the changed copy.
    stays.update(klvtest::granted<klv::rights::Hotel>(), changed);
    auto all = stays.all();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].room, "12/A");
    EXPECT_EQ(all[0].checkOut.toIso(), "2005-03-04 09:30:00");
    // remove is keyed by room, not by the whole stay.
    stays.remove(klvtest::granted<klv::rights::Hotel>(), "14");
    EXPECT_EQ(stays.all().size(), 1u);

    const DateTime now{{2005, 3, 2}, {}};
    // s is the unchanged copy, with check-out on 03-03 10:00. 03-02 falls between check-in and
    // check-out, so it is UnderWay. 02-01 comes before check-in, so it is Ahead. 03-05 comes after
    // check-out, so it is Over.
    EXPECT_EQ(s.when(now), HotelStay::When::UnderWay);
    EXPECT_EQ(s.when({{2005, 2, 1}, {}}), HotelStay::When::Ahead);
    EXPECT_EQ(s.when({{2005, 3, 5}, {}}), HotelStay::When::Over);
}

TEST_F(HotelStaysTest, StayListHoldsTheRoomsCallsOfTheStay)
{
    // Check-in 2005.02.27 14:00, check-out 2005.03.02 10:00: two monthly tables.
    addCall(Call("201", {2005, 2, 27}, hms(13, 59, 59)).withCalled("before").withValue(1));
    addCall(Call("201", {2005, 2, 27}, hms(14, 0)).withCalled("first").withValue(2.5));
    addCall(Call("202", {2005, 2, 28}, hms(3, 0)).withCalled("middle").withValue(1.25));
    // This call is at the same moment as middle but belongs to room 13, so it must not appear.
    addCall(Call("300", {2005, 2, 28}, hms(3, 0)).withCalled("other room").withValue(9));
    addCall(Call("202", {2005, 3, 2}, hms(10, 0)).withCalled("last").withValue(4));
    // Check-out at 10:00 still counts, as last shows, but a call one second later does not. The
    // incoming call is added as incoming, with true, and is not among the expected rows.
    addCall(Call("201", {2005, 3, 2}, hms(10, 0, 1)).withCalled("after").withValue(1));
    addCall(Call("201", {2005, 3, 1}, hms(12, 0)).withCalled("incoming"), true);

    HotelStays stays(site);
    const HotelStay s{"12/A", {{2005, 2, 27}, Time::fromHms(14, 0, 0)}, {{2005, 3, 2}, Time::fromHms(10, 0, 0)}};
    const auto file = stays.writeStayList(s);
    ASSERT_TRUE(file);
    // The room's "/" cannot lead the file elsewhere.
    EXPECT_EQ(*file, "Room_12#A_2005-03-20_101112.lst.sqlite");
    const std::string name = *klv::lists::listOfStoreFile(*file);

    klv::Database db = listStore(name);
    klv::Statement q = db.prepare("SELECT CALLED, N_VAL, OO FROM \"list.dbf\" ORDER BY rowid");
    std::string got;
    while (q.next())
        got += q.field(0).text() + "=" + q.field(1).text() + q.field(2).text() + " ";
    EXPECT_EQ(got, "first=2.5I middle=1.25I last=4I ");

    const auto info = klv::lists::readListInfo(db, klv::lists::kListInfoTable);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->lt, "H");
    EXPECT_EQ(info->unit, "12/A");
    EXPECT_EQ(info->rs, 3);
    // The total is the sum of the three kept calls: 2.5 + 1.25 + 4 = 7.75.
    EXPECT_DOUBLE_EQ(info->ne, 7.75);
    // The list's period covers the stay's days only: both ends are cut to midnight.
    EXPECT_EQ(info->ki.toIso(), "2005-02-27 00:00:00");
    EXPECT_EQ(info->vi.toIso(), "2005-03-02 00:00:00");
    EXPECT_EQ(info->re, 1);
    // The units file sits beside the store under the list's name and holds just the room.
    std::ifstream txt(lst + name + ".txt", std::ios::binary);
    std::stringstream text;
    text << txt.rdbuf();
    EXPECT_EQ(text.str(), "12/A");
    EXPECT_EQ(klv::lists::savedLists(lst).size(), 1u);

    // Within one day.
    const HotelStay day{"12/A", {{2005, 2, 27}, Time::fromHms(13, 0, 0)}, {{2005, 2, 27}, Time::fromHms(14, 0, 0)}};
    // The clock moves on one second so that the second list gets a file name of its own.
    klv::Clock::advanceSeconds(1);
    const auto dayFile = stays.writeStayList(day);
    ASSERT_TRUE(dayFile);
    // A stay from 13:00 to 14:00 on one day takes before, at 13:59:59, and first, at 14:00,
    // because both ends are inclusive.
    EXPECT_EQ(inList(*klv::lists::listOfStoreFile(*dayFile), "SELECT group_concat(CALLED, ',') FROM \"list.dbf\""),
              "before,first");

    // No monthly table of the stay's months: no list.
    EXPECT_FALSE(stays.writeStayList({"12/A", {{2006, 1, 1}, {}}, {{2006, 1, 2}, {}}}));
}

}  // namespace
