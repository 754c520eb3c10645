/*
 * Writes a version 3 compound file that holds one stream, through a sink callback in file order:
 * the 512-byte header, the stream from sector 0, zero padding to a whole sector, one directory
 * sector, the FAT sectors and then any DIFAT sectors. Every sector number is settled before the
 * first byte goes out, so the header and tables need no seeking back. The stored stream is at
 * least 4096 bytes, so it lives in regular sectors and no mini stream or mini allocation table is
 * written.
 */
#include "platform/xls/compoundfile.h"

#include "platform/xls/byteorder.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace klv::xls {

namespace {

constexpr uint32_t kSectorSize = 512;
constexpr uint32_t kMiniStreamCutoff = 4096;
constexpr uint32_t kFree = 0xFFFFFFFF;
constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr uint32_t kFatSector = 0xFFFFFFFD;
constexpr uint32_t kDifatSector = 0xFFFFFFFC;
constexpr uint32_t kNoStream = 0xFFFFFFFF;
constexpr uint32_t kEntriesPerSector = kSectorSize / 4;
constexpr uint32_t kHeaderDifatEntries = 109;

uint64_t ceilDiv(uint64_t a, uint64_t b) { return (a + b - 1) / b; }

// One 128-byte directory entry.
std::string directoryEntry(std::u16string_view name, uint8_t type, uint32_t child, uint32_t start, uint32_t size)
{
    // The name is UTF-16LE, zero-filled to its 64-byte field; the length counts the terminating
    // zero, so "Root Entry" (10 characters) stores 22.
    std::string e;
    for (char16_t c : name)
        putU16(e, c);
    e.resize(64, '\0');
    putU16(e, static_cast<uint16_t>(name.empty() ? 0 : (name.size() + 1) * 2));
    e.push_back(static_cast<char>(type));
    e.push_back(1);        // black
    putU32(e, kNoStream);  // left sibling
    putU32(e, kNoStream);  // right sibling
    putU32(e, child);
    e.append(16 + 4 + 8 + 8, '\0');  // class id, state bits, creation and modification times
    putU32(e, start);
    putU32(e, size);
    putU32(e, 0);  // high half of the size: zero in version 3
    return e;
}

}  // namespace

// Example: a 1000-byte stream is stored as 4096 bytes; a 5000-byte one as 5000.
uint64_t paddedStreamSize(uint64_t streamSize) { return std::max<uint64_t>(streamSize, kMiniStreamCutoff); }

bool writeCompoundFile(std::string_view streamName, uint64_t streamSize,
                       const std::function<bool(std::string_view)>& sink, const std::function<bool()>& writeStream)
{
    const uint64_t stored = paddedStreamSize(streamSize);
    // The bound leaves a sector's room, so the stream rounded up to whole sectors still fits the
    // 32-bit size and sector numbers.
    if (stored > 0xFFFFFFFFull - kSectorSize)
        throw std::length_error("a workbook stream larger than 4 GB does not fit a compound file");
    const uint64_t streamSectors = ceilDiv(stored, kSectorSize);

    // The allocation table covers every sector, its own and the DIFAT's included.
    uint64_t fatSectors = 1, difatSectors = 0;
    // The FAT must count its own sectors and the DIFAT's, and the DIFAT's size depends on the
    // FAT's, so both are recomputed until neither changes; fatSectors never shrinks, so the loop
    // settles. Example: 100 stream sectors give ceil((100 + 1 + 1) / 128) = 1 FAT sector and no
    // DIFAT, stable at once.
    for (;;) {
        // The header lists the first 109 FAT sectors; each DIFAT sector lists 127 more and links
        // to the next.
        const uint64_t difat =
            fatSectors > kHeaderDifatEntries ? ceilDiv(fatSectors - kHeaderDifatEntries, kEntriesPerSector - 1) : 0;
        const uint64_t fat = ceilDiv(streamSectors + 1 + fatSectors + difat, kEntriesPerSector);
        if (fat == fatSectors && difat == difatSectors)
            break;
        fatSectors = std::max(fat, fatSectors);
        difatSectors = difat;
    }
    // Layout: stream in sectors 0 .. streamSectors - 1, then the one directory sector, then the
    // FAT sectors, then the DIFAT sectors.
    const uint32_t directorySector = static_cast<uint32_t>(streamSectors);
    const uint32_t firstFat = directorySector + 1;
    const uint32_t firstDifat = firstFat + static_cast<uint32_t>(fatSectors);

    std::string header;
    header.append("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    header.append(16, '\0');  // class id
    putU16(header, 0x003E);   // minor version
    putU16(header, 0x0003);   // major version
    putU16(header, 0xFFFE);   // little-endian
    putU16(header, 9);        // 512-byte sectors
    putU16(header, 6);        // 64-byte mini sectors
    header.append(6, '\0');
    putU32(header, 0);  // directory sectors: always 0 in version 3
    putU32(header, static_cast<uint32_t>(fatSectors));
    putU32(header, directorySector);
    putU32(header, 0);  // transaction signature
    putU32(header, kMiniStreamCutoff);
    putU32(header, kEndOfChain);  // no mini allocation table
    putU32(header, 0);
    // A DIFAT chain, starting right after the FAT, exists only when the header's 109 slots are too
    // few.
    putU32(header, difatSectors ? firstDifat : kEndOfChain);
    putU32(header, static_cast<uint32_t>(difatSectors));
    // Header slots beyond the FAT sectors are marked free.
    for (uint32_t i = 0; i < kHeaderDifatEntries; ++i)
        putU32(header, i < fatSectors ? firstFat + i : kFree);
    // The header adds up to exactly 512 bytes, so the stream begins at sector 0 as the FAT chain
    // below says.
    if (!sink(header) || !writeStream())
        return false;

    // Padding covers both the zeros up to 4096 and the rest of the last sector: 1000 bytes are
    // padded with 3096, 5000 bytes fill 10 sectors with 120. It counts on writeStream having
    // handed over exactly streamSize bytes.
    const uint64_t padding = streamSectors * kSectorSize - streamSize;
    const std::string zeros(kSectorSize, '\0');
    for (uint64_t left = padding; left > 0;) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(left, kSectorSize));
        if (!sink(std::string_view(zeros).substr(0, n)))
            return false;
        left -= n;
    }

    // Each byte is widened to one UTF-16 unit, which spells the name right only for ASCII.
    std::u16string name(streamName.begin(), streamName.end());
    // Root is entry 0 with entry 1, the stream, as its child; it starts at end-of-chain since
    // there is no mini stream. Two empty entries fill the 512-byte directory sector (4 × 128
    // bytes).
    std::string directory = directoryEntry(u"Root Entry", 5, 1, kEndOfChain, 0);
    // The stream entry records the padded size, which is at or above the cut-off, so the stream is
    // read from regular sectors.
    directory += directoryEntry(name, 2, kNoStream, 0, static_cast<uint32_t>(stored));
    for (int i = 0; i < 2; ++i)
        directory += directoryEntry(u"", 0, kNoStream, 0, 0);
    if (!sink(directory))
        return false;

    // The allocation table, one sector at a time.
    const uint64_t totalEntries = fatSectors * kEntriesPerSector;
    std::string sector;
    sector.reserve(kSectorSize);
    for (uint64_t i = 0; i < totalEntries; ++i) {
        uint32_t next = kFree;
        // Each stream sector points at the next and the last ends the chain; the directory is a
        // one-sector chain; FAT and DIFAT sectors get their marker values.
        if (i < streamSectors)
            next = i + 1 == streamSectors ? kEndOfChain : static_cast<uint32_t>(i + 1);
        else if (i == directorySector)
            next = kEndOfChain;
        else if (i >= firstFat && i < firstDifat)
            next = kFatSector;
        else if (i >= firstDifat && i < firstDifat + difatSectors)
            next = kDifatSector;
        putU32(sector, next);
        // Each full sector goes out at once; totalEntries is a multiple of 128, so no partial
        // sector remains after the loop.
        if (sector.size() == kSectorSize) {
            if (!sink(sector))
                return false;
            sector.clear();
        }
    }

    // The FAT sectors the header has no room for, 127 to a DIFAT sector and a link to the next.
    for (uint64_t d = 0; d < difatSectors; ++d) {
        sector.clear();
        // DIFAT sector d lists FAT sectors from 109 + 127·d on: d = 1 starts at FAT index 236;
        // slots past the last FAT sector are free.
        for (uint32_t k = 0; k < kEntriesPerSector - 1; ++k) {
            const uint64_t fat = kHeaderDifatEntries + d * (kEntriesPerSector - 1) + k;
            putU32(sector, fat < fatSectors ? firstFat + static_cast<uint32_t>(fat) : kFree);
        }
        // The last of the 128 entries links to the next DIFAT sector, or ends the chain in the
        // last one.
        putU32(sector, d + 1 < difatSectors ? firstDifat + static_cast<uint32_t>(d + 1) : kEndOfChain);
        if (!sink(sector))
            return false;
    }
    return true;
}

}  // namespace klv::xls
