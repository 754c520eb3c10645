#pragma once
// The TELESIS preparation (PrepareTelesis): a TELESIS exchange writes one call as several raw
// lines, some of them long after the others. The preparation joins the parts, gives calls the
// PIN of their PIN lines and keeps lines that wait for their partners in telesis.wtg, then
// writes the prepared lines to tele.wrk for the fixed-position reader.

#include "calc/import/importfiles.h"
#include "calc/import/telesislines.h"
#include "calc/import/telesiswaiting.h"
#include "platform/fs/folderhandle.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace klv::calc {

struct TelesisSettings {
    telesis::Line pinStart = U"7";  // [TELESIS] PIN_START
    telesis::Line trkStart = U"3";  // [TELESIS] TRK_START
    int extLen = 3;                 // [TELESIS] EXT_LEN: characters of an extension
};

// [TELESIS] of the collection folder's kalvora.ini.
TelesisSettings ReadTelesisSettings(const std::string& collectionFolder);

class TelesisPreparation {
public:
    TelesisPreparation(const TelesisSettings& settings, std::vector<telesis::Line> waiting);

    // One raw line: the lines it completes are appended to `out` (none while it waits). False
    // when it is no TELESIS call line (it belongs in hibas_ts.txt).
    bool process(telesis::Line line, std::vector<telesis::Line>& out);
    // The waiting list to keep: lines more than one day older than the last line processed are
    // dropped, and so are lines without a date.
    std::vector<telesis::Line> waitingToKeep() const;
    std::vector<telesis::Line> waiting() const { return waiting_.lines(); }

private:
    void findPartner(telesis::Line& line);
    bool joinParts(telesis::Line& line, bool lastIsLine, std::vector<telesis::Line>& out);

    TelesisSettings s_;
    int n_;
    TelesisWaitingList waiting_;
    std::optional<Date> lastDate_;
};

// Prepares the collection folder's tele.wrk in place: the raw file becomes telesis.wrk, the
// prepared lines the new tele.wrk. A tele.wrk that this preparation wrote and that is still
// there (its pricing failed) is not prepared again. Rejected lines go to hibas_ts.txt, and so
// does a line longer than the line reader keeps, which longLine is told of by its number. I/O
// errors are thrown. Returns true (the fixed-position reader then reads tele.wrk).
bool PrepareTelesis(const FolderHandle& collectionFolder,
                    const std::function<void(uint64_t lineNumber)>& longLine = {});

// After the prepared tele.wrk was priced and moved away.
void ForgetTelesisPreparation(const FolderHandle& collectionFolder);

}  // namespace klv::calc
