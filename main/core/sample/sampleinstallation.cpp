#include "main/core/sample/sampleinstallation.h"

#include "common/clock.h"
#include "common/textlines.h"
#include "main/core/lists/filterprofiles.h"
#include "main/core/mobile/pannonimport.h"
#include "main/core/mobile/tmobilimport.h"
#include "main/core/sample/samplecalendar.h"
#include "main/core/sample/samplewebuser.h"
#include "main/core/settings/mainsettings.h"
#include "main/core/sites/sitestore.h"
#include "main/core/sites/sitetables.h"
#include "main/core/users/commandrights.h"
#include "main/core/users/logincheck.h"
#include "main/core/users/operatordata.h"
#include "platform/fs/collectionfolder.h"
#include "platform/fs/filecontent.h"
#include "platform/fs/paths.h"
#include "platform/fs/sitefolders.h"
#include "platform/ini/inifile.h"
#include "platform/store/database.h"
#include "platform/tableio/tableimport.h"
#include "platform/text/ascii.h"
#include "platform/words/wordtable.h"

#include <QString>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <tuple>
#include <vector>

namespace klv {

namespace {

namespace fs = std::filesystem;

constexpr const char* kStoreFile = "kalvora.sqlite";
constexpr const char* kSitesTable = "sys.dbf";
constexpr const char* kCollectionRoot = "collection";
constexpr char kSeparator = ';';

// What a sample that cannot be laid down says, in the program's language.
const WordTable& sampleWords()
{
    static const WordTable table{
        {"@cMissing", "Hiányzik a minta fájlja: %1", "The sample file is missing: %1", ""},
        {"@cUnreadable", "A minta mappája nem olvasható: %1", "The sample folder cannot be read: %1", ""},
        {"@cHeader", "%1: a fejléc egy mezője nem mezője a(z) %2 táblának",
         "%1: a field of its header is no field of %2", ""},
        {"@cValue", "%1: a(z) %2 tábla nem fogad el egy értéket: ", "%1: a value that %2 refuses: ", ""},
        {"@cRefusedValue", "%1. sor, %2 = \"%3\"", "line %1: %2 = \"%3\"", ""},
        {"@cTooLongValue", " hosszabb %1 karakternél", " is longer than %1 characters", ""},
        {"@cDropped", "%1: %2 sort nem fogad el a tábla: ", "%1: %2 rows refused: ", ""},
        {"@cDamagedBill", "A minta %1 számlájának %2. sora hibás: ", "The sample bill %1 has a damaged line %2: ", ""},
        {"@cNoCall", "A minta nyers hívásfájljában nincs hívás: %1", "The sample's raw file holds no call: %1", ""},
        {"@cNoSite", "A minta nem ad meg telephelyet: %1", "The sample names no site: %1", ""},
        {"@cBlankSiteFolder",
         "A minta telephelyének mappaneve üres (%1, DIR mező): a telephely táblái nem kerülhetnek magába az "
         "adatmappába (%2).",
         "The sample site's folder name is blank (%1, field DIR): its tables cannot go into the data folder itself "
         "(%2).",
         ""},
    };
    return table;
}

std::string sampleText(const char* key, const std::string& first)
{
    return sampleWords().qtext(key).arg(QString::fromStdString(first)).toStdString();
}

std::string sampleText(const char* key, const std::string& first, const std::string& second)
{
    return sampleWords().qtext(key).arg(QString::fromStdString(first), QString::fromStdString(second)).toStdString();
}

// The raw call record of the sample's exchange layout: "C" in column 1, the date as yymmdd in
// columns 7 to 12.
constexpr size_t kDateAt = 6;
constexpr size_t kDateLength = 6;

std::string readSampleFile(const std::string& path)
{
    const FileRead f = readFileBytes(path);
    if (!f.exists)
        throw FileError(sampleText("@cMissing", path));
    if (!f.result)
        throw FileError(path + ": " + f.result.error);
    return f.bytes;
}

// The table files of one sample subfolder in name order: table name -> file.
std::vector<std::pair<std::string, std::string>> tableFiles(const std::string& folder)
{
    std::vector<std::pair<std::string, std::string>> files;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) {
        const std::string name = e.path().filename().string();
        if (e.is_regular_file() && name.size() > 4 && name.ends_with(".csv"))
            files.emplace_back(name.substr(0, name.size() - 4), e.path().string());
    }
    if (ec)
        throw FileError(sampleText("@cUnreadable", folder) + ": " + ec.message());
    std::sort(files.begin(), files.end());
    return files;
}

// Replaces the table's rows by the file's. The import keeps the rows it replaced as a backup
// table; a new installation has nothing to keep, so it goes.
void importTable(const std::string& folder, const std::string& table, const std::string& file)
{
    Database db(folder);
    std::string refused;
    ImportCallbacks callbacks;
    callbacks.valueRefused = [&refused](const ValueRefusal& r) {
        refused = sampleWords()
                      .qtext("@cRefusedValue")
                      .arg(QString::number(r.line), QString::fromStdString(r.field), QString::fromStdString(r.value))
                      .toStdString()
            + (r.width > 0 ? sampleText("@cTooLongValue", std::to_string(r.width)) : std::string());
        return false;
    };
    const ImportResult r = importDelimitedText(db, table, readSampleFile(file), kSeparator, callbacks);
    if (r.outcome == ImportOutcome::NotCompatible)
        throw DbError(sampleText("@cHeader", file, table));
    if (r.outcome != ImportOutcome::Done)
        throw DbError(sampleText("@cValue", file, table) + refused);
    if (r.dropped > 0)
        throw DbError(sampleText("@cDropped", file, std::to_string(r.dropped)) + r.dropError);
    db.dropTable(backupTableName(table));
}

void takeSite(MainSettings& s, const SysRecord& r)
{
    s.CurSysName = r.SysName;
    s.SysID = r.Sys_ID;
    s.SysTipus = r.TIPUS;
    s.SysOnline = r.ONLINE;
    s.SysDefKorz = r.DefKorz;
    s.SysPrk = r.PRK;
    s.SysDefSzolg = r.DefSzolg;
    s.SiteDataPath = siteFolderFor(s.SharedDataPath, r.Dir).value();
}

// What a failed installation must take away again: only what it made.
class Undo {
public:
    explicit Undo(std::string dataFolder) : folder_(std::move(dataFolder)) {}
    void made(const std::string& path) { made_.push_back(path); }
    void commit() { done_ = true; }
    ~Undo()
    {
        if (done_)
            return;
        std::error_code ec;
        for (const char* suffix : {"", "-wal", "-shm", "-journal"})
            fs::remove(paths::joinPath(folder_, std::string(kStoreFile) + suffix), ec);
        for (auto it = made_.rbegin(); it != made_.rend(); ++it)
            fs::remove_all(*it, ec);
    }

private:
    std::string folder_;
    std::vector<std::string> made_;
    bool done_ = false;
};

void makeFolder(const std::string& folder, Undo& undo)
{
    const bool existed = paths::folderExists(folder);
    if (const FsResult made = paths::ensureFolder(folder); !made)
        throw FileError(folder + ": " + made.error);
    if (!existed)
        undo.made(folder);
}

// The batch program imports nothing until it is told when: a new installation imports daily.
void setDailyImport(const std::string& exeDir)
{
    IniFile options(paths::joinPath(exeDir, "klvbatch.ini"), MadeFor::Writers);
    if (options.readString("PROCESSING", "Repetition").empty()) {
        options.writeInteger("PROCESSING", "Repetition", 1);
        options.writeString("PROCESSING", "Time", "00:00:00");
    }
}

// The customer register: the lists mark calls from the site's, the mobile bills from the shared
// data folder's, so the sample fills both.
constexpr const char* kRegisterTable = "UGYFEL.DBF";

DateTime startOf(const Date& d) { return DateTime{d, Time{}}; }
DateTime endOf(const Date& d) { return DateTime{d, Time::fromHms(23, 59, 59)}; }

void moveHotelStays(const std::string& siteFolder, const SampleCalendar& calendar)
{
    Database db(siteFolder);
    Transaction t(db);
    std::vector<std::tuple<int64_t, std::optional<DateTime>, std::optional<DateTime>>> stays;
    for (Statement q = db.prepare("SELECT rowid, Check_In, Check_Out FROM \"hotel13.db\""); q.next();)
        stays.emplace_back(q.field(0).integer(), q.field(1).dateTime(), q.field(2).dateTime());
    for (const auto& [row, in, out] : stays)
        db.execute("UPDATE \"hotel13.db\" SET Check_In = :in, Check_Out = :out WHERE rowid = :row",
                   {{"in", in ? Value(calendar.move(*in)) : Value()},
                    {"out", out ? Value(calendar.move(*out)) : Value()},
                    {"row", row}});
    t.commit();
}

// The periods of the shared data folder's rows, from the set-up's day: the list profiles hold
// the sample's month as the period of their last collection, with its incoming calls; the jobs
// list it too (the month before, as the job editor gives a new job), but a daily job lists the
// day of the set-up and runs first the next morning.
void datePeriods(const std::string& sharedFolder, const SampleCalendar& calendar, const Date& today)
{
    Database db(sharedFolder);
    Transaction t(db);
    lists::setEveryProfilesPeriod(db, startOf(calendar.firstDay()),
                                  DateTime{calendar.lastDay(), Time::fromHms(23, 59, 0)}, true);
    db.execute("UPDATE \"BATMAIN.DB\" SET START = :now, DTS = :start, DTE = :end WHERE TIMETYPE <> 3",
               {{"now", Clock::now()}, {"start", startOf(calendar.firstDay())}, {"end", endOf(calendar.lastDay())}});
    db.execute("UPDATE \"BATMAIN.DB\" SET START = :next, DTS = :start, DTE = :end WHERE TIMETYPE = 3",
               {{"next", DateTime{today.addDays(1), Time::fromHms(6, 0, 0)}},
                {"start", startOf(today)},
                {"end", endOf(today)}});
    t.commit();
}

// The mobile bills of both operators through their imports, as a user would bring them in; the
// second operator's import writes work files beside its bill, so both are read from a folder of
// their own. Their items then move into the sample's month.
void importBills(RightProof<rights::Imp> right, const std::string& sampleFolder, const MainSettings& s,
                 const SampleCalendar& calendar)
{
    const std::string folder = paths::joinPath(s.SiteDataPath, "_samplebills") + "/";
    struct Scratch {
        std::string path;
        ~Scratch()
        {
            std::error_code ec;
            fs::remove_all(path, ec);
        }
    } scratch{folder};
    if (const FsResult made = paths::ensureFolder(folder); !made)
        throw FileError(folder + ": " + made.error);
    const auto copy = [&](const char* bill) {
        const std::string to = folder + fs::path(bill).filename().string();
        if (const FsResult done = writeFileAtomic(to, readSampleFile(paths::joinPath(sampleFolder, bill))); !done)
            throw FileError(to + ": " + done.error);
        return to;
    };
    Database site(s.SiteDataPath);
    mobile::BillImportEvents events;
    // Every item of the sample's bills is filed: a line refused means a damaged sample.
    const auto whole = [](const char* bill, const mobile::BillImportResult& r) {
        if (!r.refused.empty())
            throw FileError(sampleWords()
                                .qtext("@cDamagedBill")
                                .arg(QString::fromUtf8(bill), QString::number(r.refused.front().line))
                                .toStdString()
                            + r.refused.front().reason);
    };
    whole(kSampleFirstBill,
          mobile::ImportTMobilBill(right, copy(kSampleFirstBill), std::to_string(calendar.writtenYear()), site,
                                   s.SharedDataPath, events));
    whole(kSampleSecondBill, mobile::ImportPannonBill(right, copy(kSampleSecondBill), site, s.SharedDataPath, events));

    Transaction t(site);
    std::vector<std::pair<int64_t, double>> items;
    for (Statement q = site.prepare("SELECT rowid, IDOPONT FROM \"TMOBIL.DBF\""); q.next();)
        items.emplace_back(q.field(0).integer(), q.field(1).real());
    for (const auto& [row, when] : items)
        site.execute("UPDATE \"TMOBIL.DBF\" SET IDOPONT = :t WHERE rowid = :row",
                     {{"t", calendar.move(DateTime::fromDayNumber(when)).dayNumber()}, {"row", row}});
    t.commit();
}

// The main window's traffic graph looks back to the sample's month, unless told otherwise.
void showMonthInGraph(const std::string& exeDir, const SampleCalendar& calendar, const Date& today)
{
    IniFile ini(paths::joinPath(exeDir, kIniFileName));
    if (ini.readString("MAIN", "GraphDays").empty())
        ini.writeInteger("MAIN", "GraphDays",
                         static_cast<int>(today.dayNumber() - calendar.firstDay().dayNumber()) + 1);
}

}  // namespace

bool holdsTables(const std::string& folder)
{
    std::error_code ec;
    if (fs::exists(paths::joinPath(folder, kStoreFile), ec))
        return true;
    for (const fs::directory_entry& e : fs::directory_iterator(folder, ec))
        if (e.is_directory(ec) && fs::exists(e.path() / kStoreFile, ec))
            return true;
    return false;
}

namespace {

struct CallRecordDate {
    size_t at;  // where its date text begins
    Date date;
};

std::vector<CallRecordDate> callRecordDates(const std::string& raw)
{
    std::vector<CallRecordDate> records;
    LineReader reader(raw);
    std::string line;
    for (size_t at = 0; reader.next(line); at = reader.position()) {
        if (line.size() >= kDateAt + kDateLength && line.front() == 'C') {
            const std::string_view d = std::string_view(line).substr(kDateAt, kDateLength);
            if (std::all_of(d.begin(), d.end(), [](char c) { return c >= '0' && c <= '9'; })) {
                const auto number = [&d](size_t i) { return (d[i] - '0') * 10 + (d[i + 1] - '0'); };
                const Date date{2000 + number(0), number(2), number(4)};
                if (date.isValid())
                    records.push_back({at + kDateAt, date});
            }
        }
    }
    return records;
}

}  // namespace

Date latestCallDate(const std::string& raw)
{
    Date latest;
    for (const CallRecordDate& r : callRecordDates(raw))
        if (!latest.isValid() || latest.dayNumber() < r.date.dayNumber())
            latest = r.date;
    return latest;
}

std::string redatedCalls(const std::string& raw, const SampleCalendar& calendar, int* calls)
{
    const std::vector<CallRecordDate> records = callRecordDates(raw);
    std::string out = raw;
    for (const CallRecordDate& r : records) {
        const Date d = calendar.move(r.date);
        char text[16];
        std::snprintf(text, sizeof text, "%02d%02d%02d", d.year % 100, d.month, d.day);
        out.replace(r.at, kDateLength, text);
    }
    if (calls)
        *calls = static_cast<int>(records.size());
    return out;
}

SampleOutcome installSample(TableChecks& checks, MainSettings& s, const std::string& sampleFolder, const Date& today)
{
    SampleOutcome outcome;
    const std::string C = s.SharedDataPath;
    if (holdsTables(C))
        return outcome;
    // A data folder without tables has no users, and the login gives full access there: the
    // installation brings the bills in with that access.
    const CommandRights installer(C, kFullAccess);

    // The raw file first: its month is the month every dated row of the sample is written in.
    const std::string raw = readSampleFile(paths::joinPath(sampleFolder, kSampleRawFile));
    const Date written = latestCallDate(raw);
    if (!written.isValid())
        throw FileError(sampleText("@cNoCall", paths::joinPath(sampleFolder, kSampleRawFile)));
    const SampleCalendar calendar(written, today);

    Undo undo(C);
    makeFolder(C, undo);
    const std::string sharedFiles = paths::joinPath(sampleFolder, "shared");
    const std::string siteFiles = paths::joinPath(sampleFolder, "site");

    // The site record first: the site's tables are made for it.
    for (const char* check : {"CHKDB_SYSDBF", "CHKDB_LOGDB", "CHKDB_KOZP"})
        checks.run(TableCheckCall{check, C, {}, {}, {}});
    importTable(C, kSitesTable, paths::joinPath(sharedFiles, std::string(kSitesTable) + ".csv"));
    SiteStore sites(C);
    const std::optional<SysRecord> site = sites.first();
    if (!site)
        throw DbError(sampleText("@cNoSite", sharedFiles));
    // The sample's folder name is checked as the site store checks one: its site folder and its
    // collection folder lie in the data folder.
    requireSiteDir(site->Dir);
    // A blank folder name makes the data folder itself the site's folder: the sample's site needs
    // one of its own beside the shared tables.
    if (siteDirName(site->Dir).value_or("").empty())
        throw FileError(
            sampleText("@cBlankSiteFolder", paths::joinPath(sharedFiles, std::string(kSitesTable) + ".csv"), C));
    const std::string route = paths::joinPath(C, kCollectionRoot) + "/";
    const CollectionFolder collection = collectionFolderOf(route, site->Dir);
    if (!collection.ok())
        throw FileError(collection.error);
    Database(C).execute("UPDATE \"sys.dbf\" SET ROUTE = :route", {{"route", route}});
    takeSite(s, *site);

    makeFolder(s.SiteDataPath, undo);
    // The operator, in the shared folder and the site's, so that the table checks ask nobody.
    for (const std::string& folder : {C, s.SiteDataPath}) {
        Database db(folder);
        createOperatorTable(db, site->SysName);
    }
    checkSiteTables(checks, s, true, SiteTableTexts{});
    // The mobile bills look their called numbers up in the register of the shared data folder,
    // which the program's first start would make; the primary areas are no table of the checks.
    for (const char* check : {"CHKDB_UGYFEL", "CHKDB_PRIMER"})
        checks.run(TableCheckCall{check, C, {}, {}, {}});
    for (const auto& [table, file] : tableFiles(sharedFiles))
        if (table != kSitesTable)
            importTable(C, table, file);
    for (const auto& [table, file] : tableFiles(siteFiles)) {
        importTable(s.SiteDataPath, table, file);
        if (equalsNoCase(table, kRegisterTable))
            importTable(C, table, file);
    }
    moveHotelStays(s.SiteDataPath, calendar);
    datePeriods(C, calendar, today);
    importBills(*installer.prove<rights::Imp>(), sampleFolder, s, calendar);

    makeFolder(route, undo);
    outcome.collectionFolder = collection.folder;
    makeFolder(outcome.collectionFolder, undo);
    const std::string calls = redatedCalls(raw, calendar, &outcome.calls);
    if (const FsResult done = writeFileAtomic(paths::joinPath(outcome.collectionFolder, kSampleRawFile), calls); !done)
        throw FileError(outcome.collectionFolder + kSampleRawFile + ": " + done.error);

    addSampleWebUser(C, *site, s.SiteDataPath, calendar);

    setDailyImport(s.ExeDir);
    showMonthInGraph(s.ExeDir, calendar, today);
    outcome.webPages = setSampleWebServer(s.ExeDir);
    undo.commit();
    outcome.installed = true;
    outcome.siteName = site->SysName;
    outcome.firstDay = calendar.firstDay();
    outcome.lastDay = calendar.lastDay();
    return outcome;
}

}  // namespace klv
