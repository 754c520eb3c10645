#pragma once
// Converts a spreadsheet to CSV with LibreOffice run headless, for tests that check a workbook
// as a spreadsheet program reads it. Each call runs its own LibreOffice with a private profile
// under a deadline, so parallel tests do not meet.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace klv::testing {

inline std::string libreOfficeProgram()
{
    for (const char* p : {"/usr/bin/soffice", "/usr/bin/libreoffice", "/usr/lib/libreoffice/program/soffice"})
        if (std::filesystem::exists(p))
            return p;
    return {};
}

// The CSV text (UTF-8, comma separated, text in double quotes) of every sheet of path, in sheet
// order; empty when LibreOffice is missing or the conversion failed (why goes to *why).
inline std::vector<std::string> libreOfficeCsv(const std::string& path, const std::string& workFolder,
                                               std::string* why = nullptr)
{
    const std::string soffice = libreOfficeProgram();
    std::vector<std::string> sheets;
    if (soffice.empty()) {
        if (why)
            *why = "LibreOffice is not installed";
        return sheets;
    }
    namespace fs = std::filesystem;
    const fs::path out = fs::path(workFolder) / "lo-out";
    fs::create_directories(out);
    // 44 comma, 34 quote, 76 UTF-8, first line 1, text cells quoted, cells as shown; the last
    // field -1 writes every sheet.
    const std::string cmd = "timeout 180 '" + soffice + "' --headless --norestore -env:UserInstallation=file://"
        + workFolder + "/lo-profile --convert-to "
        + "'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,true,true,true,false,false,-1'" + " --outdir '" + out.string()
        + "' '" + path + "' >'" + workFolder + "/lo.log' 2>&1";
    const int rc = std::system(cmd.c_str());
    const std::string stem = fs::path(path).stem().string();
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(out))
        if (e.path().filename().string().rfind(stem, 0) == 0)
            files.push_back(e.path());
    if (files.empty()) {
        if (why) {
            std::ifstream log(workFolder + "/lo.log");
            std::stringstream text;
            text << log.rdbuf();
            *why = "LibreOffice wrote no file (exit " + std::to_string(rc) + "): " + text.str();
        }
        return sheets;
    }
    // One sheet gives "name.csv"; several give "name-Sheet.csv" each, ordered here by the
    // time LibreOffice wrote them, which is sheet order.
    std::sort(files.begin(), files.end(),
              [](const fs::path& a, const fs::path& b) { return fs::last_write_time(a) < fs::last_write_time(b); });
    for (const fs::path& f : files) {
        std::ifstream in(f, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        sheets.push_back(text.str());
    }
    return sheets;
}

// The CSV text (as libreOfficeCsv) of the first sheet of each of paths, in their order, from one
// LibreOffice run for all of them (a start of LibreOffice takes long where the machine is busy);
// an empty text for a file that was not converted (why goes to *why). infilter, when given,
// names the import filter and its options ("dBase:33" reads dBase texts as Windows-1250).
inline std::vector<std::string> libreOfficeCsvAll(const std::vector<std::string>& paths, const std::string& workFolder,
                                                  const std::string& infilter = {}, std::string* why = nullptr)
{
    namespace fs = std::filesystem;
    std::vector<std::string> sheets(paths.size());
    const std::string soffice = libreOfficeProgram();
    if (soffice.empty()) {
        if (why)
            *why = "LibreOffice is not installed";
        return sheets;
    }
    const fs::path out = fs::path(workFolder) / "lo-all";
    fs::create_directories(out);
    std::string cmd = "timeout 900 '" + soffice + "' --headless --norestore -env:UserInstallation=file://" + workFolder
        + "/lo-profile" + (infilter.empty() ? std::string() : " '--infilter=" + infilter + "'")
        + " --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,true,true,true,false,false,-1' --outdir '"
        + out.string() + "'";
    for (const std::string& p : paths)
        cmd += " '" + p + "'";
    cmd += " >'" + workFolder + "/lo-all.log' 2>&1";
    const int rc = std::system(cmd.c_str());
    for (size_t i = 0; i < paths.size(); ++i) {
        const std::string stem = fs::path(paths[i]).stem().string();
        for (const std::string& name : {stem + ".csv", stem + "-Sheet1.csv"})
            if (fs::exists(out / name)) {
                std::ifstream in(out / name, std::ios::binary);
                std::stringstream text;
                text << in.rdbuf();
                sheets[i] = text.str();
            }
        if (sheets[i].empty() && why) {
            std::ifstream log(workFolder + "/lo-all.log");
            std::stringstream text;
            text << log.rdbuf();
            *why = "LibreOffice did not convert " + paths[i] + " (exit " + std::to_string(rc) + "): " + text.str();
        }
    }
    return sheets;
}

}  // namespace klv::testing
