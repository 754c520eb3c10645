/*
 * Writes a BIFF5 workbook in Windows-1250 inside a compound file. Each Sheet appends its cell
 * records to its own unnamed temporary stream as they come, keeping its row and column bounds and
 * byte count. save builds in memory the workbook-globals records and each sheet's head (BOF,
 * column widths, dimensions) and tail (window settings, EOF), then copies globals, heads,
 * temporary cells and tails into the container through an AtomicFile. Cell styles are numbered
 * from 0 with style 0 the default and are written as XF records after the 15 style XFs, so a
 * cell's XF index is its style plus 15. save runs once; afterwards the sheets take no more cells.
 */
#include "platform/xls/workbook.h"

#include "platform/fs/atomicfile.h"
#include "platform/fs/fileopener.h"
#include "platform/text/codepage.h"
#include "platform/xls/byteorder.h"
#include "platform/xls/compoundfile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace klv::xls {

namespace {

// Record identifiers of BIFF5.
enum : uint16_t {
    kBof = 0x0809,
    kEof = 0x000A,
    kCodePage = 0x0042,
    kWindow1 = 0x003D,
    kDateMode = 0x0022,
    kFont = 0x0031,
    kFormat = 0x041E,
    kXf = 0x00E0,
    kStyle = 0x0293,
    kBoundSheet = 0x0085,
    kColInfo = 0x007D,
    kDimensions = 0x0200,
    kWindow2 = 0x023E,
    kBlank = 0x0201,
    kNumber = 0x0203,
    kLabel = 0x0204,
};

constexpr uint16_t kCodePage1250 = 1250;
constexpr uint8_t kEastEuropeCharset = 238;
constexpr int kStyleXfs = 15;  // XF 0..14 are style records; XF 15 is the default cell format
constexpr uint16_t kFirstCustomFormat = 164;
constexpr uint32_t kSystemColours = 0x40 | (0x41 << 7);  // pattern and background colours of the window
constexpr size_t kMaxLabelBytes = 255;
constexpr size_t kMaxSheetNameBytes = 31;

// A BIFF record is its id, the payload length and the payload, each number little-endian.
void putRecord(std::string& out, uint16_t id, std::string_view payload)
{
    putU16(out, id);
    putU16(out, static_cast<uint16_t>(payload.size()));
    out.append(payload);
}

std::string bof(uint16_t kind)
{
    std::string p;
    putU16(p, 0x0500);  // BIFF5
    putU16(p, kind);    // 0x0005 workbook globals, 0x0010 worksheet
    putU16(p, 2412);    // build and year of the first Excel that wrote BIFF5
    putU16(p, 1993);
    std::string r;
    putRecord(r, kBof, p);
    return r;
}

std::string xfRecord(uint16_t font, uint16_t format, uint16_t typeAndProtection, uint8_t alignment,
                     uint8_t usedAttributes, uint32_t borderAndBackground, uint32_t lineStyles)
{
    std::string p;
    putU16(p, font);
    putU16(p, format);
    putU16(p, typeAndProtection);
    putU8(p, alignment);
    putU8(p, usedAttributes);
    putU32(p, borderAndBackground);
    putU32(p, lineStyles);
    std::string r;
    putRecord(r, kXf, p);
    return r;
}

// Font index 4 does not exist in BIFF: the fifth font record has index 5.
uint16_t fontIndex(int font) { return static_cast<uint16_t>(font < 4 ? font : font + 1); }

// Byte-wise std::tolower: in the default C locale only ASCII letters are folded.
std::string folded(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

// ---- Sheet ----

Sheet::Sheet(Workbook& book, std::string name) : book_(book), name_(std::move(name)), cells_(openUnnamedStream())
{
    // The message gives errno as left by the failed opening of the temporary stream.
    if (!cells_)
        throw XlsError("Cannot write " + book_.path() + ": no temporary file (" + std::strerror(errno) + ")");
}

Sheet::~Sheet()
{
    if (cells_)
        std::fclose(cells_);
}

void Sheet::setColumnWidth(int col, double characters)
{
    if (col < 0 || col >= Workbook::maxColumns())
        throw XlsError("column " + std::to_string(col) + " is outside a sheet");
    // Widths are in 1/256 of a character, clamped to 0..255 characters to fit 16 bits: 12.5
    // characters give 3200. Setting a column again replaces its width.
    const auto width = static_cast<uint16_t>(std::clamp(characters, 0.0, 255.0) * 256.0);
    auto it = std::find_if(widths_.begin(), widths_.end(), [col](const auto& w) { return w.first == col; });
    if (it != widths_.end())
        it->second = width;
    else
        widths_.emplace_back(col, width);
}

void Sheet::cell(uint16_t recordId, int row, int col, int style, std::string_view payload)
{
    // cells_ is null only after save has closed it.
    if (!cells_)
        throw XlsError("the workbook " + book_.path() + " is saved already");
    if (row < 0 || row >= Workbook::maxRows())
        throw XlsError("row " + std::to_string(row + 1) + " does not fit a sheet of "
                       + std::to_string(Workbook::maxRows()) + " rows");
    if (col < 0 || col >= Workbook::maxColumns())
        throw XlsError("column " + std::to_string(col + 1) + " is outside a sheet");
    // styles_ holds the default style 0 from construction, so style 0 is always valid.
    if (style < 0 || style >= static_cast<int>(book_.styles_.size()))
        throw XlsError("no cell style " + std::to_string(style));
    std::string r;
    putU16(r, recordId);
    // The record length counts the row, column and XF fields (6 bytes) plus the payload.
    putU16(r, static_cast<uint16_t>(6 + payload.size()));
    putU16(r, static_cast<uint16_t>(row));
    putU16(r, static_cast<uint16_t>(col));
    putU16(r, static_cast<uint16_t>(kStyleXfs + style));
    r.append(payload);
    // A short write only sets failed_; save checks it and throws before anything is written to the
    // file.
    if (std::fwrite(r.data(), 1, r.size(), cells_) != r.size())
        failed_ = true;
    cellBytes_ += r.size();
    // These bounds feed the DIMENSIONS record: rowsUsed_ is one past the last row, and a negative
    // firstRow_ or firstCol_ means no cell yet.
    rowsUsed_ = std::max(rowsUsed_, row + 1);
    firstRow_ = firstRow_ < 0 ? row : std::min(firstRow_, row);
    firstCol_ = firstCol_ < 0 ? col : std::min(firstCol_, col);
    lastCol_ = std::max(lastCol_, col);
}

void Sheet::writeText(int row, int col, std::string_view utf8, int style)
{
    // An empty text becomes a blank cell so its style still applies; a LABEL payload is a 16-bit
    // length and the encoded bytes, cut at 255 bytes.
    if (utf8.empty()) {
        writeBlank(row, col, style);
        return;
    }
    const std::string bytes = book_.encode(utf8, kMaxLabelBytes);
    std::string p;
    putU16(p, static_cast<uint16_t>(bytes.size()));
    p += bytes;
    cell(kLabel, row, col, style, p);
}

void Sheet::writeNumber(int row, int col, double value, int style)
{
    // NaN and infinities are written as blank cells with the same style.
    if (!std::isfinite(value)) {
        writeBlank(row, col, style);
        return;
    }
    std::string p;
    putF64(p, value);
    cell(kNumber, row, col, style, p);
}

void Sheet::writeBlank(int row, int col, int style) { cell(kBlank, row, col, style, {}); }

void Sheet::writeDate(int row, int col, const Date& date, int style)
{
    writeNumber(row, col, static_cast<double>(date.dayNumber()), style);
}

void Sheet::writeDateTime(int row, int col, const DateTime& when, int style)
{
    writeNumber(row, col, when.dayNumber(), style);
}

void Sheet::writeSeconds(int row, int col, double seconds, int style)
{
    // Seconds become fractions of a day: 5400 s is 0.0625.
    writeNumber(row, col, seconds / 86400.0, style);
}

std::string Sheet::head() const
{
    // The head is BOF, one COLINFO per set width (first and last column the same, XF 15), then
    // DIMENSIONS.
    std::string out = bof(0x0010);
    for (const auto& [col, width] : widths_) {
        std::string p;
        putU16(p, static_cast<uint16_t>(col));
        putU16(p, static_cast<uint16_t>(col));
        putU16(p, width);
        putU16(p, kStyleXfs);
        putU16(p, 0);
        putU16(p, 0);
        putRecord(out, kColInfo, p);
    }
    std::string p;
    // An empty sheet gives zeros; otherwise the last row and column are stored one past the end:
    // cells in rows 2..9 and columns 1..3 give 2, 10, 1, 4.
    const bool empty = rowsUsed_ == 0;
    putU16(p, static_cast<uint16_t>(empty ? 0 : firstRow_));
    putU16(p, static_cast<uint16_t>(rowsUsed_));
    putU16(p, static_cast<uint16_t>(empty ? 0 : firstCol_));
    putU16(p, static_cast<uint16_t>(empty ? 0 : lastCol_ + 1));
    putU16(p, 0);
    putRecord(out, kDimensions, p);
    return out;
}

std::string Sheet::tail() const
{
    // Only the first sheet gets the selected and shown bits 0x0600.
    const bool first = &book_.sheet(0) == this;
    std::string p;
    // Grid lines, headings, zeros, the automatic grid colour and outline symbols; the first
    // sheet is the selected and shown one.
    putU16(p, static_cast<uint16_t>(0x00B6 | (first ? 0x0600 : 0)));
    putU16(p, 0);
    putU16(p, 0);
    putU32(p, 0);
    std::string out;
    putRecord(out, kWindow2, p);
    putRecord(out, kEof, {});
    return out;
}

// ---- Workbook ----

Workbook::Workbook(std::string path) : path_(std::move(path)) { styles_.push_back(CellStyle{}); }

Workbook::~Workbook() = default;

// The index returned counts from 0 in fonts_; fontIndex turns it into the BIFF font index,
// skipping 4.
int Workbook::addFont(const Font& font)
{
    fonts_.push_back(font);
    return fontCount() - 1;
}

int Workbook::addStyle(const CellStyle& style)
{
    // Font 0 is accepted even with no font added, since globals then writes default Font records.
    if (style.font < 0 || (style.font > 0 && style.font >= fontCount()))
        throw XlsError("no font " + std::to_string(style.font));
    // "General" is built-in format 0; every other format string is stored once and gets 164 plus
    // its position.
    if (style.numberFormat != "General"
        && std::find(formats_.begin(), formats_.end(), style.numberFormat) == formats_.end())
        formats_.push_back(style.numberFormat);
    styles_.push_back(style);
    return static_cast<int>(styles_.size()) - 1;
}

Sheet& Workbook::addSheet(std::string_view name)
{
    // Characters a sheet name may not hold become '_'; the '\0' check is there because strchr also
    // finds the terminating NUL.
    std::string clean;
    for (char c : name)
        clean.push_back(std::strchr(":\\/?*[]", c) && c != '\0' ? '_' : c);
    if (clean.empty())
        clean = "Sheet" + std::to_string(sheets_.size() + 1);
    // Names are compared as they will be stored: encoded, cut to 31 bytes and ASCII-lower-cased.
    auto taken = [&](const std::string& candidate) {
        return std::any_of(sheets_.begin(), sheets_.end(), [&](const auto& s) {
            return folded(encode(s->name(), kMaxSheetNameBytes)) == folded(candidate);
        });
    };
    std::string unique = encode(clean, kMaxSheetNameBytes);
    // A clash gets " (2)", " (3)" and so on, cutting the base so name and suffix fit 31 bytes: a
    // 31-byte name becomes its first 27 bytes plus " (2)".
    for (int n = 2; taken(unique); ++n) {
        const std::string suffix = " (" + std::to_string(n) + ")";
        unique = encode(clean, kMaxSheetNameBytes - suffix.size()) + suffix;
    }
    // The sheet keeps its name decoded back to UTF-8 from the stored bytes, so name() shows what
    // the file will hold.
    sheets_.push_back(std::unique_ptr<Sheet>(new Sheet(*this, decodeWindows1250(unique))));
    return *sheets_.back();
}

std::string Workbook::encode(std::string_view utf8, size_t maxBytes) const
{
    // The cut is made after encoding, so the limit counts stored bytes.
    std::string bytes = encodeWindows1250(utf8);
    if (bytes.size() > maxBytes)
        bytes.resize(maxBytes);
    return bytes;
}

std::string Workbook::globals(const std::vector<uint32_t>& sheetOffsets) const
{
    std::string out = bof(0x0005);
    std::string p;
    putU16(p, kCodePage1250);
    putRecord(out, kCodePage, p);

    p.clear();
    for (const int v : {0, 0, 0x3A98, 0x1F40, 0x0038, 0, 0, 1, 0x0258})
        putU16(p, static_cast<uint16_t>(v));
    putRecord(out, kWindow1, p);

    p.clear();
    putU16(p, 0);  // dates count from 1899-12-30
    putRecord(out, kDateMode, p);

    // At least five font records; the missing ones repeat the default font.
    const Font fallback = fonts_.empty() ? Font{} : fonts_.front();
    // Example: with two fonts added the records are fonts 0 and 1 and then three copies of font 0.
    for (int i = 0; i < std::max(fontCount(), 5); ++i) {
        const Font& f = i < fontCount() ? fonts_[static_cast<size_t>(i)] : fallback;
        const std::string name = encode(f.name, 255);
        p.clear();
        // Heights are in twentieths of a point, clamped to 1..409 points: 10 points give 200.
        putU16(p, static_cast<uint16_t>(std::clamp(f.points, 1, 409) * 20));
        putU16(p, static_cast<uint16_t>((f.bold ? 1 : 0) | (f.italic ? 2 : 0)));
        putU16(p, static_cast<uint16_t>(f.color));
        putU16(p, f.bold ? 700 : 400);
        putU16(p, 0);  // escapement
        putU8(p, 0);   // underline
        putU8(p, 0);   // family
        putU8(p, kEastEuropeCharset);
        putU8(p, 0);
        putU8(p, static_cast<uint8_t>(name.size()));
        p += name;
        putRecord(out, kFont, p);
    }

    for (size_t i = 0; i < formats_.size(); ++i) {
        const std::string text = encode(formats_[i], 255);
        p.clear();
        putU16(p, static_cast<uint16_t>(kFirstCustomFormat + i));
        putU8(p, static_cast<uint8_t>(text.size()));
        p += text;
        putRecord(out, kFormat, p);
    }

    constexpr uint8_t kBottomAligned = 0x20;
    // The 15 style XFs come first so that cell XFs begin at index 15; XF 0 is the Normal style.
    for (int i = 0; i < kStyleXfs; ++i)
        out += xfRecord(0, 0, 0xFFF5, kBottomAligned, i == 0 ? 0x00 : 0xF4, kSystemColours, 0);
    for (const CellStyle& s : styles_) {
        // addStyle stored every non-General format, so the look-up finds it and its position gives
        // 164 plus that position.
        uint16_t format = 0;
        if (s.numberFormat != "General")
            format = static_cast<uint16_t>(
                kFirstCustomFormat + (std::find(formats_.begin(), formats_.end(), s.numberFormat) - formats_.begin()));
        uint32_t border = kSystemColours;
        if (s.bottomBorder)
            border |= (1u << 22) | (static_cast<uint32_t>(Color::Black) << 25);  // thin black line
        // A cell format: parent style XF 0, every attribute group its own.
        out += xfRecord(fontIndex(s.font), format, s.locked ? 0x0001 : 0x0000,
                        static_cast<uint8_t>(static_cast<uint8_t>(s.align) | kBottomAligned), 0xFC, border, 0);
    }

    p.clear();
    putU16(p, 0x8000);  // built-in style on XF 0
    putU8(p, 0);        // "Normal"
    putU8(p, 0xFF);
    putRecord(out, kStyle, p);

    // Each offset is where the sheet's BOF lies in the workbook stream; with no offsets given, 0
    // is written.
    for (size_t i = 0; i < sheets_.size(); ++i) {
        const std::string name = encode(sheets_[i]->name(), kMaxSheetNameBytes);
        p.clear();
        putU32(p, i < sheetOffsets.size() ? sheetOffsets[i] : 0);
        putU8(p, 0);  // visible
        putU8(p, 0);  // worksheet
        putU8(p, static_cast<uint8_t>(name.size()));
        p += name;
        putRecord(out, kBoundSheet, p);
    }
    putRecord(out, kEof, {});
    return out;
}

void Workbook::save()
{
    if (saved_)
        throw XlsError("the workbook " + path_ + " is saved already");
    if (sheets_.empty())
        addSheet("Sheet1");

    std::vector<std::string> heads, tails;
    // globals is built once without offsets only to learn its length, which the real offsets do
    // not change since each takes a fixed 4 bytes.
    uint64_t total = globals({}).size();
    std::vector<uint32_t> offsets;
    for (const auto& s : sheets_) {
        // The flush makes every written cell readable after the rewind below.
        if (s->failed_ || std::fflush(s->cells_) != 0)
            throw XlsError("Cannot write " + path_ + ": the temporary file of the sheet " + s->name() + " failed");
        heads.push_back(s->head());
        tails.push_back(s->tail());
        // BOUNDSHEET offsets are 32 bits, so a sheet starting beyond 4 GB is refused.
        if (total > 0xFFFFFFFFull)
            throw XlsError("Cannot write " + path_ + ": the workbook is larger than 4 GB");
        offsets.push_back(static_cast<uint32_t>(total));
        total += heads.back().size() + s->cellBytes() + tails.back().size();
    }
    const std::string global = globals(offsets);

    // The file is committed only after the whole container was written; on failure it is discarded
    // and the target is left alone.
    AtomicFile file(path_);
    if (!file.isOpen())
        throw XlsError(file.error());
    auto sink = [&file](std::string_view bytes) { return file.write(bytes); };
    auto stream = [&]() {
        if (!file.write(global))
            return false;
        std::string chunk(1 << 16, '\0');
        for (size_t i = 0; i < sheets_.size(); ++i) {
            Sheet& s = *sheets_[i];
            if (!file.write(heads[i]))
                return false;
            std::rewind(s.cells_);
            uint64_t left = s.cellBytes();
            while (left > 0) {
                const size_t n =
                    std::fread(chunk.data(), 1, static_cast<size_t>(std::min<uint64_t>(left, chunk.size())), s.cells_);
                // A read that yields nothing before cellBytes are all copied ends the write with
                // false.
                if (n == 0)
                    return false;
                if (!file.write(std::string_view(chunk.data(), n)))
                    return false;
                left -= n;
            }
            if (!file.write(tails[i]))
                return false;
        }
        return true;
    };
    if (!writeCompoundFile("Book", total, sink, stream)) {
        // An empty file error means the failure came from reading a sheet's temporary stream back,
        // not from writing.
        const std::string why =
            file.error().empty() ? "Cannot write " + path_ + ": a sheet could not be read back" : file.error();
        file.discard();
        throw XlsError(why);
    }
    if (const FsResult done = file.commit(); !done)
        throw XlsError(done.error);
    // Once saved, the temporary streams are closed and nulled, so cell() and a second save throw.
    saved_ = true;
    for (auto& s : sheets_) {
        std::fclose(s->cells_);
        s->cells_ = nullptr;
    }
}

}  // namespace klv::xls
