/*
 * Creates the program's private work folder when the object is built and removes it, with
 * everything in it, when the object is destroyed. path_ holds the created folder with a trailing
 * "/".
 */
#include "platform/fs/programtempfolder.h"

#include "platform/fs/fsresult.h"
#include "platform/fs/fswords.h"
#include "platform/log/programlog.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace klv {

ProgramTempFolder::ProgramTempFolder()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = (tmp && *tmp ? std::string(tmp) : std::string("/tmp"));
    if (!pattern.ends_with('/'))
        pattern += '/';
    // mkdtemp replaces the six trailing X's with characters of its own choosing, so the pattern
    // must end with exactly these six.
    pattern += "klv-work-XXXXXX";
    // mkdtemp writes into its argument, so it is given a NUL-terminated mutable copy.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // mkdtemp makes it 0700.
    if (!::mkdtemp(name.data()))
        throw FileError(fsText("@cCreateFolder", {"\"" + pattern + "\""}) + ": " + std::strerror(errno));
    path_ = std::string(name.data()) + "/";
}

ProgramTempFolder::~ProgramTempFolder()
{
    // The error_code form keeps remove_all from throwing out of a destructor; a failure is only
    // logged.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
    if (ec)
        writeProgramLog(fsText("@cDelete", {"\"" + path_ + "\""}) + ": " + ec.message());
}

}  // namespace klv
