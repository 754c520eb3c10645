/*
 * Builds each saved list as its own store file in a staging folder and then moves it, with its
 * units file, into the list folder. SavedListWriter claims the name, attaches the staging store
 * under one alias, lets callers fill its tables, then detaches it and has the claim place the
 * files. begin() or beginFree() must come before listTable(), writeInfo() and publish().
 * discard(), which the destructor also runs, takes back whatever a begun list left. saveList and
 * saveShownListAs run that sequence for one list copied from a table.
 */
#include "main/core/lists/savedlistwriter.h"

#include "dbstru/layouts.h"
#include "main/core/lists/liststorefiles.h"
#include "main/core/lists/listtables.h"
#include "main/core/lists/listwords.h"
#include "main/core/lists/savedlists.h"
#include "platform/fs/paths.h"
#include "platform/fs/stagingfolder.h"
#include "platform/log/programlog.h"
#include "platform/store/database.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace klv::lists {

namespace {

// The one schema name under which every staging store is attached, so only one list can be open
// per connection.
constexpr const char* kAlias = "klv_lst";

void removeIfThere(const std::string& path) noexcept
{
    // A file that is already gone (ENOENT) is not an error; any other failure is only logged, as
    // this must not throw.
    if (std::remove(path.c_str()) != 0 && errno != ENOENT)
        writeProgramLog("Cannot remove " + path + ": " + std::strerror(errno));
}

}  // namespace

std::string unitsText(const std::vector<std::string>& lines)
{
    std::string text;
    // For example, {"a","b"} gives "a\r\nb\r\n"; no lines give an empty text.
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

void writeUnitLines(const std::string& path, const std::vector<std::string>& lines, FileSync sync)
{
    // The whole text goes in one atomic write, so readers never see a half-written units file.
    if (const FsResult written = writeFileAtomic(path, unitsText(lines), MadeFor::Readers, sync); !written)
        throw FileError(written.error);
}

void removeNewUnitFile(const std::string& path, bool existedBefore) noexcept
{
    if (!existedBefore)  // the list of that name before this run keeps it
        removeIfThere(path);
}

// The folder gets its trailing slash before names_ is built from it, because names_ is declared
// after folder_.
SavedListWriter::SavedListWriter(Database& db, std::string lstFolder, ListReplace replace, FileSync sync)
    : db_(db), folder_(paths::withTrailingSlash(lstFolder)), replace_(replace), sync_(sync), names_(folder_)
{
}

SavedListWriter::~SavedListWriter()
{
    // The staged files are removed before the staging folder that holds them is released.
    discard();
    staging_.reset();
}

bool SavedListWriter::taken(const std::string& name) { return names_.find(name).has_value(); }

std::string SavedListWriter::freeName(const std::string& base)
{
    std::string name = base;
    // Numbering starts at 2: if "x" and "x_2" are taken, the result is "x_3".
    for (int n = 2; taken(name); ++n)
        name = base + "_" + std::to_string(n);
    return name;
}

bool SavedListWriter::claimAndBegin(const std::string& name, std::chrono::milliseconds wait)
{
    // Any list still begun is taken back first, because a writer holds one claim and one attached
    // store at a time.
    discard();
    if (!claimsRecovered_) {
        // Claims of writers that died, and what they left half placed, go before this one's.
        recoverAbandonedClaims(folder_);
        claimsRecovered_ = true;
    }
    std::optional<ListClaim> claim = ListClaim::acquire(folder_, name, wait);
    if (!claim) {
        // Without replace, a name that another program is saving is simply refused. With replace,
        // the claim timed out after the wait, and the error names its claim file.
        if (replace_ == ListReplace::No)
            return false;
        throw FileError(listText("@cListBeingSaved", {name, ListClaim::claimPath(folder_, name)}));
    }
    // A list already there under the same name in another letter case keeps its name, because
    // placeAs_ takes it.
    const std::optional<std::string> there = claim->existing(names_);
    if (there && replace_ == ListReplace::No)
        return false;
    claim_.emplace(std::move(*claim));
    placeAs_ = there.value_or(name);
    begun_ = name;
    try {
        if (!staging_)
            staging_ = listStaging(folder_);
        // made_ numbers each store, so successive lists in the same staging folder never share a
        // file.
        stagingFile_ = staging_->folder() + std::to_string(++made_) + std::string(kListStoreEnding);
        db_.attachFile(stagingFile_, kAlias, true);
        alias_ = kAlias;
        prepareNewListStore(db_, kAlias, sync_ == FileSync::Durable);
        createTableIn(db_, alias_, kListTable, layouts::kCallListRecord);
    } catch (...) {
        // A failure after the claim releases it and removes the half-made store before rethrowing.
        discard();
        throw;
    }
    return true;
}

void SavedListWriter::begin(const std::string& name)
{
    // Only a replacing save waits for another program's claim; otherwise a busy name is refused at
    // once.
    const auto wait = replace_ == ListReplace::Yes ? kListClaimWait : std::chrono::milliseconds{0};
    if (!claimAndBegin(name, wait))
        throw ListExists(name);
}

std::string SavedListWriter::beginFree(const std::string& base)
{
    // Bounded: a folder that takes no name at all ends the search with the base's own refusal.
    constexpr int kMostTried = 100000;
    for (int n = 1; n <= kMostTried; ++n) {
        // The first try uses base itself, and later tries use base_2, base_3 and so on. Each name
        // is tried without waiting, so a name another program is saving is skipped.
        const std::string name = n == 1 ? base : base + "_" + std::to_string(n);
        if (!taken(name) && claimAndBegin(name, std::chrono::milliseconds{0}))
            return name;
    }
    throw ListExists(base);
}

std::string SavedListWriter::listTable() const { return quoteIdent(alias_) + "." + quoteIdent(kListTable); }

void SavedListWriter::writeInfo(const ListInfo& info) { writeListInfo(db_, kListInfoTable, info, alias_); }

void SavedListWriter::publish(const std::vector<std::string>& unitLines) { publishText(lists::unitsText(unitLines)); }

void SavedListWriter::publishText(const std::optional<std::string>& text)
{
    // Calling this without a begun list, or twice for one list, is a logic error.
    if (begun_.empty() || alias_.empty() || !claim_)
        throw std::logic_error("No list begun");
    // The store is detached before its files move, so the connection keeps no attachment to the
    // file being placed.
    db_.detach(kAlias);
    alias_.clear();
    try {
        // units stays empty when there is no text, and the placed list then has no units file.
        StagedList staged{stagingFile_, std::nullopt};
        if (text) {
            // Beside its store until both take their place: a writer killed now leaves nothing
            // in the list folder.
            stagedUnits_ = staging_->folder() + std::to_string(made_) + ".txt";
            if (const FsResult written = writeFileAtomic(stagedUnits_, *text, MadeFor::Readers, sync_); !written)
                throw FileError(written.error);
            staged.units = stagedUnits_;
        }
        if (onPlacing_) {
            // A store whose identity cannot be read is reported with a default FileIdentity rather
            // than failing here.
            PlacedList placed{placeAs_, fileIdentity(staged.store).value_or(FileIdentity{}), std::nullopt};
            if (staged.units)
                placed.units = fileIdentity(*staged.units);
            onPlacing_(placed);
        }
        // The name can turn out taken at the moment of placing, for example by a file that
        // appeared meanwhile; the catch then takes the list back.
        if (claim_->place(placeAs_, staged, replace_ == ListReplace::Yes, sync_ == FileSync::Durable, names_)
            == Placed::NameTaken)
            throw ListExists(begun_);
    } catch (...) {
        discard();
        throw;
    }
    // The staged paths are cleared only after a successful place, so a later discard() cannot
    // remove the files that were just placed.
    stagingFile_.clear();
    stagedUnits_.clear();
    published_ = placeAs_;
    claim_.reset();
    begun_.clear();
}

void SavedListWriter::discard() noexcept
{
    // alias_ is non-empty only while the staging store is attached.
    if (!alias_.empty()) {
        try {
            db_.detach(kAlias);
        } catch (const std::exception& e) {
            // Only a statement still running keeps it attached; the connection lets it go.
            writeProgramLog(std::string("DETACH ") + kAlias + ": " + e.what());
        }
        alias_.clear();
    }
    // Each staged path that is still set names a file that never took its place.
    for (std::string* staged : {&stagingFile_, &stagedUnits_})
        if (!staged->empty()) {
            removeIfThere(*staged);
            staged->clear();
        }
    claim_.reset();
    begun_.clear();
}

void saveList(Database& db, const std::string& srcTable, const std::string& lstFolder, const std::string& name,
              const ListInfo& info, const std::vector<std::string>& unitLines, ListReplace replace)
{
    // If the fill or the commit throws, the writer's destructor takes the begun list back, and
    // nothing appears in the folder.
    SavedListWriter writer(db, lstFolder, replace);
    writer.begin(name);
    {
        Transaction tx(db);
        const std::string columns = layouts::columnList(layouts::kCallListRecord);
        // ORDER BY rowid copies the rows in the source table's own order.
        db.exec("INSERT INTO " + writer.listTable() + " (" + columns + ") SELECT " + columns + " FROM " + srcTable
                + " ORDER BY rowid");
        writer.writeInfo(info);
        tx.commit();
    }
    writer.publish(unitLines);
}

void saveShownListAs(const std::string& sourceFolder, const std::string& file, const std::string& lstFolder,
                     const std::string& name, ListReplace replace)
{
    // A list saved under its own name is left untouched rather than copied onto itself.
    if (sameList(sourceFolder, file, lstFolder, name))
        return;  // the list is there as it is
    ListTables source(sourceFolder, file);
    std::optional<std::string> units;
    // The units file is read as raw bytes. Without one, units stays empty and the saved list gets
    // none.
    if (const std::string path = source.unitsPath(); paths::fileExists(path)) {
        FileRead read = readFileBytes(path);
        if (!read.result)
            throw FileError(read.result.error);
        units = std::move(read.bytes);
    }
    Database& db = source.db();
    SavedListWriter writer(db, lstFolder, replace);
    writer.begin(name);
    {
        Transaction tx(db);
        const std::string columns = layouts::columnList(layouts::kCallListRecord);
        db.exec("INSERT INTO " + writer.listTable() + " (" + columns + ") SELECT " + columns + " FROM main."
                + quoteIdent(source.table()) + " ORDER BY rowid");
        // The info table is made here, not by writeInfo, so that it can be filled from the source.
        // When the source has no info table, it stays empty.
        createTableIn(db, writer.alias(), kListInfoTable, layouts::kListInfo);
        const std::string infoColumns = layouts::columnList(layouts::kListInfo);
        if (db.tableExists(source.infoTable()))
            db.exec("INSERT INTO " + quoteIdent(writer.alias()) + "." + quoteIdent(kListInfoTable) + " (" + infoColumns
                    + ") SELECT " + infoColumns + " FROM main." + quoteIdent(source.infoTable()));
        tx.commit();
    }
    writer.publishText(units);
}

}  // namespace klv::lists
