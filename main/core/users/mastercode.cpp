/*
 * Checks and stores the six-digit master code, keeping only its salted digest in the main section
 * of the ini file and comparing typed passwords against it.
 */
#include "main/core/users/mastercode.h"

#include "main/core/settings/mainsettings.h"
#include "platform/ini/inifile.h"
#include "platform/security/password.h"
#include "platform/words/wordtable.h"

#include <algorithm>
#include <stdexcept>

namespace klv {

bool isValidMasterCode(std::string_view code)
{
    return code.size() == 6 && std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; });
}

MasterCode MasterCode::fromIni(const std::string& iniPath)
{
    return MasterCode(IniFile(iniPath).readString(kMainSection, kMasterCodeKey, ""));
}

bool MasterCode::isSet() const
{
    // Only the salted form counts: a bare digest in the file would be a code anybody can look up.
    return isSaltedPassword(digest_);
}

bool MasterCode::matches(std::string_view password) const
{
    // A password that is not six digits is refused before verifyPassword is reached.
    return isSet() && isValidMasterCode(password) && verifyPassword(password, digest_);
}

void storeMasterCode(const std::string& iniPath, std::string_view code)
{
    IniFile ini(iniPath, MadeFor::Writers);
    // An empty code removes the key, which leaves no master code.
    if (code.empty()) {
        ini.deleteKey(kMainSection, kMasterCodeKey);
        return;
    }
    // Checked before anything is written, so a bad code leaves the stored one as it was.
    if (!isValidMasterCode(code))
        throw std::invalid_argument(WordTable{
            {"@cSixDigits", "A mesterkód hat számjegyből áll.", "The master code is six decimal digits.",
             ""}}.text("@cSixDigits"));
    ini.writeString(kMainSection, kMasterCodeKey, hashPassword(code));
}

}  // namespace klv
