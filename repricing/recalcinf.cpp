/*
 * Reads and writes the list of month backups for a recalculation, kept in a file in the data
 * folder. readRecalcList keeps each line that names a .bak file in that folder as a backup
 * together with its month table, and collects every other non-blank line as rejected. It also
 * records an identity of the file as read. writeRecalcList replaces the file with one CR LF line
 * per month table.
 */
#include "repricing/recalcinf.h"

#include "common/trimtext.h"
#include "platform/fs/filecontent.h"
#include "platform/fs/paths.h"
#include "platform/tableio/tableimport.h"

#include <cctype>
#include <filesystem>
#include <sys/stat.h>

namespace klv {

namespace {

// A list names a backup per month touched: a few lines.
constexpr size_t kListLimit = size_t{1} << 20;

// ASCII suffix comparison without case.
bool endsWithNoCase(const std::string& s, const std::string& suffix)
{
    if (s.size() < suffix.size())
        return false;
    for (size_t i = 0; i < suffix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[s.size() - suffix.size() + i]))
            != std::tolower(static_cast<unsigned char>(suffix[i])))
            return false;
    return true;
}

// Both paths are resolved first, and an error on either counts as different folders.
bool sameFolder(const std::string& a, const std::string& b)
{
    std::error_code ec1, ec2;
    const auto ca = std::filesystem::weakly_canonical(a, ec1);
    const auto cb = std::filesystem::weakly_canonical(b, ec2);
    if (ec1 || ec2)
        return false;
    return ca.lexically_normal() == cb.lexically_normal();
}

}  // namespace

std::string monthTableOfBackup(std::string_view backup)
{
    // Only the last dot counts: "a.b.bak" gives "a.b.dbf". A name without a dot just gets ".dbf"
    // appended.
    const size_t dot = backup.rfind('.');
    return std::string(dot == std::string_view::npos ? backup : backup.substr(0, dot)) + ".dbf";
}

std::string recalcInfPath(const std::string& datFolder)
{
    if (auto found = paths::findCaseInsensitive(datFolder, kRecalcInf))
        return *found;
    return paths::joinPath(datFolder, kRecalcInf);
}

std::optional<RecalcList> readRecalcList(const std::string& datFolder, std::string* error)
{
    RecalcList list;
    // Reads at most kListLimit bytes. A failed read gives nullopt, with the error text when error
    // is non-null.
    const FileRead file = readFileBytes(recalcInfPath(datFolder), kListLimit);
    if (!file.result.ok()) {
        if (error)
            *error = file.result.error;
        return std::nullopt;
    }
    list.exists = file.exists;
    struct stat st {};
    // Device, inode, change time and size make the identity, so a replaced or changed file gives
    // another string. It stays empty when the file is missing or stat fails.
    if (list.exists && ::stat(recalcInfPath(datFolder).c_str(), &st) == 0)
        list.identity = std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":"
            + std::to_string(st.st_ctim.tv_sec) + "." + std::to_string(st.st_ctim.tv_nsec) + ":"
            + std::to_string(st.st_size);
    size_t pos = 0;
    const std::string& text = file.bytes;
    while (pos < text.size()) {
        size_t eol = text.find('\n', pos);
        if (eol == std::string::npos)
            eol = text.size();
        // Lines are split at LF and trimmed, and blank lines are skipped.
        const std::string line = Trim(text.substr(pos, eol - pos));
        pos = eol + 1;
        if (line.empty())
            continue;
        const std::string path = paths::toSlashes(line);
        const size_t slash = path.rfind('/');
        const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        // A bare name counts as being in the data folder; a path must resolve to that same folder.
        const bool inDat = slash == std::string::npos || sameFolder(path.substr(0, slash + 1), datFolder);
        // Rejected, as the trimmed original line: a path outside the folder, a name of just ".bak"
        // or shorter, a name not ending in ".bak", or one containing a quote.
        if (!inDat || name.size() <= 4 || !endsWithNoCase(name, ".bak")
            || name.find_first_of("\"") != std::string::npos) {
            list.rejected.push_back(line);
            continue;
        }
        list.backups.push_back({name, monthTableOfBackup(name)});
    }
    return list;
}

void writeRecalcList(const std::string& datFolder, const std::vector<std::string>& monthTables)
{
    std::string text;
    for (const std::string& table : monthTables)
        text += paths::withTrailingSlash(datFolder) + backupTableName(table) + "\r\n";
    // The file is replaced atomically, and a failed write throws FileError with the error text.
    if (const FsResult written = writeFileAtomic(recalcInfPath(datFolder), text); !written)
        throw FileError(written.error);
}

}  // namespace klv
