/*
 * Writes and reads whole files as raw bytes for tests.
 */
#include "testsupport/files.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace klv::testing {

void writeFile(const std::string& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    // Checking after close catches a failed open, write or flush alike.
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened yields an empty string rather than an error.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace klv::testing
