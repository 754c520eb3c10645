/*
 * Path helpers on plain strings: joining, case-blind lookup and resolution beneath a folder, a
 * containment check and the program's own folder. The helpers that make, remove, rename and list
 * files return FsResult texts that quote the path and add the system's reason. Unlike
 * FolderHandle, each call resolves its path again and follows links wherever the system call it
 * uses does.
 */
#include "platform/fs/paths.h"

#include "common/pathtext.h"
#include "platform/fs/filemodes.h"
#include "platform/fs/fswords.h"
#include "platform/text/ascii.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace klv::paths {

namespace {

std::string sysError(int err) { return std::strerror(err); }

std::string quoted(std::string_view path) { return "\"" + std::string(path) + "\""; }

// Empty parts are dropped, so "a//b/" gives {"a","b"} and "/a" gives {"a"}. "." and ".." are kept
// for the caller to judge. The loop runs while start <= size so that the last part is taken.
std::vector<std::string_view> splitComponents(std::string_view path)
{
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        if (end > start)
            parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// Absolute, links of the existing part resolved, "." and ".." folded, no trailing "/".
std::vector<std::string> canonicalParts(std::string_view path)
{
    std::error_code ec;
    fs::path p = fs::absolute(fs::path(std::string(path)), ec);
    if (ec)
        p = fs::path(std::string(path));
    fs::path c = fs::weakly_canonical(p, ec);
    if (ec)
        c = p.lexically_normal();
    std::vector<std::string> parts;
    for (const auto& part : c) {
        std::string s = part.string();
        if (s.empty() || s == "/" || s == ".")
            continue;
        parts.push_back(s);
    }
    return parts;
}

// Guards the override, since setProgramFolder and programFolder may run on different threads.
std::mutex programFolderMutex;
std::optional<std::string> programFolderOverride;

}  // namespace

// Exactly one "/" joins the two: ("a/", "/b") and ("a", "b") both give "a/b". An empty folder
// gives name as it is.
std::string joinPath(std::string_view folder, std::string_view name)
{
    if (folder.empty())
        return std::string(name);
    std::string out(folder);
    bool folderSlash = out.back() == '/';
    bool nameSlash = !name.empty() && name.front() == '/';
    if (folderSlash && nameSlash)
        out.append(name.substr(1));
    else if (folderSlash || nameSlash)
        out.append(name);
    else
        out.append("/").append(name);
    return out;
}

std::string withTrailingSlash(std::string_view path)
{
    std::string out(path);
    AddTrailingBackslash(out);
    return out;
}

std::string toSlashes(std::string_view path)
{
    std::string out(path);
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

// Returns the joined path, not the bare name. lstat answers the exact name, and a link there
// counts even if it leads nowhere. Otherwise the byte-wise smallest case-blind match wins: "Data"
// and "DATA" for "data" give folder/DATA.
std::optional<std::string> findCaseInsensitive(std::string_view folder, std::string_view name)
{
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos)
        return std::nullopt;
    std::string exact = joinPath(folder, name);
    struct stat st;
    if (::lstat(exact.c_str(), &st) == 0)
        return exact;

    std::string dirPath = folder.empty() ? std::string(".") : std::string(folder);
    DIR* dir = ::opendir(dirPath.c_str());
    if (!dir)
        return std::nullopt;
    std::optional<std::string> found;
    while (dirent* e = ::readdir(dir)) {
        std::string_view entry(e->d_name);
        if (equalsNoCase(entry, name) && (!found || entry < *found))
            found = std::string(entry);
    }
    ::closedir(dir);
    if (!found)
        return std::nullopt;
    return joinPath(folder, *found);
}

std::optional<std::string> resolveCaseInsensitive(std::string_view folder, std::string_view relativePath)
{
    std::string rel = toSlashes(relativePath);
    // An absolute path is refused. A ".." part below refuses the whole path rather than climbing
    // out.
    if (!rel.empty() && rel.front() == '/')
        return std::nullopt;
    std::string current(folder);
    for (std::string_view part : splitComponents(rel)) {
        if (part == ".")
            continue;
        if (part == "..")
            return std::nullopt;
        auto next = findCaseInsensitive(current, part);
        if (!next)
            return std::nullopt;
        current = *next;
    }
    // fs::exists follows links, so a final link that leads nowhere gives nullopt, as does an empty
    // folder with no parts.
    if (current.empty() || !fs::exists(fs::path(current)))
        return std::nullopt;
    return current;
}

// The override wins. Otherwise the executable's folder is used, or the current folder when
// /proc/self/exe cannot be read; the result always ends in "/".
std::string programFolder()
{
    {
        std::lock_guard lock(programFolderMutex);
        if (programFolderOverride)
            return *programFolderOverride;
    }
    // /proc/self/exe names the host executable also when this code sits in a loaded library.
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec)
        return withTrailingSlash(fs::current_path(ec).string());
    return withTrailingSlash(exe.parent_path().string());
}

void setProgramFolder(std::optional<std::string> folder)
{
    std::lock_guard lock(programFolderMutex);
    if (folder)
        programFolderOverride = withTrailingSlash(*folder);
    else
        programFolderOverride.reset();
}

bool isInside(std::string_view folder, std::string_view path)
{
    if (folder.empty() || path.empty())
        return false;
    std::vector<std::string> f = canonicalParts(folder);
    std::vector<std::string> p = canonicalParts(path);
    // The comparison is by whole parts, so "/a/bc" is not inside "/a/b", and a path equal to the
    // folder counts as inside it.
    return p.size() >= f.size() && std::equal(f.begin(), f.end(), p.begin());
}

// Refuses empty, absolute, drive-letter ("C:x") and NUL-holding names, any ".." part, and names
// made only of "." parts. isInside then compares resolved paths, so a link beneath folder that
// leads out of it is refused too.
std::optional<std::string> safeJoin(std::string_view folder, std::string_view name)
{
    std::string rel = toSlashes(name);
    if (rel.empty() || rel.front() == '/')
        return std::nullopt;
    if (rel.size() >= 2 && rel[1] == ':' && std::isalpha(static_cast<unsigned char>(rel[0])))
        return std::nullopt;
    if (rel.find('\0') != std::string::npos)
        return std::nullopt;
    bool any = false;
    for (std::string_view part : splitComponents(rel)) {
        if (part == "..")
            return std::nullopt;
        if (part != ".")
            any = true;
    }
    if (!any)
        return std::nullopt;
    std::string joined = joinPath(folder, rel);
    if (!isInside(folder, joined))
        return std::nullopt;
    return joined;
}

// stat follows links: a link to a regular file counts as one.
bool fileExists(std::string_view path)
{
    struct stat st;
    return !path.empty() && ::stat(std::string(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool isPlainName(std::string_view name)
{
    return !name.empty() && name != "." && name != ".."
        && name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

bool folderExists(std::string_view path)
{
    struct stat st;
    return !path.empty() && ::stat(std::string(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Missing parents are made first, recursively, each taking its bits from its own parent through
// madeFolderMode. 0700 is used when the parent cannot be stat'd. A lone "/" is kept when trailing
// slashes are trimmed.
FsResult ensureFolder(std::string_view path, MadeFor who)
{
    if (path.empty())
        return FsResult::failure(fsText("@cNoFolderName"));
    std::string folder(path);
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    if (folderExists(folder))
        return FsResult::success();
    const std::string parent = folderOfPath(folder);
    if (parent != folder && parent != ".")
        if (FsResult up = ensureFolder(parent, who); !up)
            return up;
    const auto failed = [&](const std::string& why) {
        return FsResult::failure(fsText("@cCreateFolder", {quoted(path)}) + ": " + why);
    };
    struct stat above {};
    const bool parentSeen = ::stat(parent.c_str(), &above) == 0;
    const unsigned mode = parentSeen ? madeFolderMode(above, who) : 0700u;
    if (::mkdir(folder.c_str(), static_cast<mode_t>(mode)) != 0) {
        const int err = errno;
        // EEXIST counts as success only when a folder is now there; a file under that name is
        // reported instead.
        if (err == EEXIST)
            return folderExists(folder) ? FsResult::success() : failed(fsText("@cFileHasName"));
        return failed(sysError(err));
    }
    // The umask took bits the rule gives. The folder made is changed through a descriptor of its
    // own: a link laid at its name meanwhile is not followed.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        // The result is dropped: the folder exists either way, so its bits are set on a
        // best-effort basis.
        static_cast<void>(parentSeen ? giveMadeRule(fd, above, mode, who) : ::fchmod(fd, mode) == 0);
        ::close(fd);
    }
    return FsResult::success();
}

FsResult removeFile(std::string_view path)
{
    std::string p(path);
    struct stat st;
    // lstat does not follow links, so a link to a folder is unlinked, not refused.
    if (::lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return FsResult::failure(fsText("@cDelete", {quoted(path)}) + ": " + fsText("@cIsFolder"));
    if (::unlink(p.c_str()) != 0)
        return FsResult::failure(fsText("@cDelete", {quoted(path)}) + ": " + sysError(errno));
    return FsResult::success();
}

FsResult renameFile(std::string_view from, std::string_view to)
{
    std::string src(from), dst(to);
    auto fail = [&](const std::string& why) {
        return FsResult::failure(fsText("@cRename", {quoted(from), quoted(to)}) + ": " + why);
    };
    // RENAME_NOREPLACE lets the kernel refuse an existing target in the same step as the rename.
    if (::renameat2(AT_FDCWD, src.c_str(), AT_FDCWD, dst.c_str(), RENAME_NOREPLACE) == 0)
        return FsResult::success();
    int err = errno;
    if (err == EINVAL || err == ENOSYS) {
        // The file system cannot refuse an existing target by itself.
        struct stat st;
        if (::lstat(dst.c_str(), &st) == 0)
            return fail(sysError(EEXIST));
        if (::rename(src.c_str(), dst.c_str()) == 0)
            return FsResult::success();
        err = errno;
    }
    if (err != EXDEV)
        return fail(sysError(err));

    // Another file system: copy, then remove the source; never leave two copies behind.
    std::error_code ec;
    // Only regular files are copied between file systems; anything else is reported with EXDEV.
    if (!fs::is_regular_file(fs::path(src), ec))
        return fail(sysError(EXDEV));
    struct stat existing;
    if (::lstat(dst.c_str(), &existing) == 0)
        return fail(sysError(EEXIST));
    fs::copy_file(fs::path(src), fs::path(dst), fs::copy_options::none, ec);
    if (ec) {
        // A copy cut short (a full disk) must not pass for the file.
        ::unlink(dst.c_str());
        return fail(ec.message());
    }
    // If the source stays, the copy is removed, so only the source is left.
    if (::unlink(src.c_str()) != 0) {
        int unlinkErr = errno;
        ::unlink(dst.c_str());
        return fail(sysError(unlinkErr));
    }
    return FsResult::success();
}

// '*' matches any run of characters, '?' one character, and other characters match without regard
// to ASCII case. On a mismatch the last '*' takes one more character: "*.txt" against "a.TXT"
// skips "a", then matches ".TXT". "*" and "*.*" match any name, even one without a dot.
bool wildcardMatch(std::string_view pattern, std::string_view name)
{
    if (pattern == "*.*" || pattern == "*")
        return true;
    size_t p = 0, n = 0;
    size_t starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || asciiLower(pattern[p]) == asciiLower(name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // Stars left at the end of the pattern match the empty rest.
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

std::vector<std::string> listFiles(std::string_view folder, std::string_view wildcard)
{
    std::vector<std::string> names;
    std::string dirPath = folder.empty() ? std::string(".") : std::string(folder);
    DIR* dir = ::opendir(dirPath.c_str());
    if (!dir)
        return names;
    while (dirent* e = ::readdir(dir)) {
        std::string_view entry(e->d_name);
        if (entry == "." || entry == ".." || !wildcardMatch(wildcard, entry))
            continue;
        bool regular = e->d_type == DT_REG;
        // When d_type does not say, or names a link, stat decides, so links to regular files are
        // listed.
        if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK)
            regular = fileExists(joinPath(folder, entry));
        if (regular)
            names.emplace_back(entry);
    }
    ::closedir(dir);
    // Sorted without regard to ASCII case, so "b.txt" comes before "C.txt".
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) { return lessNoCase(a, b); });
    return names;
}

}  // namespace klv::paths
