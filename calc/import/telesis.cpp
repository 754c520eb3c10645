#include "calc/import/telesis.h"

#include "calc/import/importfiles.h"
#include "calc/import/rawlines.h"
#include "calc/import/rawreading.h"
#include "platform/fs/filecontent.h"
#include "platform/ini/inifile.h"
#include "platform/text/codepage.h"

#include <algorithm>
#include <stdexcept>

namespace klv::calc {

using namespace telesis;

namespace {

constexpr const char* kRaw = "telesis.wrk";
constexpr const char* kWaiting = "telesis.wtg";
constexpr const char* kPrepared = "tele.wrk";
// Names the tele.wrk that the preparation wrote (its size and digest), so that a failed
// pricing's tele.wrk is read again as it is, not prepared a second time.
constexpr const char* kMarker = "telesis.rdy";

std::string digest(const std::string& bytes)
{
    uint64_t h = 1469598103934665603ULL;
    for (unsigned char c : bytes)
        h = (h ^ c) * 1099511628211ULL;
    return std::to_string(bytes.size()) + " " + std::to_string(h);
}

// CR LF, LF and CR alone each end a line, as in every raw call file.
std::vector<Line> readLines(const std::string& bytes)
{
    std::vector<Line> lines;
    LineReader reader(bytes, kTextLines);
    std::string line;
    while (reader.next(line))
        if (!line.empty())
            lines.push_back(fromUtf8(toUtf8Text(line)));
    return lines;
}

std::string joinLines(const std::vector<Line>& lines)
{
    std::string out;
    for (const Line& l : lines)
        out += toUtf8(l) + "\r\n";
    return out;
}

void writeInside(const FolderHandle& folder, const std::string& name, const std::string& bytes)
{
    writeOwnFile(folder, nameIn(folder, name), bytes);
}

bool allBlank(const Line& text)
{
    return std::all_of(text.begin(), text.end(), [](char32_t c) { return c == U' '; });
}

}  // namespace

TelesisSettings ReadTelesisSettings(const std::string& folder)
{
    TelesisSettings s;
    const IniFile ini(fileIn(folder, "kalvora.ini"));
    s.pinStart = fromUtf8(toUtf8Text(ini.readString("TELESIS", "PIN_START", "7")));
    s.trkStart = fromUtf8(toUtf8Text(ini.readString("TELESIS", "TRK_START", "3")));
    // Columns are counted back from 28 and 37: a longer extension has no room.
    s.extLen = std::clamp(ini.readInteger("TELESIS", "EXT_LEN", 3), 0, 25);
    return s;
}

TelesisPreparation::TelesisPreparation(const TelesisSettings& settings, std::vector<Line> waiting)
    : s_(settings), n_(settings.extLen), waiting_(static_cast<int>(settings.pinStart.size()) + settings.extLen)
{
    for (const Line& w : waiting)
        waiting_.push(w);
}

void TelesisPreparation::findPartner(Line& line)
{
    const std::optional<Line> partner = waiting_.takeLastByPinKey(s_.pinStart + endingAt(line, 28, n_));
    if (!partner)
        return;
    eraseAt(line, 29 - n_, n_);
    insertAt(line, 26, endingAt(*partner, 28, n_));
    replaceAt(line, 100, 7, copyAt(*partner, 73 + static_cast<int>(s_.pinStart.size()), 7));
}

bool TelesisPreparation::joinParts(Line& line, bool lastIsLine, std::vector<Line>& out)
{
    // The line itself waits at the end of the list when it was put there a moment ago.
    if (lastIsLine)
        waiting_.popLastIf(line);
    const int64_t day = TelesisDayNumber(line);
    const std::optional<Line> first = waiting_.takeLastByCallKey(copyAt(line, 96, 4), day);
    if (!first)
        return false;
    std::optional<Line> other = waiting_.takeLastByCallKey(copyAt(*first, 62, 4), day);
    if (!other)
        return false;
    SetTelesisTime(*other, TelesisTimeSeconds(*other) - TelesisTimeSeconds(line));
    findPartner(*other);
    out.push_back(*other);

    replaceEndingAt(line, 21, n_, endingAt(line, 28, n_));
    replaceEndingAt(line, 28, n_, endingAt(line, 37, n_));
    replaceAt(line, 34, 4, copyAt(*other, 34, 4));
    replaceAt(line, 73, 16, copyAt(*other, 73, 16));
    return true;
}

bool TelesisPreparation::process(Line line, std::vector<Line>& out)
{
    if (line.size() <= 108 || line[0] != U'A')
        return false;
    const std::optional<Date> date = TelesisDate(line);
    if (!date)
        return false;  // no call without a date: kept in hibas_ts.txt, the next lines go on
    lastDate_ = *date;
    replaceAt(line, 72, 1, U"O");

    const Line kind6 = copyAt(line, 12, 6);
    const bool waits = !allBlank(copyAt(line, 96, 4)) && kind6 != U"PlSHot" && kind6 != U"UCdivU";
    if (waits)
        waiting_.push(line);

    if (copyAt(line, 91, 1) == U"*") {
        findPartner(line);
        if (!waits)
            out.push_back(line);
        return true;
    }
    if (endingAt(line, 37, n_) == copyAt(line, 73, n_) && copyAt(line, 12, 4) == U"    ") {
        if (joinParts(line, waits, out))
            out.push_back(line);
        return true;
    }
    if (startsAt(line, 73, s_.pinStart)) {
        waiting_.push(line);
        return true;
    }
    if (copyAt(line, 12, 5) == U"UCdiv" && startsAt(line, 34, s_.trkStart)) {
        replaceAt(line, 73, 4, U"0");
        insertAt(line, 93, U"   ");
        out.push_back(line);
        return true;
    }
    if (kind6 != U"PlSHot")
        return true;  // a line of no use to the calls
    replaceAt(line, 72, 1, U"I");
    const Line extension = endingAt(line, 28, n_);
    replaceAt(line, 25, 4, copyAt(line, 34, 4));
    replaceEndingAt(line, 37, n_, extension);
    out.push_back(line);
    return true;
}

std::vector<Line> TelesisPreparation::waitingToKeep() const
{
    std::vector<Line> keep;
    for (const Line& w : waiting_.lines()) {
        const std::optional<Date> d = TelesisDate(w);
        if (!d)
            continue;
        if (lastDate_ && d->dayNumber() < lastDate_->dayNumber() - 1)
            continue;
        keep.push_back(w);
    }
    return keep;
}

bool PrepareTelesis(const FolderHandle& folder, const std::function<void(uint64_t lineNumber)>& longLine)
{
    const std::string tele = nameIn(folder, kPrepared);
    const FileRead marker = readInputFile(folder, nameIn(folder, kMarker));
    if (marker.exists && marker.result) {
        const FileRead current = readInputFile(folder, tele);
        if (current.exists && current.result && digest(current.bytes) == marker.bytes)
            return true;  // prepared already; its pricing failed last time
    }

    // The raw file of the last import makes way for this one; without a new one it stays.
    if (!folder.hasFile(tele))
        return true;
    // Opened before the raw file is moved: an error file that cannot be one (a pipe, a link)
    // ends the import with tele.wrk still in its place for the next one.
    ErrorFile rejected(folder, "hibas_ts.txt");
    if (const auto old = folder.find(kRaw); old && folder.hasFile(*old))
        if (const FsResult r = folder.remove(*old); !r)
            throw std::runtime_error(r.error);
    if (!folder.rename(tele, folder, kRaw, false))
        return true;

    const TelesisSettings settings = ReadTelesisSettings(folder.path());
    const FileRead waitingFile = readInputFile(folder, nameIn(folder, kWaiting));
    if (!waitingFile.result)
        throw std::runtime_error(waitingFile.result.error);
    TelesisPreparation prep(settings, readLines(waitingFile.bytes));

    RawReading rawFile(folder, kRaw);
    std::istream& in = rawFile.stream(rawFile.look().size);
    LineReader reader(in, kRecordLines);
    std::vector<Line> prepared;
    std::string line;
    try {
        while (reader.next(line)) {
            if (reader.lineCut()) {
                if (longLine)
                    longLine(reader.lineNumber());
                rejected.writeLine(line);
            } else if (!prep.process(fromUtf8(toUtf8Text(line)), prepared)) {
                rejected.writeLine(line);
            }
        }
    } catch (const ReadError& e) {
        throw std::runtime_error("Cannot read " + rawFile.path() + ": " + e.what());
    }
    rejected.close();

    writeInside(folder, kWaiting, joinLines(prep.waitingToKeep()));
    const std::string bytes = joinLines(prepared);
    writeInside(folder, kPrepared, bytes);
    writeInside(folder, kMarker, digest(bytes));
    return true;
}

void ForgetTelesisPreparation(const FolderHandle& folder)
{
    if (const auto marker = folder.find(kMarker); marker && folder.hasFile(*marker))
        if (const FsResult r = folder.remove(*marker); !r)
            throw std::runtime_error(r.error);
}

}  // namespace klv::calc
