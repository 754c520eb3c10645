#pragma once
// The record readers of buffer read-out files: fixed-size binary records whose digits are
// packed two to a byte. The record size depends on the exchange type; the first record of a
// file is a header of which only the first byte counts.

#include "calc/import/readercontext.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace klv::calc {

enum class BufferFormat {
    A5200,  // 29-byte records, type "A5200"
    A4400,  // 53-byte records, types beginning with "A4400"
    Bcd31,  // 31-byte records, every other type
};

BufferFormat BufferFormatFor(const std::string& type);
size_t RecordSize(BufferFormat format);
// The first byte of a file's header record: 0xBC, or for 31-byte records also 0xB2.
bool IsHeaderMarker(BufferFormat format, unsigned char byte);

// The digit text of record bytes [fromByte, toByte]: two characters per byte, high half first;
// 0-9 give digits, 15 a blank, 10-14 the characters ":" to ">" (11 a "*" when starForEleven).
std::string PackedDigits(std::string_view record, size_t fromByte, size_t toByte, bool starForEleven);

// Reads the call records of a read-out file (`bytes`, its header record first, already
// accepted) into ctx.sink; a trailing piece shorter than a record is left out. Starts the counts
// from 0. Does not price.
void ImportBufferRecords(ReaderContext& ctx, BufferFormat format, std::string_view bytes);

}  // namespace klv::calc
