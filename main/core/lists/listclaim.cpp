/*
 * Places, replaces and removes a saved list's store and units file under a per-name lock file,
 * writing a key=value note into that lock before any file moves and clearing it afterwards.
 * acquire takes the lock and runs recover, which reads any note left behind and does one of three
 * things: it finishes a removal, keeps a placement whose store matches the noted identity, or
 * takes back the moved units file with takeBack. place records the staged files' identities, links
 * the old units file aside, then moves the units file and lastly the store; on any exception it
 * takes back, clears the note and rethrows. recoverAbandonedClaims does the same recovery for
 * every claim file of the folder that it can lock.
 */
#include "main/core/lists/listclaim.h"

#include "main/core/lists/listnames.h"
#include "main/core/lists/liststorefiles.h"
#include "main/core/lists/savedlists.h"
#include "platform/fs/filecontent.h"
#include "platform/fs/fswords.h"
#include "platform/fs/paths.h"
#include "platform/log/programlog.h"
#include "platform/text/ascii.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

namespace klv::lists {

namespace {

// A claim file's name is listKey(name) followed by this ending; recoverAbandonedClaims strips
// exactly its length to get the name back.
constexpr const char* kClaimEnding = ".claim";
// The units file of a list being replaced, kept aside until the new list is whole.
constexpr const char* kAsideEnding = ".units";

// What a holder is about to do, noted in its claim file before it moves a file: placing the
// list `as` (its new store and units file by identity, the old units file set aside or not), or
// removing it.
struct Note {
    // The list name the note is about; parseNote rejects a note without it.
    std::string as;
    // Relative to the list folder, so recover rebuilds the path as folder_ plus this text.
    std::string unitsFile;  // the units file's name (its ending as it is there), when it places one
    bool removing = false;
    // Identities of the staged files, taken before they move; recover compares the store's with
    // the file then found at the store's name.
    std::optional<FileIdentity> store, units;
    // Set when the old units file was hard-linked aside before being replaced or removed, so
    // takeBack knows there is something to restore.
    bool aside = false;
};

// One line per field that is set; empty or false fields are left out, so parseNote keeps their
// defaults. Example: as "Lista" with removing gives "as=Lista\nremoving=1\n".
std::string noteText(const Note& n)
{
    std::string text = "as=" + n.as + "\n";
    if (!n.unitsFile.empty())
        text += "unitsfile=" + n.unitsFile + "\n";
    if (n.removing)
        text += "removing=1\n";
    if (n.store)
        text += "store=" + identityText(*n.store) + "\n";
    if (n.units)
        text += "units=" + identityText(*n.units) + "\n";
    if (n.aside)
        text += "aside=1\n";
    return text;
}

// Lines without '=' and unknown keys are skipped, and a repeated key keeps its last value; an
// unreadable identity becomes nullopt.
std::optional<Note> parseNote(const std::string& text)
{
    Note n;
    bool named = false;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        const size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "as") {
            n.as = value;
            named = true;
        } else if (key == "unitsfile") {
            n.unitsFile = value;
        } else if (key == "removing") {
            n.removing = value == "1";
        } else if (key == "store") {
            n.store = identityOf(value);
        } else if (key == "units") {
            n.units = identityOf(value);
        } else if (key == "aside") {
            n.aside = value == "1";
        }
    }
    // A name that is no list's of the folder, or a units file of another list, is no note of ours.
    const bool unitsOfIt = n.unitsFile.empty()
        || (n.unitsFile.size() == n.as.size() + 4 && n.unitsFile.starts_with(n.as)
            && endsWithNoCase(n.unitsFile, ".txt"));
    // The units name must be the list name plus four characters ending in ".txt" in any case, e.g.
    // "Lista.TXT" for "Lista" (9 = 5 + 4).
    if (!named || !isPlainListName(n.as) || !unitsOfIt)
        return std::nullopt;
    return n;
}

// A file already gone is not an error; any other failure is only logged, so callers carry on.
void removeLogged(const std::string& path)
{
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        writeProgramLog(fsText("@cDelete", {path}) + ": " + std::strerror(errno));
}

// Takes back a placement that did not end: the new units file at the list's name goes, and the
// old one set aside comes back. A file at the name that is neither stays.
void takeBack(const Note& n, const std::string& units, const std::string& aside)
{
    // What now sits at the list's units name, compared by inode and size with the file this holder
    // placed.
    const std::optional<FileIdentity> there = fileIdentity(units);
    const bool ours = n.units && there == n.units;
    // The set-aside file is renamed back only over our own new file or an empty name; a foreign
    // file at the name is kept.
    if (n.aside && nameThere(aside) && (ours || !there)) {
        if (::rename(aside.c_str(), units.c_str()) != 0)
            writeProgramLog(fsText("@cRename", {aside, units}) + ": " + std::strerror(errno));
    } else if (ours) {
        removeLogged(units);
    }
    // After a successful rename nothing is at the aside path and this is silent; otherwise the
    // leftover aside copy goes.
    removeLogged(aside);
}

}  // namespace

// lstat reports a symbolic link itself, not its target; a rename keeps the inode, so the identity
// of a moved file can still be recognised at its new name.
std::optional<FileIdentity> fileIdentity(const std::string& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return std::nullopt;
    return FileIdentity{static_cast<uint64_t>(st.st_ino), static_cast<int64_t>(st.st_size)};
}

// Keyed by listKey, so every name with the same key maps to the one claim file.
std::string ListClaim::claimPath(const std::string& lstFolder, const std::string& name)
{
    return listOwnFolder(lstFolder, false) + listKey(name) + kClaimEnding;
}

ListClaim::ListClaim(FileLock lock, std::string lstFolder, std::string name)
    : lock_(std::move(lock)), folder_(std::move(lstFolder)), name_(std::move(name))
{
}

// The folder gets a trailing slash because every path below is made as folder_ plus a file name.
std::optional<ListClaim> ListClaim::acquire(const std::string& lstFolder, const std::string& name,
                                            std::chrono::milliseconds wait)
{
    const std::string folder = paths::withTrailingSlash(lstFolder);
    requirePlainListName(name, folder);
    listOwnFolder(folder);
    // nullopt when another holder keeps the lock for the whole wait.
    std::optional<FileLock> lock = FileLock::acquire(claimPath(folder, name), wait);
    if (!lock)
        return std::nullopt;
    ListClaim claim(std::move(*lock), folder, name);
    // Recovery runs before the claim is returned, so the caller never starts on a half-placed
    // list.
    claim.recover();
    return claim;
}

// The file is removed only while the lock still names it.
ListClaim::~ListClaim()
{
    // The file goes while it is still locked: whoever opens the name next makes a new one.
    if (lock_.stillNamed())
        removeLogged(lock_.path());
}

void ListClaim::note(const std::string& text) { lock_.writeNote(text); }

// An empty note means nothing was in progress; a note parseNote rejects is still cleared at the
// end.
void ListClaim::recover()
{
    const std::string read = lock_.readNote(kNoteLimit);
    if (read.empty())
        return;
    const std::optional<Note> n = parseNote(read);
    if (n) {
        const std::string store = folder_ + listStoreFile(n->as);
        const std::string units = folder_ + (n->unitsFile.empty() ? n->as + ".txt" : n->unitsFile);
        const std::string aside = listOwnFolder(folder_, false) + listKey(n->as) + kAsideEnding;
        // A removal is finished only when its store is already gone; with the store still there
        // both files are left.
        if (n->removing) {
            // A removal whose store went finishes with its units file.
            if (!nameThere(store))
                if (const std::optional<std::string> own = unitsFileThere(folder_, n->as))
                    removeLogged(*own);
        } else if (n->store && fileIdentity(store) == n->store) {
            removeLogged(aside);  // whole as placed
        } else {
            takeBack(*n, units, aside);
        }
        writeProgramLog("Saved list " + folder_ + n->as
                        + ": what a program that ended while it placed it left was put right");
    }
    // Cleared in every case, so the next holder does not recover the same note again.
    note("");
}

// A failure to refresh the index is only logged, and find still answers from it.
std::optional<std::string> ListClaim::existing(ListNames& names)
{
    try {
        names.forgetIfGone(name_);
    } catch (const std::exception& e) {
        // The index stays a guide that the files overrule.
        writeProgramLog(folder_ + name_ + ": " + e.what());
    }
    return names.find(name_);
}

Placed ListClaim::place(const std::string& as, const StagedList& staged, bool replace, bool durable, ListNames& names)
{
    requirePlainListName(as, folder_);
    const std::string store = folder_ + listStoreFile(as);
    // A list replaced keeps its units file's name, whatever the case of its ending.
    const std::optional<std::string> unitsThere = unitsFileThere(folder_, as);
    const std::string units = unitsThere.value_or(folder_ + as + ".txt");
    const std::string aside = listOwnFolder(folder_) + listKey(as) + kAsideEnding;
    // Checked before any note or file is written. Without replace, an existing store, or a units
    // file when units are staged, leaves everything as it was.
    if (!replace && (nameThere(store) || (staged.units && unitsThere)))
        return Placed::NameTaken;
    Note n;
    n.as = as;
    // Stored relative to the folder, as recover expects.
    n.unitsFile = units.substr(folder_.size());
    n.store = fileIdentity(staged.store);
    // A staged store that is gone stops the placement before names or the note change.
    if (!n.store)
        throw FileError(fsText("@cRead", {staged.store}) + ": " + std::strerror(ENOENT));
    if (staged.units)
        n.units = fileIdentity(*staged.units);
    // There is only something to set aside when replacing and a units file already exists.
    n.aside = replace && nameThere(units);
    names.add(as);
    // The note goes into the claim before any file moves, so a holder that dies afterwards leaves
    // enough for recover.
    note(noteText(n));
    try {
        if (n.aside) {
            // A stale aside file is removed first, because link fails when its target exists.
            removeLogged(aside);
            // A hard link keeps the old units file reachable under the aside name while its own
            // name is replaced or unlinked.
            if (::link(units.c_str(), aside.c_str()) != 0)
                throw FileError(fsText("@cWrite", {aside}) + ": " + std::strerror(errno));
        }
        if (staged.units) {
            const FsResult moved =
                replace ? moveFileReplacing(*staged.units, units) : paths::renameFile(*staged.units, units);
            if (!moved)
                throw FileError(moved.error);
        } else if (n.aside) {
            if (::unlink(units.c_str()) != 0)
                throw FileError(fsText("@cDelete", {units}) + ": " + std::strerror(errno));
        }
        // Placed last, so its identity at the store's name marks the end of the placement for
        // recover.
        if (const FsResult placed = placeListStore(staged.store, store, replace); !placed)
            throw FileError(placed.error);
    } catch (...) {
        // Restores the old units file or removes the new one, then clears the note before the
        // error goes on.
        takeBack(n, units, aside);
        note("");
        throw;
    }
    // The folder is synced before the aside copy and the note go.
    if (durable)
        syncFolder(folder_);
    if (n.aside)
        removeLogged(aside);
    note("");
    return Placed::Done;
}

// The note is written before the store goes; a failed store removal clears the note and throws
// before the units file is touched.
void ListClaim::remove(const std::string& as, ListNames& names)
{
    requirePlainListName(as, folder_);
    Note n;
    n.as = as;
    n.removing = true;
    note(noteText(n));
    const std::string store = folder_ + listStoreFile(as);
    if (nameThere(store))
        if (const FsResult removed = removeListStore(store); !removed) {
            note("");
            throw FileError(removed.error);
        }
    // The units file is removed whatever the case of its ending, and a failure here is only
    // logged.
    if (const std::optional<std::string> units = unitsFileThere(folder_, as))
        removeLogged(*units);
    note("");
    try {
        names.forgetIfGone(as);
    } catch (const std::exception& e) {
        writeProgramLog(folder_ + as + ": " + e.what());
    }
}

// Each file is removed only while its inode and size still match the record, so a list placed
// again since then under this name is left alone.
bool ListClaim::removePlaced(const PlacedList& list, ListNames& names)
{
    requirePlainListName(list.name, folder_);
    const std::string store = folder_ + listStoreFile(list.name);
    const std::string units = unitsFileThere(folder_, list.name).value_or(folder_ + list.name + ".txt");
    const bool storeThere = fileIdentity(store) == list.store;
    const bool unitsThere = list.units && fileIdentity(units) == list.units;
    // Returns false with no note written when neither file is the one placed.
    if (!storeThere && !unitsThere)
        return false;
    Note n;
    n.as = list.name;
    n.removing = true;
    note(noteText(n));
    if (storeThere)
        if (const FsResult removed = removeListStore(store); !removed) {
            note("");
            throw FileError(removed.error);
        }
    if (unitsThere)
        removeLogged(units);
    note("");
    try {
        names.forgetIfGone(list.name);
    } catch (const std::exception& e) {
        writeProgramLog(folder_ + list.name + ": " + e.what());
    }
    return true;
}

// A folder without its own subfolder has no claims to recover.
void recoverAbandonedClaims(const std::string& lstFolder)
{
    const std::string folder = paths::withTrailingSlash(lstFolder);
    const std::string own = listOwnFolder(folder, false);
    if (!paths::folderExists(own))
        return;
    for (const std::string& file : paths::listFiles(own, std::string("*") + kClaimEnding)) {
        // Each claim file is handled on its own; an error is logged and the loop goes on.
        try {
            // Held: its holder lives and sees to it.
            if (std::optional<FileLock> lock = FileLock::acquire(own + file))
                ListClaim(std::move(*lock), folder, file.substr(0, file.size() - std::strlen(kClaimEnding))).recover();
        } catch (const std::exception& e) {
            writeProgramLog(own + file + ": " + e.what());
        }
    }
}

// For example, inode 1234 and size 56 give "1234 56".
std::string identityText(const FileIdentity& id) { return std::to_string(id.inode) + " " + std::to_string(id.size); }

// Reads two whitespace-separated numbers; anything after them is ignored, and a text with fewer
// than two numbers gives nullopt.
std::optional<FileIdentity> identityOf(const std::string& text)
{
    std::istringstream in(text);
    FileIdentity id;
    if (!(in >> id.inode >> id.size))
        return std::nullopt;
    return id;
}

}  // namespace klv::lists
