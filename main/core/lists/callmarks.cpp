#include "main/core/lists/callmarks.h"

#include "main/core/lists/calledprefix.h"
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

std::string writeMarkToRegister(Database& site, const std::string& number, const std::string& official,
                                const std::string& oo)
{
    std::optional<bool> registerAs;
    if (official == "M" && oo != "M")
        registerAs = false;
    else if (official == "H" && oo != "H")
        registerAs = true;

    Transaction tx(site);
    Statement count = site.prepare("SELECT COUNT(*) FROM \"UGYFEL.DBF\" WHERE TELSZAM = :n");
    count.bind("n", number);
    count.next();
    const bool known = count.field(0).integer() > 0;
    count.reset();
    if (!registerAs) {
        if (known)
            site.execute("DELETE FROM \"UGYFEL.DBF\" WHERE TELSZAM = :n", {{"n", number}});
    } else if (known) {
        site.execute("UPDATE \"UGYFEL.DBF\" SET TIP = :tip WHERE TELSZAM = :n", {{"tip", *registerAs}, {"n", number}});
    } else {
        site.execute("INSERT INTO \"UGYFEL.DBF\" (TELSZAM, NEV, CIM, TIP) VALUES (:n, NULL, NULL, :tip)",
                     {{"n", number}, {"tip", *registerAs}});
    }
    tx.commit();
    return !registerAs ? "I" : (*registerAs ? "H" : "M");
}

}  // namespace klv::lists
