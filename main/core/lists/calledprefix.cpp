#include "main/core/lists/calledprefix.h"

namespace klv::lists {

std::string registerKey(const std::string& leadingPart, const std::string& trunkPrefix)
{
    const bool asItIs = !leadingPart.empty() && static_cast<unsigned char>(leadingPart[0]) <= '0';
    std::string key = asItIs ? leadingPart : trunkPrefix + leadingPart;
    if (key.size() > kRegisterNumberWidth)
        key.resize(kRegisterNumberWidth);
    return key;
}

std::string calledPrefixCondition() { return "CALLED >= :plo AND CALLED < :phi"; }

Params calledPrefixParams(const std::string& leadingPart)
{
    // Byte-wise, the texts that begin with the part are those from the part itself up to the
    // part with its last byte raised by one. No byte of a UTF-8 text is 0xFF, so the last byte
    // can always be raised.
    std::string upper = leadingPart;
    if (!upper.empty())
        upper.back() = static_cast<char>(static_cast<unsigned char>(upper.back()) + 1);
    return {{"plo", leadingPart}, {"phi", upper}};
}

}  // namespace klv::lists
