/*
 * Keeps "extension|PIN" lines in memory for one site folder, read from and written back to its
 * kFileName file. setPin records the latest PIN line of an extension by replacing its first
 * matching line or appending one. takePin uses that PIN up by removing the line. The list must be
 * loaded before use and saved afterwards for the change to last.
 */
#include "calc/import/pinstate.h"

#include "calc/calchelpers.h"
#include "calc/import/importfiles.h"
#include "common/textlines.h"
#include "platform/fs/filecontent.h"

#include <stdexcept>

namespace klv::calc {

namespace {

// The text before the first '|', or the whole line when it has none.
std::string extensionOf(const std::string& line) { return line.substr(0, line.find('|')); }

}  // namespace

void PinStateList::load(const FolderHandle& siteFolder)
{
    // Cleared first, so a missing file leaves an empty list rather than earlier lines.
    lines_.clear();
    const FileRead f = readInputFile(siteFolder, nameIn(siteFolder, kFileName));
    if (!f.result)
        throw std::runtime_error(f.result.error);
    if (!f.exists)
        return;
    for (std::string& line : splitTextLines(f.bytes))
        if (!line.empty())
            lines_.push_back(std::move(line));
}

void PinStateList::save(const FolderHandle& siteFolder) const
{
    std::string bytes;
    for (const std::string& line : lines_)
        bytes += line + "\r\n";
    writeOwnFile(siteFolder, nameIn(siteFolder, kFileName), bytes);
}

void PinStateList::setPin(const std::string& extension, const std::string& pin)
{
    const std::string entry = extension + "|" + pin;
    for (std::string& line : lines_)
        if (extensionOf(line) == extension) {
            line = entry;
            return;
        }
    lines_.push_back(entry);
}

std::string PinStateList::takePin(const std::string& extension)
{
    for (auto it = lines_.begin(); it != lines_.end(); ++it) {
        const size_t bar = it->find('|');
        if (it->substr(0, bar) != extension)
            continue;
        // Example: "201|1234567890" gives "12345678" trimmed; a matching line without a bar gives
        // "".
        const std::string pin = bar == std::string::npos ? std::string() : Trim(LeftChars(it->substr(bar + 1), 8));
        // Returning right after the erase keeps the invalidated iterator from being used again.
        lines_.erase(it);
        return pin;
    }
    return {};
}

}  // namespace klv::calc
