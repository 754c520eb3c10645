#include "calc/calchelpers.h"
#include "calc/import/collectionfile.h"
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
    if (!smdr) {
        // tele.wrk, read forward in place as every reader's (collectionfile.h).
        run.ctx().resetCounts();
        const RawTextReader reader = [](ReaderContext& ctx, std::istream& in, uint64_t size, LineSink&) {
            ImportSeparatedFile(ctx, in, size);
        };
        ReadCollectionFile(run, CollectionFileRoad{reader, nullptr, &run.siteFolder(), true});
        return;
    }
    const SmdrSettings smdrSettings = readSmdrSettings(s);
    const std::string folder = AddSlash(paths::toSlashes(smdrSettings.path));
    // The folder an administrator set, opened once; its files are read through it.
    const FolderHandle smdrFolder = FolderHandle::open(folder);
    std::vector<std::string> names = smdrFolder.listFiles(smdrSettings.fileMask);
    // Ordinal order, the order LastFile is compared in.
    std::sort(names.begin(), names.end());

    run.ctx().resetCounts();
    std::string lastFile = smdrSettings.lastFile;
    std::vector<RawFileId> read;
    for (const std::string& name : names) {
        if (!(name > smdrSettings.lastFile))
            continue;
        RawSnapshot file(smdrFolder, name);
        lastFile = name;
        if (run.alreadyFiled(file.id()))
            continue;
        run.progress().setCaption(folder + name);
        run.ctx().keepAlive();
        readFile(run, file);
        read.push_back(file.id());
    }

    if (!run.price(folder + smdrSettings.fileMask, read))
        return;  // the files are read again at the next import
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
}

}  // namespace klv::calc
