/*
 * Looks up called numbers in the shared customer table to classify them. Numbers are brought to
 * digits-only forms first: the import form keeps the national prefix or adds the international
 * one. The directory notes once whether its table exists, and answers nothing when it does not.
 */
#include "main/core/mobile/calleddirectory.h"

namespace klv::mobile {

namespace {

std::string digitsOf(std::string_view number)
{
    std::string digits;
    for (char c : number)
        if (c >= '0' && c <= '9')
            digits.push_back(c);
    return digits;
}

}  // namespace

std::string importLookupForm(std::string_view number)
{
    std::string digits = digitsOf(number);
    // "+36 30 1234" becomes "06301234", a number already starting with "06" or "00" stays, and
    // "4412" becomes "004412".
    if (digits.starts_with("36"))
        digits[0] = '0';
    else if (!digits.starts_with("06") && !digits.starts_with("00"))
        digits.insert(0, "00");
    return digits;
}

std::string listLookupForm(std::string_view number)
{
    std::string digits = digitsOf(number);
    if (digits.starts_with("36"))
        digits[0] = '0';
    // "301234" becomes "06301234". A number starting with "00" gets "06" in front too.
    if (!digits.starts_with("06"))
        digits.insert(0, "06");
    return digits;
}

CalledDirectory::CalledDirectory(const std::string& sharedFolder) : db_(sharedFolder)
{
    exists_ = db_.tableExists("ugyfel.dbf");
}

std::optional<DirectoryEntry> CalledDirectory::find(std::string_view number)
{
    if (!exists_)
        return std::nullopt;
    Statement q = db_.prepare("SELECT NEV, CIM, TIP FROM \"ugyfel.dbf\" WHERE TELSZAM = :n LIMIT 1");
    // Only the first 16 characters of the number are compared.
    q.bind("n", number.substr(0, 16));
    if (!q.next())
        return std::nullopt;
    DirectoryEntry entry{q["NEV"].text(), q["CIM"].text(), q["TIP"].boolean()};
    q.reset();
    return entry;
}

std::string CalledDirectory::ClassifyCalledNumber(std::string_view number)
{
    const auto entry = find(importLookupForm(number));
    // A number not found is "I", an official entry is "H" and any other entry is "M".
    if (!entry)
        return "I";
    return entry->official ? "H" : "M";
}

}  // namespace klv::mobile
