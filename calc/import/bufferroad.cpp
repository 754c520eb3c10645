#include "calc/calcwords.h"
#include "calc/import/bufferrecords.h"
#include "calc/import/importfiles.h"
#include "calc/import/importrun.h"
#include "calc/import/roads.h"
#include "common/textreplace.h"
#include "platform/fs/filecontent.h"

#include <stdexcept>

namespace klv::calc {

namespace {

void erase(const FolderHandle& folder, const std::string& name)
{
    // A file that cannot be removed throws, so the whole loop stops rather than going on to the
    // next file.
    if (const FsResult r = folder.remove(name); !r)
        throw std::runtime_error(r.error);
}

// A read-out file that cannot be imported whole is moved out of the way (it no longer matches
// the read-out names), so it neither stops the other files nor comes back at every import.
void setAside(ImportRun& run, const FolderHandle& folder, const std::string& name, const std::string& why)
{
    const std::string path = folder.pathOf(name);
    // When the rename fails, only the reason and the error are logged; the file keeps its read-out
    // name and is met again at the next import.
    if (const FsResult r = folder.rename(name, folder, name + ".bad", false); !r) {
        run.calcLog("(TextImp) " + path + ": " + why + "; " + r.error);
        return;
    }
    run.calcLog("(TextImp) "
                + FillArgs(calcWords().text("@cSetAsideAs", run.settings().language), {path, why, path + ".bad"}));
}

}  // namespace

void BufferRoad(ImportRun& run)
{
    const CalcSettings& s = run.settings();
    const FolderHandle& collection = run.collectionFolder();
    const FolderHandle folder = collection.sub(nameIn(collection, "QX"));
    run.requireLocatedFields(false);
    const BufferFormat format = BufferFormatFor(run.type());
    const size_t recordSize = RecordSize(format);

    for (const std::string& name : folder.listFiles("QX??????.D??")) {
        const std::string path = folder.pathOf(name);
        run.work().empty();
        run.progress().setCaption(path);
        const FileRead file = readInputFile(folder, name);
        if (!file.exists || !file.result)
            continue;  // not readable now: read again at the next import
        if (file.bytes.empty()) {
            erase(folder, name);
            continue;
        }
        // The file must hold at least one whole record, and its first byte must be the format's
        // header marker.
        if (file.bytes.size() < recordSize || !IsHeaderMarker(format, static_cast<unsigned char>(file.bytes[0]))) {
            setAside(run, folder, name, calcWords().text("@cNoBufferHeader", s.language));
            continue;
        }
        const RawFileId id = identifyRawBytes(path, file.bytes);
        // The identity comes from the file's bytes, so a copy of a file already filed is removed
        // without importing it twice.
        if (run.alreadyFiled(id)) {
            erase(folder, name);
            continue;
        }
        const size_t records = file.bytes.size() / recordSize;
        // The position runs over record indexes: 250 bytes of 100-byte records give records = 2
        // and the range 0..1.
        run.progress().setImportPosition(0, static_cast<int64_t>(records > 1 ? records - 1 : 0));
        run.eventLog("Feld:" + s.site.sysName + ":" + path);
        ImportBufferRecords(run.ctx(), format, file.bytes);
        if (format == BufferFormat::A4400)
            run.updateNames();
        if (!run.price(path, {id}))
            continue;  // the file stays for the next import
        // With 250 bytes and 100-byte records, rest = 50: the two whole records are filed, and the
        // file is set aside with "50" in its reason instead of being erased.
        if (const size_t rest = file.bytes.size() % recordSize; rest != 0)
            setAside(run, folder, name,
                     FillArgs(calcWords().text("@cBytesAfterRecord", s.language), {std::to_string(rest)}));
        else
            erase(folder, name);
    }
}

}  // namespace klv::calc
