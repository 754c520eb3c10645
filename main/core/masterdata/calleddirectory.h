// The called-party directory that an organisation hands over as a text file: one number per
// line as "number;group-name", numbers in international form. Imported into the customer-number
// register (ugyfel.dbf) and its number groups (tszcs.dbf) of a folder, every number official;
// the file is then renamed to ".old" so that it is imported once.
#pragma once

#include <string>
#include <string_view>

namespace klv {

struct DirectoryLine {
    std::string number;  // as read
    std::string group;
    std::string name;  // the number as read when the line names nobody
};

// Splits a line: the number up to the first ";", the group up to the next "-", the name after
// it, each without surrounding blanks.
DirectoryLine splitDirectoryLine(std::string_view line);
// The stored form: a number beginning with "36" (the country) gets "0" for its first digit,
// any other number "00" in front.
std::string storedDirectoryNumber(const std::string& number);

// Imports the file into the register of folder in one transaction and returns how many numbers
// were new; numbers already there get the name and group of the file. A file that cannot be
// read imports nothing (0). Throws DbError when the register cannot be written: nothing is then
// imported and the file keeps its name.
int ImportCalledDirectory(const std::string& fileName, const std::string& folder);

}  // namespace klv
