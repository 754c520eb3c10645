/*
 * Builds one device's bill-item lists and totals over a period, the texts their cells are shown
 * with, and two maintenance commands on the items of a period. A period is read from two texts
 * into a MobilePeriod, and every query takes the items with start <= IDOPONT < after through the
 * same condition. loadMobileList takes its columns and SQL from the tab's shape and keeps each
 * row's values in column order. MobileDisplayTexts turns a row and column into text, looking
 * called numbers up in the directory on tab 1. ReclassifyMobileCalls rewrites HIVOTT_TIP in three
 * passes, whose order decides the result.
 */
#include "main/core/mobile/mobilelist.h"

#include "common/clock.h"
#include "common/monthbounds.h"
#include "common/numtext.h"

#include <cmath>
#include <cstdio>
#include <map>

namespace klv::mobile {

namespace {

struct TabShape {
    const char* caption;
    const char* group;  // grouping field; nullptr for the item list
    const char* label;
    int width;
};

// Tabs 2 to 7 group by one field.
const TabShape kTabs[kMobileTabCount] = {
    {"Részletezés", nullptr, nullptr, 0},
    {"Hívott számok", "HIVOTT_SZ", "Hívott szám", 0},
    {"Országok", "ORSZAG", "Ország", 0},
    {"Hálózatok", "HALOZAT", "Hálózat", 0},
    {"Irányok", "IRANY", "Irány", 0},
    {"Díjövek", "DIJOV", "Díjöv", 0},
    {"Szolgáltatások", "SZOLGALTAT", "Szolgáltatás", 0},
    {"Hivatalos-Magán", "HIVOTT_TIP", "Hívások típusa", 15},
};

const std::vector<MobileListColumn>& itemColumns()
{
    // Each entry holds the field, the label, a width, the stored size and whether the column is
    // text; the sizes 25, 10 and 50 are the widths the import's duplicate test cuts values to.
    static const std::vector<MobileListColumn> columns = {
        {"ESZKOZ", "Eszköz", 18, 25, true},      {"HIVASTIPUS", "Hívástipus", 10, 10, true},
        {"IDOPONT", "Időpont", 20, 0, false},    {"SZ_EGYS", "Számlázott egység", 18, 25, true},
        {"M_EGYS", "M. egység", 0, 10, true},    {"HIVOTT_SZ", "Hívott szám", 0, 25, true},
        {"ORSZAG", "Ország", 0, 25, true},       {"HALOZAT", "Hálózat", 0, 25, true},
        {"IRANY", "Irány", 0, 25, true},         {"DIJOV", "Díjöv", 0, 25, true},
        {"IDOSZAK", "Időszak", 0, 25, true},     {"SZOLGALTAT", "Szolgáltatás", 0, 50, true},
        {"NETTO_DIJ", "Nettó díj", 0, 0, false}, {"HIVOTT_TIP", "Hívások típusa", 15, 1, true},
    };
    return columns;
}

int fieldSize(const char* field)
{
    for (const MobileListColumn& c : itemColumns())
        if (c.field == field)
            return c.size;
    return 0;
}

// The one condition of the period: the list, its totals and the maintenance commands take the
// same items.
const std::string kInPeriod = "IDOPONT >= :s AND IDOPONT < :a";
// The lists and totals add the device; the reclassification, and a delete without a device, use
// kInPeriod alone.
const std::string kPeriodCondition = " FROM \"TMOBIL.DBF\" WHERE ESZKOZ = :d AND " + kInPeriod;

Params periodParams(const MobilePeriod& period) { return {{"s", period.start}, {"a", period.after}}; }

struct PeriodMoment {
    DateTime moment;
    bool withSeconds = false;
};

std::optional<PeriodMoment> readPeriodMoment(const std::string& text)
{
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, used = 0;
    // %n does not count as a conversion, so n is 5 for "yyyy.mm.dd hh:mm" and 6 with ":ss" added.
    // The second %n moves `used` past the seconds only when they are read. `used` must reach the
    // end of the text, so any trailing text rejects the moment.
    const int n = std::sscanf(text.c_str(), " %4d.%2d.%2d %2d:%2d%n:%2d%n", &y, &mo, &d, &h, &mi, &used, &s, &used);
    if (n < 5 || static_cast<size_t>(used) != text.size())
        return std::nullopt;
    const Date date{y, mo, d};
    // Whether the day exists is left to Date::isValid; hours, minutes and seconds are checked
    // here.
    if (!date.isValid() || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59)
        return std::nullopt;
    return PeriodMoment{DateTime{date, Time::fromHms(h, mi, s)}, n == 6};
}

}  // namespace

const std::vector<std::string>& mobileTabCaptions()
{
    static const std::vector<std::string> captions = [] {
        std::vector<std::string> c;
        for (const TabShape& t : kTabs)
            c.emplace_back(t.caption);
        return c;
    }();
    return captions;
}

std::optional<double> ParsePeriodText(const std::string& text)
{
    const auto read = readPeriodMoment(text);
    // Gives the moment itself, without the extra second or minute that readMobilePeriod adds to an
    // end.
    return read ? std::optional<double>(read->moment.dayNumber()) : std::nullopt;
}

std::optional<MobilePeriod> readMobilePeriod(const std::string& startText, const std::string& endText)
{
    const auto start = readPeriodMoment(startText), end = readPeriodMoment(endText);
    if (!start || !end)
        return std::nullopt;
    // Counted in whole seconds from the day's start, so that the bound is the exact day number
    // the items of that moment carry.
    const DateTime after = end->moment.addSeconds(end->withSeconds ? 1 : 60);
    // An end written as "hh:mm" takes in its whole minute. An end of 23:59 gives an `after` of the
    // next day's 00:00, so an item at 23:59:59 is in the period; an end with seconds adds only one
    // second.
    return MobilePeriod{start->moment.dayNumber(), end->moment.dayNumber(), after.dayNumber()};
}

// Gives minutes only, in the form readPeriodMoment reads back; seconds are dropped.
std::string periodText(double day)
{
    const DateTime t = DateTime::fromDayNumber(day);
    return std::to_string(t.date.year) + "." + twoDigits(t.date.month) + "." + twoDigits(t.date.day) + " "
        + twoDigits(t.time.hour()) + ":" + twoDigits(t.time.minute());
}

MobilePeriod defaultMobilePeriod(Database& shared)
{
    if (shared.tableExists("filter.db")) {
        Statement q = shared.prepare("SELECT dtKezd, dtBef FROM \"filter.db\" ORDER BY rowid LIMIT 1");
        if (q.next()) {
            const auto start = q["dtKezd"].dateTime(), end = q["dtBef"].dateTime();
            // Both bounds pass through periodText, so seconds are dropped and the end's whole
            // minute is included. The dereference relies on periodText producing a text
            // readPeriodMoment accepts.
            if (start && end)
                return *readMobilePeriod(periodText(start->dayNumber()), periodText(end->dayNumber()));
        }
    }
    const Date today = Clock::today();
    // Without a saved filter row, the period is the current month, from its first day to its last
    // moment.
    return *readMobilePeriod(periodText(MonthFirstDay(today).dayNumber()),
                             periodText(MonthLastMoment(today).dayNumber()));
}

std::vector<MobileDeviceItem> mobileDevices(Database& site)
{
    std::vector<MobileDeviceItem> devices;
    // The owner's name comes from pinkod.dbf when RENDELVE is "P" and from mellek.dbf otherwise;
    // one row of the code is taken, since a code may have several versions.
    Statement q =
        site.prepare("SELECT E.ESZKOZ AS ESZKOZ, CASE WHEN E.RENDELVE = 'P' "
                     "THEN (SELECT NEV FROM \"pinkod.dbf\" P WHERE P.KOD = E.TULAJDONOS LIMIT 1) "
                     "ELSE (SELECT NEV FROM \"mellek.dbf\" M WHERE M.MELLEK = E.TULAJDONOS LIMIT 1) END AS NEV "
                     "FROM \"TESZKOZ.DB\" E ORDER BY E.ESZKOZ");
    while (q.next())
        devices.push_back({q["ESZKOZ"].text(), q["NEV"].text()});
    return devices;
}

MobileListData loadMobileList(Database& site, int tab, const std::string& device, const MobilePeriod& period,
                              int orderColumn, bool descending)
{
    // An unknown tab falls back to the item list.
    if (tab < 0 || tab >= kMobileTabCount)
        tab = 0;
    MobileListData list;
    list.tab = tab;
    std::string sql;
    const TabShape& shape = kTabs[tab];
    if (!shape.group) {
        list.columns = itemColumns();
        sql = "SELECT ";
        for (size_t i = 0; i < list.columns.size(); ++i)
            sql += (i ? ", " : "") + list.columns[i].field;
        sql += kPeriodCondition;
        // The item list sorts by time only with orderColumn 0. A chosen column is added below, and
        // a number out of range leaves the rows unordered.
        if (orderColumn == 0)
            sql += " ORDER BY IDOPONT";
    } else if (tab == 1) {
        // Positions matter here: text() reads the called number from column 0 and the type from
        // column 3. NEV and CIM are '-' placeholders that MobileDisplayTexts replaces from the
        // directory.
        list.columns = {{"HIVOTT_SZ", "Hívott szám", 0, 25, true},
                        {"DARAB", "Darab", 0, 0, false},
                        {"NETTO_DIJ", "Nettó összeg", 0, 0, false},
                        {"HIVOTT_TIP", "Típus", 10, 1, true},
                        {"NEV", "Név", 25, 25, true},
                        {"CIM", "Cím", 25, 25, true}};
        sql = std::string("SELECT HIVOTT_SZ, COUNT(*) AS DARAB, SUM(NETTO_DIJ) AS NETTO_DIJ, HIVOTT_TIP, "
                          "'-' AS NEV, '-' AS CIM")
            + kPeriodCondition + " GROUP BY HIVOTT_SZ, HIVOTT_TIP";
    } else {
        // Tab 7 groups by HIVOTT_TIP; it differs only in the count's label and the sum column's
        // width.
        const bool type = tab == 7;
        list.columns = {{shape.group, shape.label, shape.width, fieldSize(shape.group), true},
                        {"DARAB", type ? "Hívások száma" : "Darab", 0, 0, false},
                        {"NETTO_DIJ", "Nettó összeg", type ? 15 : 0, 0, false}};
        sql = std::string("SELECT ") + shape.group + ", COUNT(*) AS DARAB, SUM(NETTO_DIJ) AS NETTO_DIJ"
            + kPeriodCondition + " GROUP BY " + shape.group;
    }
    // The order by the position of a column of the list: a number, never a text of the caller.
    if (orderColumn >= 1 && orderColumn <= static_cast<int>(list.columns.size()))
        sql += " ORDER BY " + std::to_string(orderColumn) + (descending ? " DESC" : "");
    Statement q = site.prepare(sql);
    q.bind("d", device).bindAll(periodParams(period));
    const int columns = static_cast<int>(list.columns.size());
    while (q.next()) {
        std::vector<Value> row;
        row.reserve(list.columns.size());
        // Fields are read by position, which works because every SELECT lists its fields in
        // list.columns order.
        for (int i = 0; i < columns; ++i)
            row.push_back(q.field(i).value());
        list.rows.push_back(std::move(row));
    }
    return list;
}

MobileTotals mobileTotals(Database& site, const std::string& device, const MobilePeriod& period)
{
    Statement q = site.prepare("SELECT COUNT(*) AS C, TOTAL(NETTO_DIJ) AS N" + kPeriodCondition);
    q.bind("d", device).bindAll(periodParams(period));
    MobileTotals totals;
    if (q.next())
        totals = {q["C"].integer(), q["N"].real()};
    return totals;
}

std::string callTypeText(const std::string& letter)
{
    // Any letter other than "H" or "M", the empty text included, reads as unknown.
    if (letter == "H")
        return "Hivatalos";
    if (letter == "M")
        return "Magán";
    return "Ismeretlen";
}

double numberOf(const Value& value)
{
    // Integers and reals become a double; text, NULL or any other value gives 0.
    if (const auto* i = std::get_if<int64_t>(&value.storage()))
        return static_cast<double>(*i);
    if (const auto* d = std::get_if<double>(&value.storage()))
        return *d;
    return 0;
}

std::string plainValueText(const Value& value, char decimalPoint)
{
    if (const auto* i = std::get_if<int64_t>(&value.storage()))
        return std::to_string(*i);
    if (const auto* d = std::get_if<double>(&value.storage())) {
        char text[64];
        // %.15g drops trailing zeros, and only the point is swapped: 1234.5 with ',' gives
        // "1234,5", and 2.0 gives "2".
        std::snprintf(text, sizeof text, "%.15g", *d);
        std::string s = text;
        for (char& c : s)
            if (c == '.')
                c = decimalPoint;
        return s;
    }
    return value.toString();
}

const std::optional<DirectoryEntry>& MobileDisplayTexts::lookup(const std::string& number)
{
    // Only the last number looked up is kept, so the NEV, CIM and type cells of one row read the
    // directory once; a different number replaces the kept one.
    if (!last_ || last_->number != number)
        last_ = Lookup{number, directory_.find(listLookupForm(number))};
    return last_->entry;
}

std::string MobileDisplayTexts::text(const MobileListData& list, size_t row, size_t column)
{
    const MobileListColumn& c = list.columns[column];
    const Value& v = list.rows[row][column];
    if (c.field == "IDOPONT") {
        const DateTime t = DateTime::fromDayNumber(numberOf(v));
        return std::to_string(t.date.year) + "." + twoDigits(t.date.month) + "." + twoDigits(t.date.day) + " "
            + twoDigits(t.time.hour()) + ":" + twoDigits(t.time.minute()) + ":" + twoDigits(t.time.second());
    }
    // On tab 1, the name, address and type cells depend on the row's stored type in column 3 and
    // its number in column 0.
    if (list.tab == 1 && (c.field == "NEV" || c.field == "CIM" || c.field == "HIVOTT_TIP")) {
        const std::string type = list.rows[row][3].toString();
        // Only numbers classified "H" or "M" are looked up; any other shows its type's text and an
        // empty name and address.
        if (type != "H" && type != "M")
            return c.field == "HIVOTT_TIP" ? callTypeText(type) : std::string();
        const auto& entry = lookup(list.rows[row][0].toString());
        if (c.field == "HIVOTT_TIP")
            return entry ? (entry->official ? "Hivatalos" : "Magán") : callTypeText(type);
        if (!entry)
            return v.toString();
        return c.field == "NEV" ? entry->name : entry->address;
    }
    if (c.field == "HIVOTT_TIP")
        return callTypeText(v.toString());
    if (c.field == "NETTO_DIJ") {
        char text[64];
        std::snprintf(text, sizeof text, "%.2f", numberOf(v));
        return text;
    }
    return plainValueText(v);
}

void ReclassifyMobileCalls(RightProof<rights::Outgo>, Database& site, CalledDirectory& directory,
                           const MobilePeriod& period, const std::function<void(const std::string&)>& progress)
{
    const Params inPeriod = periodParams(period);
    // The first pass marks every item of the period unknown, for every device rather than one.
    site.execute("UPDATE \"TMOBIL.DBF\" SET HIVOTT_TIP = 'I' WHERE " + kInPeriod, inPeriod);

    // The directory's type of every called number of the period.
    std::vector<std::string> numbers;
    {
        Statement q = site.prepare("SELECT DISTINCT HIVOTT_SZ FROM \"TMOBIL.DBF\" WHERE " + kInPeriod
                                   + " AND HIVOTT_SZ IS NOT NULL");
        q.bindAll(inPeriod);
        while (q.next())
            numbers.push_back(q["HIVOTT_SZ"].text());
    }
    for (const std::string& number : numbers) {
        if (progress)
            progress(number);
        // Numbers the directory lacks keep the 'I' of the first pass.
        const auto entry = directory.find(listLookupForm(number));
        if (!entry)
            continue;
        Params p = inPeriod;
        p.emplace_back("n", number);
        p.emplace_back("t", entry->official ? "H" : "M");
        site.execute("UPDATE \"TMOBIL.DBF\" SET HIVOTT_TIP = :t WHERE " + kInPeriod + " AND HIVOTT_SZ = :n", p);
    }

    // A call outside its owner's working time is private.
    struct DeviceOwner {
        std::string device, owner;
        bool pin;
    };
    std::vector<DeviceOwner> owners;
    {
        Statement q = site.prepare("SELECT ESZKOZ, TULAJDONOS, RENDELVE FROM \"TESZKOZ.DB\"");
        while (q.next())
            owners.push_back({q["ESZKOZ"].text(), q["TULAJDONOS"].text(), q["RENDELVE"].text() == "P"});
    }
    const std::string startText = DateTime::fromDayNumber(period.start).toIso();
    // The third pass runs after the directory pass and overrides it: a call made out of working
    // hours becomes 'M', even when it went to an official number.
    for (const DeviceOwner& o : owners) {
        if (progress)
            progress(o.device);
        Statement q = site.prepare(o.pin ? "SELECT MIdoKezd, MIdoBef FROM \"pinkod.dbf\" WHERE KOD = :o AND "
                                           "Valid > :v ORDER BY Valid LIMIT 1"
                                         : "SELECT MIdoKezd, MIdoBef FROM \"mellek.dbf\" WHERE MELLEK = :o AND "
                                           "Valid > :v ORDER BY Valid LIMIT 1");
        // The working hours come from the owner's first version whose Valid is later than the
        // period's start, compared as ISO text.
        q.bind("o", o.owner).bind("v", startText);
        if (!q.next())
            continue;
        const int64_t from = q["MIdoKezd"].integer() / 60, to = q["MIdoBef"].integer() / 60;
        // A MIdoBef of 0 or less means no working time to test, so the device's items keep the
        // type the directory gave them.
        const bool works = q["MIdoBef"].integer() > 0;
        q.reset();
        if (!works)
            continue;
        // The time of day in whole minutes, from the day number's fraction.
        Params p = inPeriod;
        // Both sides of the test are whole minutes of the day. An item at 18:30:20 gives 66620
        // seconds, or 1110 minutes; with MIdoBef 61200, `to` is 1020, so the item becomes 'M'.
        p.emplace_back("d", o.device);
        p.emplace_back("from", from);
        p.emplace_back("to", to);
        site.execute(
            "UPDATE \"TMOBIL.DBF\" SET HIVOTT_TIP = 'M' WHERE ESZKOZ = :d AND " + kInPeriod
                + " AND (CAST(ROUND((IDOPONT - CAST(IDOPONT AS INTEGER)) * 86400) AS INTEGER) / 60 "
                  "< :from OR CAST(ROUND((IDOPONT - CAST(IDOPONT AS INTEGER)) * 86400) AS INTEGER) / 60 > :to)",
            p);
    }
}

int64_t DeleteMobilePeriod(RightProof<rights::Outgo>, Database& site, const std::string& device,
                           const MobilePeriod& period)
{
    // An empty device deletes the period's items of every device, otherwise only that device's;
    // either way, the count execute returns is passed on.
    if (device.empty())
        return site.execute("DELETE FROM \"TMOBIL.DBF\" WHERE " + kInPeriod, periodParams(period));
    Params p = periodParams(period);
    p.emplace_back("d", device);
    return site.execute("DELETE" + kPeriodCondition, p);
}

}  // namespace klv::mobile
