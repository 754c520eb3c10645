/*
 * Keeps a run's record as tab-separated lines in a ".run" file of the list folder's own folder.
 * record and recordFile each append one line, takeBack parses the lines and removes the lists and
 * files still as noted, and keep deletes the record. Both takeBack and keep end with the record
 * gone.
 */
#include "main/core/lists/runlists.h"

#include "main/core/lists/listnames.h"
#include "main/core/lists/listwords.h"
#include "main/core/lists/savedlists.h"
#include "platform/fs/filecontent.h"
#include "platform/fs/paths.h"
#include "platform/fs/regularfile.h"
#include "platform/log/programlog.h"

#include <map>
#include <sstream>

namespace klv::lists {

namespace {

constexpr const char* kRunEnding = ".run";
// An absent identity is written as this text.
constexpr const char* kNone = "-";

std::string identityText(const std::optional<FileIdentity>& id) { return id ? lists::identityText(*id) : kNone; }

}  // namespace

// folder_ keeps a trailing slash, so takeBack can join a noted name to it directly.
RunLists::RunLists(std::string lstFolder, std::string run)
    : folder_(paths::withTrailingSlash(lstFolder)),
      run_(std::move(run)),
      path_(listOwnFolder(folder_, false) + run_ + kRunEnding)
{
}

void RunLists::record(const PlacedList& list)
{
    append("list\t" + list.name + "\t" + identityText(list.store) + "\t" + identityText(list.units) + "\n");
}

void RunLists::recordFile(const std::string& path, const std::optional<FileIdentity>& made)
{
    // Only the name after the last '/' is noted: "/site/LST/a.csv" gives "a.csv". A path without
    // '/' is noted whole, since npos + 1 is 0.
    append("file\t" + path.substr(path.rfind('/') + 1) + "\t" + identityText(made) + "\n");
}

void RunLists::append(const std::string& line)
{
    listOwnFolder(folder_);
    // Each line opens, writes and closes the file afresh, so every line written before a kill is
    // already closed.
    RegularFile file = RegularFile::open(path_, OpenFor::Append);
    // What is not the programs' own file at the record's name is set aside, never written through.
    if (!file.isOpen())
        if (const std::optional<std::string> said = setAsideIfNotOwn(path_)) {
            writeProgramLog(*said);
            file = RegularFile::open(path_, OpenFor::Append);
        }
    if (!file.isOpen())
        throw FileError(file.error());
    if (!file.write(line) || !file.close())
        throw FileError(file.error());
}

std::vector<std::string> RunLists::takeBack()
{
    std::vector<std::string> removed;
    const FileRead read = readOwnFile(path_);
    if (!read.exists)
        return removed;
    if (!read.result) {
        // What is not the programs' own file records nothing of a run: it goes aside, unread.
        const std::optional<std::string> said = setAsideIfNotOwn(path_);
        if (!said)
            throw FileError(read.result.error);
        writeProgramLog(*said);
        return removed;
    }
    std::vector<PlacedList> lists;
    // A file is noted first without identity and again once made, so the later line replaces the
    // earlier; the map also yields the files in name order.
    std::map<std::string, std::optional<FileIdentity>> files;  // the last identity noted wins
    std::istringstream in(read.bytes);
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> fields;
        std::istringstream parts(line);
        for (std::string field; std::getline(parts, field, '\t');)
            fields.push_back(field);
        // A line is taken only with its exact field count and a plain name: 4 fields for "list", 3
        // for "file". A list line whose store identity does not parse is dropped, and any other
        // line is passed over.
        if (fields.size() == 4 && fields[0] == "list" && isPlainListName(fields[1])) {
            if (const auto store = identityOf(fields[2]))
                lists.push_back({fields[1], *store, identityOf(fields[3])});
        } else if (fields.size() == 3 && fields[0] == "file" && paths::isPlainName(fields[1])) {
            files[fields[1]] = identityOf(fields[2]);
        }
    }
    ListNames names(folder_);
    for (const PlacedList& list : lists) {
        // A claim not won within kListClaimWait throws. Lists already removed stay removed, and
        // the record stays because keep() is not reached.
        std::optional<ListClaim> claim = ListClaim::acquire(folder_, list.name, kListClaimWait);
        if (!claim)
            throw FileError(listText("@cListBeingSaved", {list.name, ListClaim::claimPath(folder_, list.name)}));
        if (claim->removePlaced(list, names))
            removed.push_back(list.name);
    }
    for (const auto& [name, identity] : files) {
        // A file noted before it was made and never after is the run's while nothing else could
        // have taken its free name since.
        const std::string path = folder_ + name;
        const std::optional<FileIdentity> there = fileIdentity(path);
        // A file is removed when it is there and either was never noted as made or still has the
        // noted identity.
        if (there && (!identity || there == identity)) {
            if (const FsResult gone = paths::removeFile(path); !gone)
                throw FileError(gone.error);
            removed.push_back(name);
        }
    }
    // The record goes only after every noted list and file was handled.
    keep();
    return removed;
}

void RunLists::keep()
{
    // A missing record is no error.
    if (!nameThere(path_))
        return;
    if (const FsResult gone = paths::removeFile(path_); !gone)
        throw FileError(gone.error);
}

std::vector<std::string> RunLists::recorded(const std::string& lstFolder, const std::string& prefix)
{
    std::vector<std::string> runs;
    const std::string own = listOwnFolder(paths::withTrailingSlash(lstFolder), false);
    for (const std::string& file : paths::listFiles(own, prefix + "*" + kRunEnding))
        runs.push_back(file.substr(0, file.size() - std::string_view(kRunEnding).size()));
    return runs;
}

}  // namespace klv::lists
