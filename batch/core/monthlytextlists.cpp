/*
 * Builds the monthly text listing in three steps that run() calls in order. FindMonthTables picks
 * the month's call tables from the DAT store. MergeMonthTables unites them into one temp.dbf table
 * in the shared store. WriteExtensionLists reads temp.dbf one extension at a time and writes
 * header, call lines and direction totals, adding each extension's sums to the grand totals. The
 * writer depends on temp.dbf existing, which the merge guarantees even for a month without tables.
 */
#include "batch/core/monthlytextlists.h"

#include "common/displaytext.h"
#include "common/fieldtext.h"
#include "common/money.h"
#include "common/numtext.h"
#include "dbstru/layouts.h"
#include "platform/fs/atomicfile.h"
#include "platform/fs/paths.h"
#include "platform/store/database.h"
#include "platform/text/ascii.h"

namespace klv::batch {

namespace {

constexpr const char* kMergedTable = "temp.dbf";
const std::string kRule1 = "|||||T|||||T||||||T||||||T||||||||||||||||T||||||||||||||||T||||||||T|||||||||||";
const std::string kRule2 = "|||||+|||||+||||||+||||||+||||||||||||||||+||||||||||||||||+||||||||+|||||||||||";
const std::string kTitles = "Dátum- Idö -Mellék-Átadás-Hívott          -Megnevezés      -Hossz   -    Költség";

struct Sums {
    int64_t count = 0;
    int64_t seconds = 0;
    double amount = 0;

    void add(int64_t s, double a)
    {
        ++count;
        seconds += s;
        amount += a;
    }
    Sums minus(const Sums& o) const { return {count - o.count, seconds - o.seconds, amount - o.amount}; }
};

// Local, mobile, domestic, international.
struct DirectionSums {
    Sums local, mobile, international, all;

    // Domestic is derived as the rest: all minus local, mobile and international. Example: 10
    // calls, 4 local, 3 mobile, 1 international give 2 domestic.
    Sums domestic() const { return all.minus(local).minus(mobile).minus(international); }
    void add(const std::string& dk, int64_t seconds, double amount)
    {
        all.add(seconds, amount);
        // An empty DK becomes ' ', matches none of the three letters, and so counts as domestic.
        const char first = dk.empty() ? ' ' : dk.front();
        if (first == 'H')
            local.add(seconds, amount);
        else if (first == 'M')
            mobile.add(seconds, amount);
        else if (first == 'N')
            international.add(seconds, amount);
    }
    // Only the four stored sums are merged; domestic needs no merging because it is derived again
    // from the merged values.
    void add(const DirectionSums& o)
    {
        for (auto [mine, theirs] : {std::pair{&local, &o.local}, std::pair{&mobile, &o.mobile},
                                    std::pair{&international, &o.international}, std::pair{&all, &o.all}}) {
            mine->count += theirs->count;
            mine->seconds += theirs->seconds;
            mine->amount += theirs->amount;
        }
    }
};

std::string amountText(double amount) { return padLeft(formatFixed(amount, 2), 11); }

std::string subtotalLine(const char* label, const Sums& s)
{
    return padRight(label, 42) + padLeft(std::to_string(s.count), 7) + "          -" + SecondsToHHMMSS(s.seconds) + "-"
        + amountText(s.amount) + "\r\n";
}

std::string totalsBlock(const DirectionSums& d)
{
    // Subtotal lines pad the label to 42 and the count to 7; the total line pads to 38 and 11.
    // Both reach 49 characters before the duration, so the columns line up. The four CR LF pairs
    // leave three blank lines after each block.
    return subtotalLine("Helyi:", d.local) + subtotalLine("Mobil:", d.mobile) + subtotalLine("Belföld:", d.domestic())
        + subtotalLine("Külföld:", d.international) + std::string(80, '-') + "\r\n" + padRight("Összesen:", 38)
        + padLeft(std::to_string(d.all.count), 11) + "          -" + SecondsToHHMMSS(d.all.seconds) + "-"
        + amountText(d.all.amount) + "\r\n\r\n\r\n\r\n";
}

bool isMonthTableName(const std::string& name, const std::string& stem)
{
    // "TO" + yymm + two digits + ".dbf": nothing else is merged.
    if (name.size() != 12 || !startsWithNoCase(name, stem) || !equalsNoCase(name.substr(8), ".dbf"))
        return false;
    for (size_t i = 2; i < 8; ++i)
        if (name[i] < '0' || name[i] > '9')
            return false;
    return true;
}

}  // namespace

std::string SecondsToHHMMSS(int64_t seconds)
{
    // Hours do not wrap at 24: 90000 seconds gives "25:00:00". A negative count prints as zero.
    if (seconds < 0)
        seconds = 0;
    return twoDigits(static_cast<int>(seconds / 3600)) + ":" + twoDigits(static_cast<int>(seconds / 60 % 60)) + ":"
        + twoDigits(static_cast<int>(seconds % 60));
}

std::string textListPath(const std::string& prefix, const Date& day)
{
    return paths::toSlashes(prefix) + std::to_string(day.year) + "-" + twoDigits(day.month) + "-" + twoDigits(day.day)
        + ".txt";
}

std::vector<std::string> FindMonthTables(const std::string& sharedDataPath, const Date& month)
{
    // The table part "x" only serves to resolve the DAT store's folder. A missing store file
    // returns no tables, which gives an all-zero listing.
    const TablePath dat = resolveTablePath(sharedDataPath, "DAT/x");
    if (!paths::fileExists(dat.folder + kStoreFileName))
        return {};
    const std::string stem = "TO" + twoDigits(month.year % 100) + twoDigits(month.month);
    Database db(dat.folder);
    std::vector<std::string> out;
    for (const std::string& name : db.listTables(stem + "??.dbf"))
        if (isMonthTableName(name, stem))
            out.push_back(name);
    return out;
}

MonthlyTextLists::MonthlyTextLists(std::string sharedDataPath, const BatchLog& log, BatchView& view,
                                   std::function<void()> keepAlive)
    : shared_(std::move(sharedDataPath)), log_(log), view_(view), keepAlive_(std::move(keepAlive))
{
}

std::string MonthlyTextLists::run(const std::string& prefix, const Date& month, const Date& today)
{
    view_.setAppTitle("KV Kötegelő (listázás)");
    view_.setStatus("Státusz: Listázás");
    // A month without a call table had no calls: its list is that of an empty month, zeros only.
    const std::vector<std::string> tables = FindMonthTables(shared_, month);
    // The merge runs even with no tables, leaving temp.dbf empty, so the writer still produces a
    // file with zero totals.
    MergeMonthTables(tables);
    const std::string path = textListPath(prefix, today);
    WriteExtensionLists(path);
    std::string told = "Havi szöveges lista: " + path;
    if (tables.empty())
        told += " (a(z) " + DateToStr(month).substr(0, 7) + " hónapnak nincs hívástáblája: minden összeg nulla)";
    log_.BatLog(told);
    return path;
}

void MonthlyTextLists::MergeMonthTables(const std::vector<std::string>& tables)
{
    const TablePath dat = resolveTablePath(shared_, "DAT/x");
    Database db(shared_);
    // temp.dbf is dropped and recreated on every run, so rows from an earlier month never carry
    // over.
    db.dropTable(kMergedTable);
    db.exec(layouts::createTableSql(kMergedTable, layouts::kCallRecord));
    if (tables.empty())
        return;
    // The DAT store is attached to the shared store, so a single INSERT can read the month tables
    // into temp.dbf.
    AttachedFolder month(db, dat.folder, "klv_dat");
    // The columns every table has, in the layout's order.
    std::string columns;
    for (const layouts::Column& c : layouts::kCallRecord) {
        bool everywhere = true;
        // A column missing from any one table is left out of every SELECT, because a UNION needs
        // the same columns in each part. Columns left out take temp.dbf's defaults.
        for (const std::string& t : tables)
            everywhere = everywhere && db.hasColumn(month.alias() + "." + t, c.name);
        if (everywhere)
            columns += (columns.empty() ? "" : ", ") + quoteIdent(c.name);
    }
    std::string select;
    for (const std::string& t : tables)
        select += (select.empty() ? "" : " UNION ") + ("SELECT " + columns + " FROM " + month.table(t));
    db.exec("INSERT INTO " + quoteIdent(kMergedTable) + " (" + columns + ") " + select);
}

void MonthlyTextLists::WriteExtensionLists(const std::string& path)
{
    Database db(shared_);
    const bool names = db.tableExists("mellek.dbf");
    std::vector<std::string> extensions;
    {
        // This uses the same N_VAL > 0 filter as the call lines, so every extension block has at
        // least one line.
        Statement st = db.prepare(R"(SELECT DISTINCT "EXT" FROM "temp.dbf" WHERE "N_VAL" > 0 ORDER BY "EXT")");
        while (st.next())
            extensions.push_back(st.field(0).text());
    }
    // Nothing is committed to path until the grand totals are written. If an exception is thrown
    // before commit(), the file is never committed.
    AtomicFile out(path);
    if (!out.isOpen())
        throw FileError(out.error());
    DirectionSums grand;
    for (const std::string& ext : extensions) {
        std::string name = ext;
        if (names) {
            // When several mellek.dbf rows share the extension, the first by rowid names it. With
            // no row, or with no mellek.dbf at all, the extension itself is shown as the name.
            Statement st = db.prepare(R"(SELECT "NEV" FROM "mellek.dbf" WHERE "MELLEK" = :ext ORDER BY rowid LIMIT 1)");
            st.bind("ext", ext);
            if (st.next())
                name = st.field(0).text();
        }
        std::string block = "Mellék:" + padLeft(ext, 6) + " Név:" + name + "\r\n" + kRule1 + "\r\n" + kTitles + "\r\n"
            + kRule2 + "\r\n";
        DirectionSums sums;
        Statement st = db.prepare(R"(SELECT "DDATE", "START", "EXT", "TRF", "CALLED", "AREA", "DUR", "N_VAL", "DK"
                                     FROM "temp.dbf" WHERE "EXT" IS :ext AND "N_VAL" > 0 ORDER BY rowid)");
        st.bind("ext", ext.empty() ? Value() : Value(ext));
        while (st.next()) {
            // A call without a date prints the month and day of a default Date.
            const Date day = st.field(0).date().value_or(Date{});
            const int64_t start = st.field(1).integer();
            const int64_t seconds = st.field(6).integer();
            const double amount = st.field(7).real();
            // START is split as seconds from midnight: 45300 gives 45300/3600 = 12 and 45300/60 %
            // 60 = 35, printed as "12:35".
            block += twoDigits(day.month) + "." + twoDigits(day.day) + "-" + twoDigits(static_cast<int>(start / 3600))
                + ":" + twoDigits(static_cast<int>(start / 60 % 60)) + "-" + padLeft(st.field(2).text(), 6) + "-"
                + padLeft(st.field(3).text(), 6) + "-" + padRight(st.field(4).text(), 16) + "-"
                + padRight(st.field(5).text(), 16) + "-" + SecondsToHHMMSS(seconds) + "-" + amountText(amount) + "\r\n";
            sums.add(st.field(8).text(), seconds, amount);
        }
        block += kRule2 + "\r\n" + totalsBlock(sums);
        grand.add(sums);
        out.write(block);
        // keepAlive runs once after each extension's block is written, giving the caller regular
        // calls during a long listing.
        if (keepAlive_)
            keepAlive_();
    }
    // The grand totals come from the merged per-extension sums, so their domestic line is derived
    // the same way as each extension's.
    out.write("Mindösszesen:\r\n" + totalsBlock(grand));
    if (const FsResult done = out.commit(); !done)
        throw FileError(done.error);
}

}  // namespace klv::batch
