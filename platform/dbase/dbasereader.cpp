#include "platform/dbase/dbasereader.h"

#include "platform/dbase/dbasewriter.h"
#include "platform/fs/fsresult.h"
#include "platform/fs/regularfile.h"
#include "platform/text/ascii.h"
#include "platform/text/codepage.h"

#include <shapefil.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace klv {

namespace {

std::string trimmed(const char* raw)
{
    std::string s(raw ? raw : "");
    const size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// The library makes its own file name from the base name, always ending in ".dbf"; a table
// kept under another ending (a ".gnl" list) is opened by its own name through this hook.
thread_local const char* openingPath = nullptr;

SAFile openNamedFile(const char* filename, const char* access)
{
    const std::string_view name(filename ? filename : "");
    if (name.size() < 4 || !equalsNoCase(name.substr(name.size() - 4), ".dbf"))
        return nullptr;  // the code-page file beside it: none
    // A regular file only: a pipe laid under a list's name never holds the reader.
    const std::string_view mode(access ? access : "");
    const int fd = openRegularFile(openingPath, mode.find('+') == std::string_view::npos ? O_RDONLY : O_RDWR);
    if (fd < 0)
        return nullptr;
    std::FILE* file = ::fdopen(fd, std::string(mode).c_str());
    if (!file)
        ::close(fd);
    return reinterpret_cast<SAFile>(file);
}

}  // namespace

int DbaseTable::fieldIndex(const std::string& name) const
{
    for (size_t i = 0; i < fields.size(); ++i)
        if (equalsNoCase(fields[i].name, name))
            return static_cast<int>(i);
    return -1;
}

DbaseTable readDbaseFile(const std::string& path)
{
    errno = 0;
    SAHooks hooks;
    SASetupDefaultHooks(&hooks);
    hooks.FOpen = openNamedFile;
    openingPath = path.c_str();
    std::unique_ptr<DBFInfo, void (*)(DBFHandle)> dbf(DBFOpenLL(path.c_str(), "rb", &hooks), DBFClose);
    openingPath = nullptr;
    if (!dbf)
        throw FileError(path + ": " + (errno ? std::strerror(errno) : "not a dBase table"));
    DbaseTable table;
    // A file that names Windows-1250 in its header is read as such; one that names no code page
    // holds UTF-8 (earlier versions of this system) or Windows-1250 (the old programs).
    const bool windows1250 = dbf->iLanguageDriver == kDbaseLanguageDriver1250;
    const int fieldCount = DBFGetFieldCount(dbf.get());
    for (int i = 0; i < fieldCount; ++i) {
        char name[XBASE_FLDNAME_LEN_READ + 1] = {};
        int width = 0, decimals = 0;
        DBFGetFieldInfo(dbf.get(), i, name, &width, &decimals);
        table.fields.push_back({name, DBFGetNativeFieldType(dbf.get(), i), width, decimals});
    }
    const int records = DBFGetRecordCount(dbf.get());
    for (int r = 0; r < records; ++r) {
        if (DBFIsRecordDeleted(dbf.get(), r))
            continue;
        std::vector<std::optional<std::string>> row;
        row.reserve(static_cast<size_t>(fieldCount));
        for (int i = 0; i < fieldCount; ++i) {
            if (DBFIsAttributeNULL(dbf.get(), r, i)) {
                row.emplace_back();
                continue;
            }
            const char* raw = DBFReadStringAttribute(dbf.get(), r, i);
            if (!raw)
                throw FileError(path + ": record " + std::to_string(r + 1) + " cannot be read");
            const std::string text = trimmed(raw);
            row.emplace_back(windows1250 ? decodeWindows1250(text) : toUtf8Text(text));
        }
        table.rows.push_back(std::move(row));
    }
    return table;
}

}  // namespace klv
