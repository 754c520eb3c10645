// The called-party directory that an organisation hands over as a text file: one number per
// line as "number;group-name", numbers in international form. Imported into the customer-number
// register (ugyfel.dbf) and its number groups (tszcs.dbf) of a folder through their store, every
// number official; each line is filed, found there already, or refused with its line and the
// store's reason. The file is then renamed to ".old" so that it is imported once.
#pragma once

#include "platform/rights/rightproof.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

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

// A line the register refused: the key of the store's rule (Refused) and its detail.
struct DirectoryRefusal {
    int line = 0;  // from 1
    std::string key;
    std::string detail;
};

struct DirectoryImport {
    int added = 0;    // numbers that were new
    int updated = 0;  // numbers there already, which took the name and group of the file
    std::vector<DirectoryRefusal> refused;
};

// Imports the file into the register of folder in one transaction. A file that cannot be read
// imports nothing. Throws DbError when the register cannot be written: nothing is then imported
// and the file keeps its name.
DirectoryImport ImportCalledDirectory(RightProof<rights::Numbers> right, const std::string& fileName,
                                      const std::string& folder);

// What an import did, in the words word(key) gives: the count of new numbers before
// "@cUgyfImported"; the count of numbers there already before "@cUgyfUpdated"; the count of
// refused lines before "@cUgyfRefused", then each of them ("@cSor", its number, ": ", the text
// of its key and its detail), the first 20 of them when there are more.
std::string directoryImportReport(const DirectoryImport& imported,
                                  const std::function<std::string(std::string_view key)>& word);

}  // namespace klv
