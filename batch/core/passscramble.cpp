#include "batch/core/passscramble.h"

#include "platform/text/qtext.h"

#include <QString>

#include <cstdio>
#include <vector>

namespace klv::batch {

namespace {

constexpr int kMinUnits = 5;
constexpr int kDigitsPerUnit = 5;

// The offset of unit i: a fixed base stepped by the position, so equal characters differ.
uint16_t offsetAt(size_t i) { return static_cast<uint16_t>(0x4B56u + i * 0x0D1Fu); }

}  // namespace

std::string ScramblePassword(std::string_view password)
{
    const std::u16string text = qs(password).toStdU16String();
    std::vector<uint16_t> units;
    units.push_back(static_cast<uint16_t>(text.size()));
    units.insert(units.end(), text.begin(), text.end());
    // Short passwords are padded with units derived from their length, so the padding reads back
    // as padding only through the length prefix.
    for (size_t i = units.size(); i < kMinUnits; ++i)
        units.push_back(static_cast<uint16_t>(text.size() * 0x3A5u + i * 0x1F1u));

    std::string out;
    char group[8];
    for (size_t i = 0; i < units.size(); ++i) {
        const uint16_t mixed = static_cast<uint16_t>(units[i] + offsetAt(i));
        std::snprintf(group, sizeof group, "%05u", static_cast<unsigned>(mixed));
        out += group;
    }
    return out;
}

std::string UnscramblePassword(std::string_view digits)
{
    if (digits.size() < kMinUnits * kDigitsPerUnit || digits.size() % kDigitsPerUnit != 0)
        return {};
    std::vector<uint16_t> units;
    for (size_t pos = 0; pos < digits.size(); pos += kDigitsPerUnit) {
        unsigned value = 0;
        for (size_t k = 0; k < kDigitsPerUnit; ++k) {
            const char c = digits[pos + k];
            if (c < '0' || c > '9')
                return {};
            value = value * 10 + static_cast<unsigned>(c - '0');
        }
        if (value > 0xFFFF)
            return {};
        units.push_back(static_cast<uint16_t>(value - offsetAt(units.size())));
    }
    const size_t length = units[0];
    if (length > units.size() - 1)
        return {};
    const std::u16string text(units.begin() + 1, units.begin() + 1 + static_cast<std::ptrdiff_t>(length));
    return QString::fromStdU16String(text).toStdString();
}

}  // namespace klv::batch
