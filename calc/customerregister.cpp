#include "calc/customerregister.h"

#include "calc/calchelpers.h"
#include "platform/store/database.h"

#include <algorithm>

namespace klv::calc {

void CustomerRegister::load(Database& siteDb)
{
    numbers_.clear();
    longest_ = 0;
    Statement st = siteDb.prepare("SELECT Telszam, Tip FROM \"ugyfel.dbf\" ORDER BY rowid");
    while (st.next())
        add(Trim(st.field(0).text()), st.field(1).boolean());
}

void CustomerRegister::add(const std::string& number, bool official)
{
    numbers_.emplace(number, official);
    longest_ = std::max(longest_, number.size());
}

std::optional<bool> CustomerRegister::find(std::string_view number) const
{
    auto it = numbers_.find(number);
    return it == numbers_.end() ? std::nullopt : std::optional<bool>(it->second);
}

void CustomerRegister::add(const std::string& number, const std::string& mark)
{
    const bool official = mark == "H";
    add(number, official);
    pending_.push_back({"(Kodkereso-AddOfficial) szam:" + number + " tip:" + mark + " ",
                        "INSERT INTO \"ugyfel.dbf\" (TELSZAM, NEV, TIP) VALUES (:telszam, :nev, :tip)",
                        {{"telszam", number}, {"nev", "User:" + number}, {"tip", official}}});
}

}  // namespace klv::calc
