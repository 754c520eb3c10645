/*
 * Reads a units file whole and splits it into lines, giving nullopt when the file is absent or its
 * read failed.
 */
#include "main/core/lists/unitsfile.h"

#include "common/textlines.h"
#include "platform/fs/filecontent.h"

namespace klv::lists {

std::optional<std::vector<std::string>> readUnitsFile(const std::string& path)
{
    const FileRead units = readFileBytes(path);
    if (!units.exists || !units.result)
        return std::nullopt;
    return splitTextLines(units.bytes);
}

}  // namespace klv::lists
