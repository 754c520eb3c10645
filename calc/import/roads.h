#pragma once
// The roads by which an import gets its raw calls; each reads, prices and files them.

namespace klv::calc {

class ImportRun;

// Collection kind text: tele.wrk of the collection folder, read by the reader of the exchange
// type (or the SMDR backup files, or a feed library).
void TextRoad(ImportRun& run);

// The separator reader over the SMDR backup files newer than [AVAYA] LastFile (smdr true), or
// over tele.wrk of the collection folder; one pricing after the last file.
void SeparatorRoad(ImportRun& run, bool smdr);

// Collection kind "1": the buffer read-out files of the collection folder's QX subfolder, each
// read, priced and erased on its own.
void BufferRoad(ImportRun& run);

}  // namespace klv::calc
