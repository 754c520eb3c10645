// The master code: a code of six decimal digits that logs anybody in with full access. It is an
// installation setting, kept in Kalvora.ini [MAIN] MasterCode as a salted digest (never the code
// itself); while the key is missing or empty there is no master code.
#pragma once

#include <string>
#include <string_view>

namespace klv {

inline constexpr const char* kMasterCodeKey = "MasterCode";

// Six decimal digits and nothing else.
bool isValidMasterCode(std::string_view code);

class MasterCode {
public:
    MasterCode() = default;
    // The stored digest as Kalvora.ini holds it (empty: no master code).
    explicit MasterCode(std::string storedDigest) : digest_(std::move(storedDigest)) {}
    static MasterCode fromIni(const std::string& iniPath);

    bool isSet() const;
    // True when the master code is set and password is it.
    bool matches(std::string_view password) const;

private:
    std::string digest_;
};

// Sets the master code of an installation (a valid code), or removes it (an empty code).
// Throws std::invalid_argument for a code that is not six digits, FileError when Kalvora.ini
// cannot be written.
void storeMasterCode(const std::string& iniPath, std::string_view code);

}  // namespace klv
