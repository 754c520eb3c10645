#pragma once
// The compound file container (version 3, 512-byte sectors) that holds a BIFF workbook stream.
// One stream under the root storage is all a workbook needs. The stream is never shorter than
// the container's small-stream cut-off of 4096 bytes (it is padded with zeros), so no mini
// stream is needed; the allocation table grows into extra DIFAT sectors for large streams.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace klv::xls {

// The stream size as stored: at least 4096 bytes.
uint64_t paddedStreamSize(uint64_t streamSize);

// Writes the container through sink: the header, the stream (produced by writeStream, which
// must hand sink exactly streamSize bytes), its padding and the tables. Returns false as soon
// as sink or writeStream does. streamName is ASCII ("Book").
bool writeCompoundFile(std::string_view streamName, uint64_t streamSize,
                       const std::function<bool(std::string_view)>& sink, const std::function<bool()>& writeStream);

}  // namespace klv::xls
