#pragma once
// One import of a site's raw calls (ImportByExchangeType): the settings, the open tables, the
// readers' shared state, the pricing of what was read and the calls filed so far. The roads of
// the import (text files, SMDR backups, buffer read-outs, feeds) work on it.

#include "calc/calcsettings.h"
#include "calc/calltables.h"
#include "calc/callticket.h"
#include "calc/import/collectionfile.h"
#include "calc/import/exchangelayout.h"
#include "calc/import/importedcalls.h"
#include "calc/import/pinstate.h"
#include "calc/import/rawreading.h"
#include "calc/import/readercontext.h"
#include "calc/import/worktable.h"
#include "calc/pricingrun.h"
#include "calc/rawfilerecord.h"
#include "calc/rawprogressrecord.h"
#include "platform/fs/folderhandle.h"
#include "platform/store/database.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace klv::calc {

// What a host (or a test) hands TextImp.
struct TextImpRequest {
    bool showForm = false;
    MonitorSink monitor;
    int sysId = 0;
    std::string programFolder;  // where Kalvora.ini and the feed libraries lie
    CallTableCreator createCallTable = chkdbCallTableCreator();
    TicketPrinter* ticketPrinter = nullptr;              // none: the default printer
    std::chrono::milliseconds lockWait = kSiteLockWait;  // for another importer of the site
    // How long a raw file must stay unchanged before its last line without a line end counts as
    // whole, or before the file counts as let go by a collector that writes a new tele.dat; the
    // import waits up to this long for it (collectionfile.h).
    std::chrono::milliseconds quietTime = kCollectorQuietTime;
    // How much of the calls read waits in memory before they go on into the work table.
    size_t callMemory = ImportedCalls::kDefaultMemoryLimit;
};

class ImportRun {
public:
    ImportRun(const CalcSettings& settings, CalcProgress& progress, const TextImpRequest& request,
              const std::string& workTable);

    const CalcSettings& settings() const { return settings_; }
    const ExchangeLayout& layout() const { return layout_; }
    const std::string& type() const { return settings_.site.tipus; }
    const std::string& workTable() const { return workTable_; }
    ReaderContext& ctx() { return ctx_; }
    // The calls read so far; past a limit of memory they wait in the work table.
    ImportedCalls& work() { return calls_; }
    CalcProgress& progress() { return progress_; }
    const TextImpRequest& request() const { return request_; }

    // Throws when the layout cannot locate fields that the readers of this import use (every
    // position for the text readers, only CALLDEL for the buffer read-outs): reading by it would
    // file calls without them. Nothing is read; klvcalc.log tells which fields.
    void requireLocatedFields(bool textReaders) const;
    // Writes the names the reader collected into the master tables and starts a new list.
    void updateNames();
    // Prices the work table. On success the calls the readers counted since their last start
    // count as filed, and so do the raw files `files` and how far the files read forward were
    // read (`read`), in the same commit; otherwise klvcalc.log says why nothing was filed from
    // `source`. readAgain: the calls may repeat calls filed before (read from a file's start, or
    // after what such a reading read), and those are passed over; klvcalc.log says how many, and
    // why (this text).
    bool price(const std::string& source, const std::vector<RawFileId>& files = {},
               const std::vector<RawProgress>& read = {}, const std::string* readAgain = nullptr);
    // How many calls the last pricing passed over as filed before.
    int64_t passedOver() const { return passedOver_; }
    // True when the calls of this raw file were filed already (the import that filed them ended
    // before the file was moved aside); noted in klvcalc.log.
    bool alreadyFiled(const RawFileId& file) const;
    // The site's folders, opened once as the import began: every file of the import is opened
    // through them (folderhandle.h). The collection folder is not open when there is none.
    const FolderHandle& siteFolder() const { return siteHandle_; }
    const FolderHandle& collectionFolder() const { return collectionHandle_; }
    // Why the collection folder could not be opened; empty when it is open or there is none.
    const std::string& collectionError() const { return collectionError_; }

    // How far the raw files read forward were read.
    const RawProgressRecord& progressRecord() const { return progressRecord_; }
    // Writes progress outside a filing; the file's row id.
    int64_t noteProgress(const RawProgress& progress) const;
    // Before a raw file is read on from `at` into the error file `name` of errorFolder: the
    // rejected lines of readings into it that were cut short (of this file or another) are taken
    // back, so that they are not written twice and no lines filed since go with them; the error
    // file's length is noted for this reading. The file's row id.
    int64_t beginReading(const RawProgress& at, const FolderHandle& errorFolder, const std::string& name) const;
    // Moves the collection folder's tele.wrk (`wrkName`), read to its end and let go by its
    // writer, to tele.bak of `bakFolder`, by a rename (a copy on another file system; the old
    // tele.bak goes only once the new one is whole). When that fails it says so and keeps the
    // file as tele.bak of the collection folder instead, once `mayGo` says the backup there may
    // be replaced, so that the next hand-over finds the name free; when that fails too, the
    // next import tries again.
    void keepAsBackup(const std::string& wrkName, const FolderHandle& bakFolder,
                      const std::function<bool(const FolderHandle&)>& mayGo);

    int64_t filedOutgoing() const { return filedOut_; }
    int64_t filedIncoming() const { return filedIn_; }
    bool pricingFailed() const { return pricingFailed_; }

    // A row of the event log (log.db) and a line of klvcalc.log.
    void eventLog(const std::string& text) const;
    void calcLog(const std::string& text) const;

    PinStateList pins;

private:
    const CalcSettings& settings_;
    CalcProgress& progress_;
    const TextImpRequest& request_;
    std::string workTable_;
    ExchangeLayout layout_;
    Database siteDb_;
    WorkTableWriter table_;
    ImportedCalls calls_;
    ReaderContext ctx_;
    FolderHandle siteHandle_, collectionHandle_;
    std::string collectionError_;
    RawFileRecord record_;
    RawProgressRecord progressRecord_;
    int64_t filedOut_ = 0, filedIn_ = 0;
    int64_t passedOver_ = 0;
    bool pricingFailed_ = false;
};

}  // namespace klv::calc
