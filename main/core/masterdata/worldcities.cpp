#include "main/core/masterdata/worldcities.h"

#include "platform/store/database.h"

namespace klv {

void ensureCityNameIndex(const std::string& sharedDataPath)
{
    Database db(sharedDataPath);
    if (!db.indexExists(kCityTable, kCityNameIndex))
        db.createIndex(kCityTable, kCityNameIndex, {"VAROS"});
}

}  // namespace klv
