#include "main/core/masterdata/worldcities.h"

#include "main/core/masterdata/refused.h"
#include "platform/store/database.h"
#include "platform/text/trim.h"

namespace klv {

void checkCityCode(const std::string& code)
{
    if (trimBlanks(code).empty())
        throw Refused("@cNoKod");
}

void ensureCityNameIndex(const std::string& sharedDataPath)
{
    Database db(sharedDataPath);
    if (!db.indexExists(kCityTable, kCityNameIndex))
        db.createIndex(kCityTable, kCityNameIndex, {"VAROS"});
}

}  // namespace klv
