// Files of a test, written and read whole as bytes.
#pragma once

#include <string>
#include <string_view>

namespace klv::testing {

// Writes the bytes to path, replacing the file (its folder must exist). Throws
// std::runtime_error when the file cannot be written.
void writeFile(const std::string& path, std::string_view bytes);
// The bytes of a file; "" when it does not exist.
std::string readFile(const std::string& path);

}  // namespace klv::testing
