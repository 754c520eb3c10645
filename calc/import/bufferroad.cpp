#include "calc/import/bufferrecords.h"
#include "calc/import/importfiles.h"
#include "calc/import/importrun.h"
#include "calc/import/roads.h"
#include "platform/fs/filecontent.h"
#include "platform/fs/paths.h"

#include <stdexcept>

namespace klv::calc {

namespace {

void erase(const std::string& path)
{
    if (const FsResult r = paths::removeFile(path); !r)
        throw std::runtime_error(r.error);
}

// A read-out file that cannot be imported whole is moved out of the way (it no longer matches
// the read-out names), so it neither stops the other files nor comes back at every import.
void setAside(ImportRun& run, const std::string& path, const std::string& why)
{
    const std::string target = path + ".bad";
    if (const FsResult r = paths::renameFile(path, target); !r) {
        run.calcLog("(TextImp) " + path + ": " + why + "; " + r.error);
        return;
    }
    run.calcLog("(TextImp) " + path + ": " + why + "; kept as " + target);
}

}  // namespace

void BufferRoad(ImportRun& run)
{
    const CalcSettings& s = run.settings();
    const auto found = paths::findCaseInsensitive(s.collectionFolder, "QX");
    const std::string folder = paths::withTrailingSlash(found ? *found : s.collectionFolder + "QX");
    run.requireLocatedFields(false);
    const BufferFormat format = BufferFormatFor(run.type());
    const size_t recordSize = RecordSize(format);

    for (const std::string& name : paths::listFiles(folder, "QX??????.D??")) {
        const std::string path = folder + name;
        run.work().empty();
        run.progress().setCaption(path);
        const FileRead file = readInputFile(path, {folder});
        if (!file.exists || !file.result)
            continue;  // not readable now: read again at the next import
        if (file.bytes.empty()) {
            erase(path);
            continue;
        }
        if (file.bytes.size() < recordSize || !IsHeaderMarker(format, static_cast<unsigned char>(file.bytes[0]))) {
            setAside(run, path, "no read-out header");
            continue;
        }
        const RawFileId id = identifyRawBytes(path, file.bytes);
        if (run.alreadyFiled(id)) {
            erase(path);
            continue;
        }
        const size_t records = file.bytes.size() / recordSize;
        run.progress().setImportPosition(0, static_cast<int64_t>(records > 1 ? records - 1 : 0));
        run.eventLog("Feld:" + s.site.sysName + ":" + path);
        ImportBufferRecords(run.ctx(), format, file.bytes);
        if (format == BufferFormat::A4400)
            run.updateNames();
        if (!run.price(path, {id}))
            continue;  // the file stays for the next import
        if (const size_t rest = file.bytes.size() % recordSize; rest != 0)
            setAside(run, path, std::to_string(rest) + " bytes after the last whole record");
        else
            erase(path);
    }
}

}  // namespace klv::calc
