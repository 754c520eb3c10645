#include "main/core/lists/savedlistwriter.h"

#include "dbstru/layouts.h"
#include "main/core/lists/liststorefiles.h"
#include "main/core/lists/listtables.h"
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

constexpr const char* kAlias = "klv_lst";

void removeIfThere(const std::string& path) noexcept
{
    if (std::remove(path.c_str()) != 0 && errno != ENOENT)
        writeProgramLog("Cannot remove " + path + ": " + std::strerror(errno));
}

}  // namespace

std::string unitsText(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

void writeUnitLines(const std::string& path, const std::vector<std::string>& lines, FileSync sync)
{
    if (const FsResult written = writeFileAtomic(path, unitsText(lines), FilePermissions::Keep, sync); !written)
        throw FileError(written.error);
}

void removeNewUnitFile(const std::string& path, bool existedBefore) noexcept
{
    if (!existedBefore)  // the list of that name before this run keeps it
        removeIfThere(path);
}

SavedListWriter::SavedListWriter(Database& db, std::string lstFolder, ListReplace replace, FileSync sync)
    : db_(db), folder_(paths::withTrailingSlash(lstFolder)), replace_(replace), sync_(sync), folderNames_(folder_)
{
}

SavedListWriter::~SavedListWriter()
{
    discard();
    staging_.reset();
}

bool SavedListWriter::taken(const std::string& name)
{
    return folderNames_.contains(name + ".txt") || folderNames_.contains(listStoreFile(name));
}

std::string SavedListWriter::freeName(const std::string& base)
{
    std::string name = base;
    for (int n = 2; taken(name); ++n)
        name = base + "_" + std::to_string(n);
    return name;
}

void SavedListWriter::begin(const std::string& name)
{
    discard();
    if (replace_ == ListReplace::No && taken(name))
        throw ListExists(name);
    if (!staging_)
        staging_ = listStaging(folder_);
    stagingFile_ = staging_->folder() + std::to_string(++made_) + std::string(kListStoreEnding);
    begun_ = name;
    try {
        db_.attachFile(stagingFile_, kAlias, true);
        alias_ = kAlias;
        prepareNewListStore(db_, kAlias, sync_ == FileSync::Durable);
        createTableIn(db_, alias_, kListTable, layouts::kCallListRecord);
    } catch (...) {
        discard();
        throw;
    }
}

std::string SavedListWriter::listTable() const { return quoteIdent(alias_) + "." + quoteIdent(kListTable); }

void SavedListWriter::writeInfo(const ListInfo& info) { writeListInfo(db_, kListInfoTable, info, alias_); }

void SavedListWriter::publish(const std::vector<std::string>& unitLines) { publishText(lists::unitsText(unitLines)); }

std::optional<std::string> SavedListWriter::existingFile(const std::string& file)
{
    if (replace_ == ListReplace::No)
        return std::nullopt;  // nothing of that name is there: begin saw to it
    const auto found = folderNames_.find(file);
    if (!found || !paths::fileExists(folder_ + *found))
        return std::nullopt;
    return folder_ + *found;
}

void SavedListWriter::publishText(const std::optional<std::string>& text)
{
    if (begun_.empty() || alias_.empty())
        throw std::logic_error("No list begun");
    db_.detach(kAlias);
    alias_.clear();
    try {
        const std::optional<std::string> oldStore = existingFile(listStoreFile(begun_));
        const std::optional<std::string> oldUnits = existingFile(begun_ + ".txt");
        const std::string store = oldStore.value_or(folder_ + listStoreFile(begun_));
        const std::string units = oldUnits.value_or(folder_ + begun_ + ".txt");
        if (text)
            if (const FsResult written = writeFileAtomic(units, *text, FilePermissions::Keep, sync_); !written)
                throw FileError(written.error);
        const FsResult placed = placeListStore(stagingFile_, store, oldStore.has_value());
        if (!placed) {
            if (text)
                removeNewUnitFile(units, oldUnits.has_value());
            throw FileError(placed.error);
        }
        stagingFile_.clear();
        if (sync_ == FileSync::Durable)
            syncFolder(folder_);
        if (!text && oldUnits)
            if (const FsResult removed = paths::removeFile(units); !removed)
                throw FileError(removed.error);
    } catch (...) {
        discard();
        throw;
    }
    begun_.clear();
}

void SavedListWriter::discard() noexcept
{
    if (!alias_.empty()) {
        try {
            db_.detach(kAlias);
        } catch (const std::exception& e) {
            // Only a statement still running keeps it attached; the connection lets it go.
            writeProgramLog(std::string("DETACH ") + kAlias + ": " + e.what());
        }
        alias_.clear();
    }
    if (!stagingFile_.empty()) {
        removeIfThere(stagingFile_);
        stagingFile_.clear();
    }
    begun_.clear();
}

void saveList(Database& db, const std::string& srcTable, const std::string& lstFolder, const std::string& name,
              const ListInfo& info, const std::vector<std::string>& unitLines, ListReplace replace)
{
    SavedListWriter writer(db, lstFolder, replace);
    writer.begin(name);
    {
        Transaction tx(db);
        const std::string columns = layouts::columnList(layouts::kCallListRecord);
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
    if (sameList(sourceFolder, file, lstFolder, name))
        return;  // the list is there as it is
    ListTables source(sourceFolder, file);
    std::optional<std::string> units;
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
