/*
 * Keeps customer numbers in a prefix trie loaded from ugyfel.dbf, and queues an INSERT for each
 * number added during a run.
 */
#include "calc/customerregister.h"

#include "calc/calchelpers.h"
#include "platform/rules/registerrules.h"
#include "platform/store/database.h"

namespace klv::calc {

void CustomerRegister::load(Database& siteDb)
{
    // A reload starts from an empty trie, so numbers of an earlier load do not linger; pending
    // writes are kept.
    numbers_ = PrefixTrie<bool>();
    Statement st = siteDb.prepare("SELECT Telszam, Tip FROM \"ugyfel.dbf\" ORDER BY rowid");
    while (st.next())
        add(Trim(st.field(0).text()), st.field(1).boolean());
}

void CustomerRegister::add(const std::string& number, bool official) { numbers_.add(number, official); }

std::optional<bool> CustomerRegister::find(std::string_view number) const
{
    const bool* official = numbers_.find(number);
    return official ? std::optional<bool>(*official) : std::nullopt;
}

std::optional<bool> CustomerRegister::longestPrefix(std::string_view number) const
{
    std::optional<bool> found;
    // Prefixes of 1 up to all characters of number are searched; found takes the official flag of
    // the match the trie reports.
    numbers_.longestFirst(number, 1, number.size(), [&](size_t, bool official) {
        found = official;
        return true;
    });
    return found;
}

void CustomerRegister::add(const std::string& number, const std::string& mark)
{
    // Any mark other than "H", an empty one included, registers the number as private.
    const bool official = mark == "H";
    // Later calls of the run find the number, also when the register's rule refuses it: the
    // refusal is told once.
    add(number, official);
    const std::string name = "User:" + number;
    // The entry carries a log text, the INSERT with its values, and a checkNewCustomerNumber call
    // on the site database.
    pending_.push_back({"(Kodkereso-AddOfficial) szam:" + number + " tip:" + mark + " ",
                        true,
                        "INSERT INTO \"ugyfel.dbf\" (TELSZAM, NEV, TIP) VALUES (:telszam, :nev, :tip)",
                        {{"telszam", number}, {"nev", name}, {"tip", official}},
                        [number, name](Database& site) { checkNewCustomerNumber(site, number, name, {}); },
                        kCustomerTable});
}

}  // namespace klv::calc
