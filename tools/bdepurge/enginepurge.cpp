/*
 * Checks and removes the old engine's install. purgeEngine reads the folder named under the engine
 * key. checkEngineFolder classifies that folder: it refuses a link or any folder whose resolved
 * form matches the root, a home folder or the program folder, and it requires the library file to
 * be a plain file. Only a Ready folder is offered for deletion, and only after a confirmation.
 * removeFolderContent deletes the folder's non-folder entries and then the folder, and
 * deleteKeyTree removes each key tree depth first whatever happened to the folder. Filesystem and
 * registry errors in these helpers go to standard error instead of escaping.
 */
#include "tools/bdepurge/enginepurge.h"

#include "platform/fs/paths.h"
#include "platform/notify/notifier.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace klv::bdepurge {

namespace fs = std::filesystem;

namespace {

// Resolves links and dot segments with weakly_canonical, which tolerates a missing tail; if that
// fails it falls back to lexical normalization, so for example "/a/./c/" still becomes "/a/c/" and
// compares in a predictable form.
fs::path canonicalOf(const std::string& path)
{
    std::error_code ec;
    fs::path c = fs::weakly_canonical(fs::path(path), ec);
    return ec ? fs::path(path).lexically_normal() : c;
}

// The folders that are never emptied, resolved.
std::vector<fs::path> protectedFolders()
{
    // The root is always listed; HOME is added only when set and absolute, and the password
    // database's home is added as well, since the two need not agree.
    std::vector<fs::path> out{fs::path("/")};
    if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        out.push_back(canonicalOf(home));
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir)
        out.push_back(canonicalOf(pw->pw_dir));
    // The program folder is resolved the same way, so a folder named through a link or with dot
    // segments still matches it.
    out.push_back(canonicalOf(paths::programFolder()));
    return out;
}

// A path without a trailing "/" compares as its folder.
fs::path withoutSlash(const fs::path& p)
{
    std::string s = p.string();
    // Strips every trailing slash but keeps a lone "/", so "/opt/bde//" becomes "/opt/bde" and the
    // root still compares as "/".
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return fs::path(s);
}

}  // namespace

// Order matters: the named path is tested for being a link before anything is resolved, because
// resolving would follow the link and compare its target instead; the library is looked up only in
// a folder that passed the protected-folder test.
FolderCheck checkEngineFolder(const std::string& folder)
{
    // An empty value, a relative or drive-letter path such as "C:\BDE", or a folder that does not
    // exist counts as Missing, which purgeEngine passes over without a message.
    if (folder.empty() || folder.front() != '/' || !paths::folderExists(folder))
        return FolderCheck::Missing;
    std::error_code ec;
    // The trailing slash is removed before symlink_status, because on POSIX "link/" would be
    // resolved to the link's target and a linked folder would not be seen as a link.
    const fs::path named = withoutSlash(fs::path(folder).lexically_normal());
    if (fs::is_symlink(fs::symlink_status(named, ec)))
        return FolderCheck::Unsafe;
    // Compared in resolved form, so a path such as "/home/u/../u/" still matches the home folder
    // "/home/u".
    const fs::path resolved = withoutSlash(canonicalOf(folder));
    for (const fs::path& p : protectedFolders())
        if (withoutSlash(p) == resolved)
            return FolderCheck::Unsafe;
    // The library file itself, not a link to one elsewhere.
    const std::optional<std::string> library = paths::findCaseInsensitive(resolved.string(), kLibraryFile);
    // Nothing found, or a match that is not a plain file when examined without following links,
    // makes the folder NoLibrary, and it is left untouched.
    if (!library || !fs::is_regular_file(fs::symlink_status(*library, ec)))
        return FolderCheck::NoLibrary;
    return FolderCheck::Ready;
}

// Works on the resolved folder, the same form that checkEngineFolder compared against the
// protected folders.
bool removeFolderContent(const std::string& folder)
{
    const fs::path dir = canonicalOf(folder);
    std::error_code ec;
    std::vector<fs::path> entries;
    // Entries are collected before any is deleted, so removal cannot disturb the iteration; an
    // error opening or advancing the iterator ends the list early, and the remaining entries stay.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        entries.push_back(it->path());
    for (const fs::path& entry : entries) {
        std::error_code st;
        // symlink_status makes a link to a folder count as a non-folder here, so fs::remove
        // deletes the link itself and never its target; only real subfolders are skipped.
        if (fs::is_directory(fs::symlink_status(entry, st)))
            continue;  // subfolders are not entered
        std::error_code removed;
        // A file that cannot be deleted stays; the folder then stays too, and that is reported.
        if (!fs::remove(entry, removed) && removed)
            std::fprintf(stderr, "%s: %s\n", entry.c_str(), removed.message().c_str());
    }
    // Removing a directory works only when it is empty, so a skipped subfolder or an undeleted
    // file keeps the folder; success is judged by whether anything still exists at the path, not
    // by remove's result.
    std::error_code gone;
    fs::remove(dir, gone);
    return !fs::exists(fs::symlink_status(dir, gone));
}

// Recurses into each subkey by joining names with a backslash, so "A" with child "B" deletes "A\B"
// before "A"; a child's failure is caught in its own call and the loop goes on with the next
// child.
void deleteKeyTree(registry::Root root, std::string_view key)
{
    // A missing key returns quietly, which lets purgeEngine call this for the second key without
    // checking first.
    if (!registry::keyExists(root, key))
        return;
    try {
        for (const std::string& name : registry::subKeys(root, key))
            deleteKeyTree(root, std::string(key) + "\\" + name);
        registry::deleteKey(root, key);
    } catch (const std::exception& e) {
        // Keys that cannot be deleted are left without a message box.
        std::fprintf(stderr, "%s: %s\n", std::string(key).c_str(), e.what());
    }
}

void purgeEngine()
{
    using registry::Root;
    // The folder is examined only when the engine key exists, because its value is the only source
    // of the folder.
    if (registry::keyExists(Root::LocalMachine, kEngineKey)) {
        const std::string folder = registry::readString(Root::LocalMachine, kEngineKey, kFolderValue);
        switch (checkEngineFolder(folder)) {
        case FolderCheck::Ready:
            // The confirmation defaults to Yes; only a Yes answer leads to deletion, and the error
            // box appears only when deletion was attempted and the folder is still there.
            if (notify("Valóban szeretné, hogy a " + folder + "\n könyvtárból minden file törlődjék?",
                       MsgType::Confirmation, MsgButton::Yes | MsgButton::No, MsgButton::Yes, "Figyelem!")
                    == MsgButton::Yes
                && !removeFolderContent(folder))
                showError("Nem sikerült törölni a BDE könyvtárat:\n (" + folder + ")", "Figyelem!");
            break;
        case FolderCheck::Unsafe:
            showWarning("Ez a könyvtár nem törölhető:\n (" + folder + ")", "Figyelem!");
            break;
        // Missing and NoLibrary folders are passed over silently; the keys are still deleted
        // below.
        case FolderCheck::Missing:
        case FolderCheck::NoLibrary:
            break;
        }
        // Reached after every folder outcome, including a refusal, a No answer or a failed
        // deletion, so the keys go even when the files stay.
        deleteKeyTree(Root::LocalMachine, kEngineKey);
    }
    // Deleted whether or not the engine key existed; a test with only this key shows its tree
    // still goes.
    deleteKeyTree(Root::LocalMachine, kSecondKey);
}

}  // namespace klv::bdepurge
