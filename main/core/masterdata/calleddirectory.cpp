/*
 * Reads a called-party directory text file and files each of its numbers into a folder's register
 * through fileDirectoryNumber, counting new and existing numbers and collecting per-line refusals.
 * Each line is split by splitDirectoryLine and brought to the stored form by storedDirectoryNumber
 * before filing. The whole file is filed in one transaction; afterwards the file is renamed to
 * ".old" so that it is not offered again. directoryImportReport turns the counts and refusals into
 * message text through a caller-supplied word lookup.
 */
#include "main/core/masterdata/calleddirectory.h"

#include "common/textlines.h"
#include "main/core/masterdata/customernumbers.h"
#include "platform/fs/filecontent.h"
#include "platform/fs/paths.h"
#include "platform/rules/refused.h"
#include "platform/store/database.h"
#include "platform/text/codepage.h"
#include "platform/text/trim.h"

namespace klv {

namespace {

std::string withExtension(const std::string& path, const std::string& ext)
{
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a folder: "dir.v1/list" gives "dir.v1/list.old",
    // while "a/list.txt" gives "a/list.old".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return path + ext;
    return path.substr(0, dot) + ext;
}

}  // namespace

DirectoryLine splitDirectoryLine(std::string_view line)
{
    DirectoryLine d;
    const size_t semicolon = line.find(';');
    // With no ";" the whole line is the number and group and name stay empty.
    d.number = std::string(trimBlanks(line.substr(0, semicolon)));
    if (semicolon != std::string_view::npos) {
        const std::string_view rest = line.substr(semicolon + 1);
        const size_t dash = rest.find('-');
        d.group = std::string(trimBlanks(rest.substr(0, dash)));
        if (dash != std::string_view::npos)
            d.name = std::string(trimBlanks(rest.substr(dash + 1)));
    }
    if (d.name.empty())
        d.name = d.number;
    return d;
}

std::string storedDirectoryNumber(const std::string& number)
{
    if (number.rfind("36", 0) == 0)
        return "0" + number.substr(1);
    return "00" + number;
}

DirectoryImport ImportCalledDirectory(RightProof<rights::Numbers> right, const std::string& fileName,
                                      const std::string& folder)
{
    const FileRead file = readFileBytes(fileName);
    if (!file.exists || !file.result.ok())
        return {};
    const std::string text = toUtf8Text(file.bytes);

    DirectoryImport result;
    {
        Database db(folder);
        Transaction tx(db);
        int lineNo = 0;
        for (const std::string& fileLine : splitTextLines(text)) {
            // Counted before the empty-number skip, so a refusal names the line's place in the
            // file.
            ++lineNo;
            const DirectoryLine line = splitDirectoryLine(fileLine);
            if (line.number.empty())
                continue;
            try {
                if (fileDirectoryNumber(right, db, storedDirectoryNumber(line.number), line.name, line.group)
                    == DirectoryFiling::Added)
                    ++result.added;
                else
                    ++result.updated;
            } catch (const Refused& r) {
                result.refused.push_back({lineNo, r.key(), r.detail()});
            }
        }
        tx.commit();
    }
    // Imported once. The ".old" of an earlier import gives way, or this file would be offered
    // again at every activation; a rename that fails still leaves the file, and the next import
    // then updates, not adds.
    const std::string old = withExtension(fileName, ".old");
    if (paths::fileExists(old))
        paths::removeFile(old);
    paths::renameFile(fileName, old);
    return result;
}

std::string directoryImportReport(const DirectoryImport& imported,
                                  const std::function<std::string(std::string_view key)>& word)
{
    // A message box is no place for a whole file of refusals: the first ones tell what is wrong.
    constexpr size_t kShownRefusals = 20;
    // The count of new numbers is always written, even 0; updates only when there were some.
    std::string text = std::to_string(imported.added) + word("@cUgyfImported");
    if (imported.updated > 0)
        text += "\n" + std::to_string(imported.updated) + word("@cUgyfUpdated");
    if (imported.refused.empty())
        return text;
    text += "\n" + std::to_string(imported.refused.size()) + word("@cUgyfRefused");
    for (size_t i = 0; i < imported.refused.size() && i < kShownRefusals; ++i) {
        const DirectoryRefusal& r = imported.refused[i];
        text += "\n" + word("@cSor") + std::to_string(r.line) + ": " + word(r.key) + r.detail;
    }
    // Example: 25 refusals show 20 lines, then "...".
    if (imported.refused.size() > kShownRefusals)
        text += "\n...";
    return text;
}

}  // namespace klv
