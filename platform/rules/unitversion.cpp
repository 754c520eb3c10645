/*
 * Builds SQL that reads a NULL Valid as the current version: versionDaySql("\"Valid\"") gives
 * COALESCE("Valid", '3000-01-01').
 */
#include "platform/rules/unitversion.h"

namespace klv {

std::string versionDaySql(std::string_view valid)
{
    return "COALESCE(" + std::string(valid) + ", '" + kCurrentVersionDay + "')";
}

std::string currentVersionSql(std::string_view valid)
{
    return versionDaySql(valid) + " = '" + kCurrentVersionDay + "'";
}

}  // namespace klv
