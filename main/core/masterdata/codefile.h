#pragma once
// The dialling-code file: the whole code table as ";"-separated text with the header line
// "KOD;HELY;HELY_ID", one line per code ("code;place name;place id"), lines ending in CR LF,
// written UTF-8 and read UTF-8 or Windows-1250.

#include <stdexcept>
#include <string>
#include <string_view>

namespace klv {

// The file's text for every code of kodok.db, whatever the window's filter; a code whose place
// is missing gets an empty name. Throws DbError.
std::string exportCodeFile(const std::string& sharedDataPath);

// Replaces every code by the codes of the file, in one transaction: on any failure (a code
// twice, a blank code or place name, a code or name longer than its column, an id that is no
// number, a fourth field, a store error) nothing is
// changed and CodeFileError tells why, naming the line. The header line is skipped. A line
// without ";" is skipped; "code;name" takes the place of that exact name (created when there is
// none); "code;name;id" takes the place of that id, renamed to the line's name or created with
// it; a line whose id is empty is skipped.
// Returns the number of codes imported.
int importCodeFile(const std::string& sharedDataPath, std::string_view fileText);

class CodeFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace klv
