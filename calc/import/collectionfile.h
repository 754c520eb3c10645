#pragma once
// tele.wrk of a collection folder, taken over in place and read forward (rawreading.h). Each
// import reads the complete lines that reached it since the last, files their calls and records
// how far it read in the same commit. The file stays where it is until its writer has let go of
// it: a collector starts a new tele.dat once it has, and one that still holds the file (or the
// name) keeps writing into it, which the next import reads on. Once let go (the last import found
// it as it is now, and no process of this machine holds it open for writing) and read to its end,
// tele.wrk becomes tele.bak by a rename, never by a copy that a writer could outrun. The backup it
// replaces is read on first (a writer that held the file when it was moved writes into it), and
// is not replaced while it may still be written: tele.wrk then waits for it.
//
// A last line without its line end may still be being written: it is left for a later import,
// and read as a record (a cut one goes to the error file by its line) once it stayed unchanged
// for the quiet time (a later import found it as this one left it), or once its writer let go.

#include "platform/fs/folderhandle.h"

#include <chrono>
#include <functional>
#include <istream>
#include <string>

namespace klv::calc {

class ImportRun;
class LineSink;
class ReaderContext;

// How long a raw file must stay unchanged to count as left by its writer.
inline constexpr std::chrono::milliseconds kCollectorQuietTime{2000};

// A reader of raw text: reads `size` bytes of `in` into ctx, rejected lines into errors.
using RawTextReader = std::function<void(ReaderContext& ctx, std::istream& in, uint64_t size, LineSink& errors)>;

struct CollectionFileRoad {
    RawTextReader reader;
    const FolderHandle* errorFolder = nullptr;  // where hibas.txt lies; none: the reader rejects no lines
    const FolderHandle* bakFolder = nullptr;    // where tele.bak goes; none: the site folder
    bool names = true;                          // the reader collects names for the master tables
    // The file is the import's own (the TELESIS preparation wrote it): nobody else writes it.
    bool ownFile = false;
};

// Reads the collection folder's tele.wrk on from where the last import stopped, prices and
// files what it read, and keeps the file as tele.bak once its writer let go of it. A tele.wrk that
// is no regular file of the folder (a link, a pipe) throws RefusedInput; other errors are thrown.
void ReadCollectionFile(ImportRun& run, const CollectionFileRoad& road);

}  // namespace klv::calc
