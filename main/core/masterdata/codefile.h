#pragma once
// The dialling-code file: the whole code table as ";"-separated text with the header line
// "KOD;HELY;HELY_ID", one line per code ("code;place name;place id"), lines ending in CR LF,
// written UTF-8 and read UTF-8 or Windows-1250.

#include "platform/rights/rightproof.h"

#include <stdexcept>
#include <string>
#include <string_view>

namespace klv {

// The file's text for every code of kodok.db, whatever the window's filter. A code whose place
// is missing is written with its place id and no name ("0699;;77"), which the import takes back
// as it stands. Throws DbError.
std::string exportCodeFile(const std::string& sharedDataPath);

// A code file the import does not take: the line (1 is the header) and the refusal, by the key
// of the window's message (a Refused key, see namerules.h) and its detail; for a failure of the
// store or of reading, no line and no key, and the detail tells the error.
class CodeFileError : public std::runtime_error {
public:
    CodeFileError(int line, std::string lineText, std::string key, std::string detail);
    explicit CodeFileError(std::string detail) : CodeFileError(0, {}, {}, std::move(detail)) {}

    int line() const { return line_; }
    const std::string& lineText() const { return lineText_; }
    const std::string& key() const { return key_; }
    const std::string& detail() const { return detail_; }

private:
    int line_;
    std::string lineText_, key_, detail_;
};

// Replaces every code by the codes of the file, in one transaction: a code and a place meet the
// rules they meet in the code window (DiallingCodes, PlaceNames), and on any failure nothing is
// changed and CodeFileError tells why. The header line is skipped. A line without ";" is
// skipped; "code;name" takes the place of that name (created when there is none); "code;name;id"
// takes the place of that id, renamed to the line's name or created with it; "code;;id" takes
// the place of that id as it stands, or the id alone when no place has it; a line whose id is
// empty is skipped. Returns the number of codes imported.
int importCodeFile(RightProof<rights::TavKod> right, const std::string& sharedDataPath, std::string_view fileText);

}  // namespace klv
