#pragma once
// Little-endian numbers appended to a byte string, as the workbook formats store them.

#include <cstdint>
#include <cstring>
#include <string>

namespace klv::xls {

inline void putU8(std::string& out, uint8_t v) { out.push_back(static_cast<char>(v)); }

inline void putU16(std::string& out, uint16_t v)
{
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}

inline void putU32(std::string& out, uint32_t v)
{
    putU16(out, static_cast<uint16_t>(v & 0xFFFF));
    putU16(out, static_cast<uint16_t>(v >> 16));
}

inline void putF64(std::string& out, double v)
{
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    putU32(out, static_cast<uint32_t>(bits & 0xFFFFFFFFu));
    putU32(out, static_cast<uint32_t>(bits >> 32));
}

}  // namespace klv::xls
