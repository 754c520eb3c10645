#include "calc/calchelpers.h"
#include "calc/import/importfiles.h"
#include "calc/import/importrun.h"
#include "calc/import/rawsnapshot.h"
#include "calc/import/roads.h"
#include "calc/import/separatedreader.h"
#include "common/pathtext.h"
#include "common/textlines.h"
#include "platform/fs/paths.h"
#include "platform/ini/inifile.h"
#include "platform/notify/notifier.h"

#include <algorithm>
#include <stdexcept>

namespace klv::calc {

namespace {

struct SmdrSettings {
    std::string path, fileMask, lastFile;
};

std::string iniPath(const CalcSettings& s) { return fileIn(s.programFolder, "Kalvora.ini"); }

SmdrSettings readSmdrSettings(const CalcSettings& s)
{
    const IniFile ini(iniPath(s));
    return SmdrSettings{ini.readString("AVAYA", "Path", "c:\\dokumentumok\\avaya"),
                        ini.readString("AVAYA", "FileMask", "SMDR(Backup\?\?\?\?-\?\?-\?\?).csv"),
                        ini.readString("AVAYA", "LastFile", "SMDR(Backup2002-01-01).csv")};
}

void readFile(ImportRun& run, RawSnapshot& file)
{
    std::istream& in = file.stream();
    try {
        ImportSeparatedFile(run.ctx(), in, file.size());
    } catch (const ReadError& e) {
        throw std::runtime_error("Cannot read " + file.path() + ": " + e.what());
    }
    if (in.bad())
        throw std::runtime_error("Cannot read " + file.path());
    run.updateNames();
}

}  // namespace

void SeparatorRoad(ImportRun& run, bool smdr)
{
    const CalcSettings& s = run.settings();
    const SmdrSettings smdrSettings = readSmdrSettings(s);
    const std::string folder = smdr ? AddSlash(paths::toSlashes(smdrSettings.path)) : s.collectionFolder;
    std::vector<std::string> names;
    if (smdr) {
        names = paths::listFiles(folder, smdrSettings.fileMask);
        // Ordinal order, the order LastFile is compared in.
        std::sort(names.begin(), names.end());
    } else {
        names.push_back("tele.wrk");
    }

    run.ctx().resetCounts();
    std::string lastFile = smdrSettings.lastFile;
    std::vector<RawFileId> read;
    uint64_t wrkRead = 0;  // the bytes of tele.wrk read, or filed already
    for (const std::string& name : names) {
        if (smdr && !(name > smdrSettings.lastFile))
            continue;
        const std::string path = smdr ? paths::joinPath(folder, name) : fileIn(folder, name);
        // tele.wrk as it stood when its reading began (rawsnapshot.h).
        RawSnapshot file(path, smdr ? std::nullopt : run.lastFiled(path));
        lastFile = name;
        if (const std::optional<uint64_t> filed = run.alreadyFiled(file)) {
            wrkRead = *filed;
            continue;
        }
        run.progress().setCaption(folder + name);
        run.ctx().keepAlive();
        readFile(run, file);
        wrkRead = file.size();
        read.push_back(file.id());
    }
    if (!smdr && read.empty()) {
        // tele.wrk was filed by an import that ended before it moved the file aside.
        run.keepAsBackup(s.siteFolder, wrkRead);
        return;
    }

    if (!run.price(smdr ? folder + smdrSettings.fileMask : folder + "tele.wrk", read))
        return;  // the files are read again at the next import
    if (smdr) {
        // The backup files read count as done only now that their calls are filed.
        try {
            IniFile ini(iniPath(s));
            ini.writeString("AVAYA", "Path", smdrSettings.path);
            ini.writeString("AVAYA", "FileMask", smdrSettings.fileMask);
            ini.writeString("AVAYA", "LastFile", lastFile);
        } catch (const std::exception& e) {
            // The calls are filed; the next import would read these files again.
            run.calcLog(std::string("(TextImp) ") + e.what());
            showError(e.what());
        }
    } else {
        run.keepAsBackup(s.siteFolder, wrkRead);
    }
}

}  // namespace klv::calc
