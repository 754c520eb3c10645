#include "calc/customerregister.h"

#include "calc/calchelpers.h"
#include "platform/store/database.h"

namespace klv::calc {

void CustomerRegister::load(Database& siteDb)
{
    numbers_.clear();
    Statement st = siteDb.prepare("SELECT Telszam, Tip FROM \"ugyfel.dbf\" ORDER BY rowid");
    while (st.next())
        numbers_.emplace(Trim(st.field(0).text()), st.field(1).boolean());
}

std::optional<bool> CustomerRegister::find(const std::string& number) const
{
    auto it = numbers_.find(number);
    return it == numbers_.end() ? std::nullopt : std::optional<bool>(it->second);
}

void CustomerRegister::add(const std::string& number, const std::string& mark)
{
    const bool official = mark == "H";
    numbers_.emplace(number, official);
    pending_.push_back({"(Kodkereso-AddOfficial) szam:" + number + " tip:" + mark + " ",
                        "INSERT INTO \"ugyfel.dbf\" (TELSZAM, NEV, TIP) VALUES (:telszam, :nev, :tip)",
                        {{"telszam", number}, {"nev", "User:" + number}, {"tip", official}}});
}

}  // namespace klv::calc
