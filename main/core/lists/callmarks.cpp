/*
 * Cycles a call's mark in the viewer and turns a marked call into an entry in, or a removal from,
 * the site's customer-number register, keyed by a number built from the called number.
 */
#include "main/core/lists/callmarks.h"

#include "main/core/lists/calledprefix.h"
#include "main/core/masterdata/customernumbers.h"
#include "platform/store/database.h"

#include <optional>

namespace klv::lists {

std::string nextMark(const std::string& mark)
{
    if (mark == "I")
        return "H";
    if (mark == "H")
        return "M";
    if (mark == "M")
        return "I";
    return mark;
}

std::string registerNumber(const std::string& called, const std::string& trunkAreaCode, const std::string& siteAreaCode)
{
    std::string number;
    if (!called.empty() && called[0] == '0')
        number = called;
    else
        number = (trunkAreaCode.empty() ? "06" + siteAreaCode : trunkAreaCode) + called;
    if (number.size() > kRegisterNumberWidth)
        number.resize(kRegisterNumberWidth);
    return number;
}

std::string writeMarkToRegister(RightProof<rights::Numbers> right, Database& site, const std::string& number,
                                const std::string& official, const std::string& oo)
{
    // Stays empty unless the mark is "M" or "H" and differs from OO; empty asks for a removal and
    // yields "I".
    std::optional<bool> registerAs;
    if (official == "M" && oo != "M")
        registerAs = false;
    else if (official == "H" && oo != "H")
        registerAs = true;

    markRegisterNumber(right, site, number, registerAs, {});
    return !registerAs ? "I" : (*registerAs ? "H" : "M");
}

}  // namespace klv::lists
