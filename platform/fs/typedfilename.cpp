/*
 * Checks and completes a file name typed into a save dialog. Each check works on the last part,
 * the text after the final slash. saveTarget chooses how to add an ending: withFormatEnding when
 * the filter gave endings, otherwise withFallbackEnding. It then makes the path absolute under
 * folder and reports a quote, a missing parent folder or a name too long for that folder's limit,
 * in that order. filterEndings supplies the endings by reading the last parentheses of a filter
 * text.
 */
#include "platform/fs/typedfilename.h"

#include "platform/fs/paths.h"
#include "platform/text/ascii.h"

#include <unistd.h>

namespace klv {

namespace {

std::string_view lastPart(std::string_view typed)
{
    const size_t slash = typed.find_last_of('/');
    // Without a slash the whole text counts; "a/b/" has an empty last part.
    return slash == std::string_view::npos ? typed : typed.substr(slash + 1);
}

}  // namespace

size_t longestFileName(const std::string& folder)
{
    const long max = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    // pathconf gives -1 when it fails or sets no limit, and 255 stands in then.
    return max > 0 ? static_cast<size_t>(max) : 255;
}

size_t lastPartBytes(std::string_view typed) { return lastPart(typed).size(); }

TypedNameProblem typedNameProblem(std::string_view typed, size_t nameMax)
{
    // The quote is tested first, so a name with a quote and too many bytes reports Quote.
    if (typed.find('"') != std::string_view::npos)
        return TypedNameProblem::Quote;
    if (lastPartBytes(typed) > nameMax)
        return TypedNameProblem::TooLong;
    return TypedNameProblem::None;
}

std::string withFormatEnding(std::string_view typed, const std::vector<std::string>& endings)
{
    const std::string_view name = lastPart(typed);
    if (endings.empty() || name.empty())
        return std::string(typed);
    // "Report.XLS" with {"xls"}: 10 > 4, the byte before "XLS" is '.', so it stays as it is. A
    // bare "xls" is not longer than 4 and becomes "xls.xls".
    for (const std::string& e : endings)
        if (name.size() > e.size() + 1 && name[name.size() - e.size() - 1] == '.'
            && equalsNoCase(name.substr(name.size() - e.size()), e))
            return std::string(typed);
    return std::string(typed) + "." + endings.front();
}

std::string withFallbackEnding(std::string_view typed, std::string_view ending)
{
    const std::string_view name = lastPart(typed);
    // The search starts at 1, so a leading dot is not an ending: ".profile" with "txt" gives
    // ".profile.txt", while "notes.v2" stays.
    if (ending.empty() || name.empty() || name.find('.', 1) != std::string_view::npos)
        return std::string(typed);
    return std::string(typed) + "." + std::string(ending);
}

SaveTarget saveTarget(const std::string& folder, std::string_view typed, const std::vector<std::string>& endings,
                      std::string_view fallbackEnding)
{
    SaveTarget t;
    const std::string named =
        endings.empty() ? withFallbackEnding(typed, fallbackEnding) : withFormatEnding(typed, endings);
    t.path = !named.empty() && named.front() == '/' ? named : paths::joinPath(folder, named);
    const size_t slash = t.path.find_last_of('/');
    // "/x" gives the parent "/"; a path with no slash at all is checked against ".".
    const std::string parent = slash == std::string::npos ? std::string(".")
        : slash == 0                                      ? std::string("/")
                                                          : t.path.substr(0, slash);
    // Length is measured against the limit of the parent folder itself, not of folder.
    if (named.find('"') != std::string::npos)
        t.problem = TypedNameProblem::Quote;
    else if (!paths::folderExists(parent))
        t.problem = TypedNameProblem::NoFolder;
    else if (lastPartBytes(named) > longestFileName(parent))
        t.problem = TypedNameProblem::TooLong;
    return t;
}

std::vector<std::string> filterEndings(std::string_view filter)
{
    std::vector<std::string> endings;
    // Only the last pair counts: "Backup (old) (*.bak)" reads "*.bak".
    const size_t open = filter.rfind('(');
    const size_t close = filter.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open)
        return endings;
    const std::string_view patterns = filter.substr(open + 1, close - open - 1);
    size_t at = 0;
    while (at < patterns.size()) {
        size_t end = patterns.find_first_of(" ;", at);
        if (end == std::string_view::npos)
            end = patterns.size();
        // Pieces lie between spaces or semicolons; an empty piece from two separators in a row
        // fails the size test. "*.tar.gz" gives "tar.gz", and "*.x?s" gives nothing.
        const std::string_view p = patterns.substr(at, end - at);
        // Only a plain "*.ending" names an ending.
        if (p.size() > 2 && p.starts_with("*.") && p.find_first_of("*?[", 2) == std::string_view::npos)
            endings.emplace_back(p.substr(2));
        at = end + 1;
    }
    return endings;
}

}  // namespace klv
