/*
 * Reads and writes charts.ini in the host program's folder. Each call opens its own IniFile on the
 * path it is given, which callers get from chartsIniPath. The [TOP] Max key stores the Top N
 * choice as the code 0, 1 or 2. The [VIEW] keys are read back through the IntRange of their
 * control, so a hand-edited value still lands inside the control's range.
 */
#include "plugins/chart/core/chartsettings.h"

#include "platform/fs/paths.h"
#include "platform/ini/inifile.h"

namespace klv::chart {

std::string chartsIniPath()
{
    const std::string folder = paths::programFolder();
    // An existing file whose name differs only in case is reused. Otherwise the folder and the
    // name are joined with no separator added.
    return paths::findCaseInsensitive(folder, "charts.ini").value_or(folder + "charts.ini");
}

int readTopN(const std::string& iniPath)
{
    // Any other stored value, including a missing key read as 0, gives 10.
    switch (IniFile(iniPath).readInteger("TOP", "Max", 0)) {
    case 1:
        return 30;
    case 2:
        return 50;
    default:
        return 10;
    }
}

void writeTopN(const std::string& iniPath, int topN)
{
    // Any topN other than 30 or 50 is stored as 0, so writing 25 reads back as 10.
    IniFile(iniPath).writeInteger("TOP", "Max", topN == 30 ? 1 : topN == 50 ? 2 : 0);
}

ViewSettings readViewSettings(const std::string& iniPath)
{
    const IniFile ini(iniPath);
    ViewSettings v;
    v.legend = kLegendRange.clamp(ini.readInteger("VIEW", "Legend", 0));
    // The value is clamped before the cast, so only 0..3 become a BarLayout.
    v.multibar = static_cast<BarLayout>(kMultibarRange.clamp(ini.readInteger("VIEW", "Multibar", 0)));
    v.view3D = ini.readBool("VIEW", "3D", false);
    v.orthogonal = ini.readBool("VIEW", "Ortho", false);
    v.zoom = kZoomRange.clamp(ini.readInteger("VIEW", "Zoom", 100));
    v.depth = kDepthRange.clamp(ini.readInteger("VIEW", "Depth", 15));
    // The default 270 is the bottom of the 270..360 range, so a stored 0 also reads back as 270.
    v.rotation = kRotationRange.clamp(ini.readInteger("VIEW", "Rotation", 270));
    v.elevation = kElevationRange.clamp(ini.readInteger("VIEW", "Elevation", 270));
    v.hOffset = kOffsetRange.clamp(ini.readInteger("VIEW", "HOffset", 0));
    v.vOffset = kOffsetRange.clamp(ini.readInteger("VIEW", "VOffset", 0));
    v.perspective = kPerspectiveRange.clamp(ini.readInteger("VIEW", "Perspective", 0));
    return v;
}

void writeViewSettings(const std::string& iniPath, const ViewSettings& v)
{
    IniFile ini(iniPath);
    // Values are written as they are held, without clamping; the next read clamps them.
    ini.writeInteger("VIEW", "Legend", v.legend);
    ini.writeInteger("VIEW", "Multibar", static_cast<int>(v.multibar));
    ini.writeBool("VIEW", "3D", v.view3D);
    ini.writeBool("VIEW", "Ortho", v.orthogonal);
    ini.writeInteger("VIEW", "Zoom", v.zoom);
    ini.writeInteger("VIEW", "Depth", v.depth);
    ini.writeInteger("VIEW", "Rotation", v.rotation);
    ini.writeInteger("VIEW", "Elevation", v.elevation);
    ini.writeInteger("VIEW", "HOffset", v.hOffset);
    ini.writeInteger("VIEW", "VOffset", v.vOffset);
    ini.writeInteger("VIEW", "Perspective", v.perspective);
}

}  // namespace klv::chart
