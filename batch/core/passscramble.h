#pragma once
// The SMTP password as the options file keeps it: reversible, so that the program can sign in
// with it, and therefore no protection at all. What protects it is the file's mode (0600).
//
// The length-prefixed password (UTF-16 units) is padded to at least five units; each unit gets
// an offset of the program's own mixed in and is written as five decimal digits.

#include <string>
#include <string_view>

namespace klv::batch {

std::string ScramblePassword(std::string_view password);
// Gives "" for a text that is not a scrambled password (wrong length, not digits, bad length prefix).
std::string UnscramblePassword(std::string_view digits);

}  // namespace klv::batch
