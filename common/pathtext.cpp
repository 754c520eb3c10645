/*
 * Edits folder texts that use '/' as the only separator; none of the functions touch the file
 * system.
 */
#include "common/pathtext.h"

namespace klv {

namespace {

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

void AddTrailingBackslash(std::string& path)
{
    if (!path.empty() && path.back() != '/')
        path += '/';
}

std::string AddSlash(std::string_view path)
{
    std::string out(path);
    if (out.size() > 2 && out.back() != '/')
        out += '/';
    return out;
}

std::string CutAtBinFolder(std::string_view path)
{
    // Each '/' may start a folder name; the first whose next three characters read "bin" in any
    // case decides the cut.
    for (size_t slash = path.find('/'); slash != std::string_view::npos; slash = path.find('/', slash + 1)) {
        const size_t name = slash + 1;
        // With fewer than three characters after this slash, no later slash can start "bin"
        // either.
        if (name + 3 > path.size())
            break;
        const bool isBin = lowerAscii(path[name]) == 'b' && lowerAscii(path[name + 1]) == 'i'
            && lowerAscii(path[name + 2]) == 'n' && (name + 3 == path.size() || path[name + 3] == '/');
        if (isBin)
            return std::string(path.substr(0, name));
    }
    return std::string(path);
}

}  // namespace klv
