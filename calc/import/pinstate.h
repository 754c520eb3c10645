#pragma once
// The PIN state of "Kapsch+Pin" exchanges: such an exchange writes a PIN line before the call it
// belongs to, and the pair may straddle two raw files. The list holds "extension|PIN" lines, at
// most one per extension, and is kept between imports in KapschPin.sav of the site folder.

#include "platform/fs/folderhandle.h"

#include <string>
#include <vector>

namespace klv::calc {

class PinStateList {
public:
    static constexpr const char* kFileName = "KapschPin.sav";

    // Loads siteFolder's KapschPin.sav when it exists; throws when it cannot be read.
    void load(const FolderHandle& siteFolder);
    // Writes it back (atomically); throws on failure.
    void save(const FolderHandle& siteFolder) const;

    // A PIN line: replaces the entry of the extension.
    void setPin(const std::string& extension, const std::string& pin);
    // The PIN of the first entry of the extension (the eight characters after "|", trimmed),
    // which is used up; "" without one.
    std::string takePin(const std::string& extension);

    const std::vector<std::string>& lines() const { return lines_; }

private:
    std::vector<std::string> lines_;
};

}  // namespace klv::calc
