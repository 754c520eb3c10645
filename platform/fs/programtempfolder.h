#pragma once
// A folder of the program's own for work files: made under the temporary folder ($TMPDIR, else
// /tmp) with a name nobody can foresee, open to its owner only, and removed with what it holds
// when the object goes. Work files kept there never take the name of a person's file beside
// the file being worked on.

#include <string>

namespace klv {

class ProgramTempFolder {
public:
    // Throws FileError when the folder cannot be made.
    ProgramTempFolder();
    ~ProgramTempFolder();
    ProgramTempFolder(const ProgramTempFolder&) = delete;
    ProgramTempFolder& operator=(const ProgramTempFolder&) = delete;

    // Ends in "/".
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace klv
