/*
 * Chooses how a text-collection site's calls are read, according to the site's exchange type. CSV
 * layouts go through SeparatorRoad and fixed-width types through readTeleWrk. Two types are handed
 * to feed libraries, which are given the work table, and the calls are priced afterwards. Apart
 * from the three named types, a run needs a tele.wrk in the collection folder. For TELESIS, the
 * raw file is first prepared into a new tele.wrk, and once that file has gone the preparation is
 * forgotten so that the next tele.wrk is taken as raw.
 */
#include "calc/import/collectionfile.h"
#include "calc/import/defr6reader.h"
#include "calc/import/feeds.h"
#include "calc/import/fixedreader.h"
#include "calc/import/importfiles.h"
#include "calc/import/importrun.h"
#include "calc/import/positionalreader.h"
#include "calc/import/roads.h"
#include "calc/import/telesis.h"
#include "common/textlines.h"
#include "platform/fs/fileopener.h"

#include <sys/stat.h>

#include <stdexcept>

namespace klv::calc {

namespace {

// These are the three types that TextRoad exempts from the tele.wrk check.
constexpr const char* kSmdrType = "AVAYA IP (smdr)";
constexpr const char* kOxoType = "AlcaOxoXML";
constexpr const char* kPgsqlType = "ASTERIX-PGSQL";

bool startsWith(const std::string& text, std::string_view prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

void readTeleWrk(ImportRun& run, RawTextReader reader, const FolderHandle* errorFolder, const FolderHandle* bakFolder,
                 bool names, bool ownFile = false)
{
    // Without a found layout nothing is read, and the context reports a wrong type instead.
    if (!run.layout().found) {
        run.ctx().reportWrongType();
        return;
    }
    ReadCollectionFile(run, CollectionFileRoad{std::move(reader), errorFolder, bakFolder, names, ownFile});
}

// What is at tele.wrk: nothing (a run with nothing to import), a file, or something else, which
// is refused by its name.
bool hasTeleWrk(const ImportRun& run)
{
    const FolderHandle& collection = run.collectionFolder();
    // A collection folder that could not be opened refuses the input when it has an error to
    // report; otherwise it counts as having no tele.wrk.
    if (!collection.isOpen()) {
        if (!run.collectionError().empty())
            throw RefusedInput(run.settings().collectionFolder, run.collectionError());
        return false;
    }
    struct stat st {};
    if (!collection.look(nameIn(collection, "tele.wrk"), st))
        return false;
    // Anything but a regular file, such as a folder named tele.wrk, is refused with a reason built
    // from its mode.
    if (!S_ISREG(st.st_mode))
        throw RefusedInput(collection.pathOf(nameIn(collection, "tele.wrk")), notRegularFileText(st.st_mode));
    return true;
}

void runFeed(ImportRun& run, const char* library, const char* entry)
{
    const CalcSettings& s = run.settings();
    // The rows appended so far are committed before the feed library is given the work table.
    run.work().commit();
    if (RunFeed(s.programFolder, library, entry, s.site.sysId, run.workTable())) {
        // The feed's calls are not counted: the import reports 0 calls on this road.
        run.ctx().resetCounts();
        run.price(std::string(library) + " " + entry);
    }
}

}  // namespace

void TextRoad(ImportRun& run)
{
    const std::string& type = run.type();
    const std::string& collection = run.settings().collectionFolder;
    const FolderHandle* collectionFolder = &run.collectionFolder();
    const FolderHandle* site = &run.siteFolder();
    // hasTeleWrk can also throw RefusedInput, which leaves this road through the caller's handler.
    if (type != kSmdrType && type != kOxoType && type != kPgsqlType && !hasTeleWrk(run)) {
        run.eventLog("File does not exists: " + collection + "tele.wrk");
        return;
    }
    if (type != kOxoType && type != kPgsqlType)
        run.requireLocatedFields(true);
    run.progress().setCaption(collection + "tele.wrk");

    if (type == kSmdrType && run.layout().csv)
        SeparatorRoad(run, true);
    else if (startsWith(type, "A4400") || startsWith(type, "MC6500-2"))
        readTeleWrk(run, ImportPositionalText, collectionFolder, collectionFolder, true);
    else if (type == kOxoType)
        runFeed(run, "oxofeed", "PumpXML");
    else if (type == kPgsqlType)
        runFeed(run, "pbxfeed", "PumpData");
    else if (startsWith(type, "DEFR6"))
        readTeleWrk(run, ImportDefr6Text, site, site, false);
    else if (startsWith(type, "TELESIS")) {
        // Long lines are noted as they are met and reported once the preparation has ended.
        const bool prepared =
            PrepareTelesis(*collectionFolder, [&run](uint64_t lineNumber) { run.ctx().noteLongLine(lineNumber); });
        run.ctx().tellLongLines();
        if (prepared) {
            // This is the only call that passes ownFile as true: it reads the file the preparation
            // wrote, and it keeps errors in the collection folder and backups in the site folder.
            readTeleWrk(run, ImportFixedColumns, collectionFolder, site, true, true);
            // Once the prepared file has gone to tele.bak, the next tele.wrk is a raw one.
            if (!collectionFolder->hasFile(nameIn(*collectionFolder, "tele.wrk")))
                ForgetTelesisPreparation(*collectionFolder);
        }
    } else if (run.layout().csv)
        SeparatorRoad(run, false);
    else
        readTeleWrk(run, ImportFixedColumns, collectionFolder, site, true);
}

}  // namespace klv::calc
