#pragma once
// Users' passwords are kept as salted PBKDF2 digests, never in the clear nor as a bare digest.
//
// The digest is taken over the upper-case hexadecimal MD5 of the password, which is what the old
// tables kept: an old MD5 column is converted in place by wrapping each digest, without knowing
// the passwords. Stored form: "$pbkdf2-sha256$<iterations>$<salt, base64>$<digest, base64>".

#include <string>
#include <string_view>

namespace klv {

// The width a column needs for a stored password.
inline constexpr int kPasswordColumnWidth = 120;

// A new stored form for a password typed by a user.
std::string hashPassword(std::string_view password);
// The stored form for an old upper-case hexadecimal MD5 digest of a password.
std::string wrapLegacyMd5(std::string_view md5Hex);
// True when `password` matches `stored` (the salted form, or an old bare MD5 digest).
bool verifyPassword(std::string_view password, std::string_view stored);
// True for the salted form; false for an old MD5 digest that still waits for its conversion.
bool isSaltedPassword(std::string_view stored);
// Upper-case hexadecimal MD5 of the text's bytes.
std::string md5Hex(std::string_view text);

}  // namespace klv
