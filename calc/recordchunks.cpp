/*
 * Keeps records as a length prefix and their bytes in chunks, and addresses a record by its chunk
 * index in the upper 32 bits and its offset in the lower 32. append asks chunkFor for room, which
 * tries the last chunk, then a spare one, then a new one. clear turns chunks of the standard size
 * into spares, and release frees the spares too. held_ counts the bytes of chunks in use, while
 * memory_ counts every chunk allocated, spares included. forEach and walkRecords read the records
 * back with RecordBytesReader.
 */
#include "calc/recordchunks.h"

#include "calc/chunkmemory.h"
#include "calc/recordbytes.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace klv::calc {

namespace {

constexpr size_t kLengthBytes = 10;  // the longest length prefix

// Counts the 7-bit groups of the prefix: 127 takes 1 byte and 300 takes 2.
size_t prefixLength(size_t n)
{
    size_t bytes = 1;
    for (; n >= 0x80; n >>= 7)
        ++bytes;
    return bytes;
}

}  // namespace

// Chunks are never smaller than 64 bytes.
RecordChunks::RecordChunks(size_t chunkBytes) : chunkBytes_(std::max<size_t>(chunkBytes, 64)) {}

void RecordChunks::Release::operator()(char* bytes) const
{
    if (pooled)
        chunkmemory::give(bytes);
    else
        delete[] bytes;
}

bool RecordChunks::fits(size_t bytes) const
{
    const size_t n = prefixLength(bytes) + bytes;
    // Room for the prefix as well as the record; with no chunk yet, nothing fits.
    return !used_.empty() && used_.back().capacity - used_.back().size >= n;
}

RecordChunks::Chunk& RecordChunks::chunkFor(size_t bytes)
{
    if (!used_.empty() && used_.back().capacity - used_.back().size >= bytes)
        return used_.back();
    // A spare is taken only when the record fits a standard chunk, the only size kept as a spare.
    if (bytes <= chunkBytes_ && !spare_.empty()) {
        used_.push_back(std::move(spare_.back()));
        spare_.pop_back();
        used_.back().size = 0;
        held_ += used_.back().capacity;
        return used_.back();
    }
    // A record longer than a chunk gets a chunk of its own size.
    Chunk c;
    // Only a chunk of exactly the chunk memory's size is taken from it and given back to it.
    c.capacity = std::max(bytes, chunkBytes_);
    // Left uninitialised: a chunk is read only as far as it was written.
    if (c.capacity == chunkmemory::kChunkBytes)
        c.bytes = std::unique_ptr<char[], Release>(chunkmemory::take(), Release{true});
    else
        c.bytes = std::unique_ptr<char[], Release>(new char[c.capacity], Release{false});
    memory_ += c.capacity;
    held_ += c.capacity;
    used_.push_back(std::move(c));
    return used_.back();
}

uint64_t RecordChunks::append(std::string_view record)
{
    char prefix[kLengthBytes];
    size_t n = 0;
    // The same varint that RecordBytesWriter::unsignedNumber writes, so that at() and walkRecords
    // can read it.
    for (size_t v = record.size();; v >>= 7) {
        prefix[n++] = static_cast<char>(v >= 0x80 ? (v & 0x7f) | 0x80 : v);
        if (v < 0x80)
            break;
    }
    Chunk& c = chunkFor(n + record.size());
    // For example, the third chunk at offset 100 gives (2 << 32) | 100.
    const uint64_t where = (static_cast<uint64_t>(used_.size() - 1) << 32) | c.size;
    std::memcpy(c.bytes.get() + c.size, prefix, n);
    std::memcpy(c.bytes.get() + c.size + n, record.data(), record.size());
    c.size += n + record.size();
    ++records_;
    return where;
}

std::string_view RecordChunks::at(uint64_t where) const
{
    const Chunk& c = used_.at(static_cast<size_t>(where >> 32));
    const size_t offset = static_cast<size_t>(where & 0xffffffffu);
    // The view runs to the chunk's written end, and text() reads only the one record's prefix and
    // bytes.
    RecordBytesReader r(std::string_view(c.bytes.get() + offset, c.size - offset));
    return r.text();
}

std::string_view RecordChunks::chunk(size_t i) const
{
    return std::string_view(used_.at(i).bytes.get(), used_[i].size);
}

void RecordChunks::clear()
{
    for (Chunk& c : used_) {
        // Chunks larger than standard are freed here and leave memory_.
        if (c.capacity == chunkBytes_) {
            spare_.push_back(std::move(c));
        } else {
            memory_ -= c.capacity;
        }
    }
    used_.clear();
    records_ = 0;
    held_ = 0;
}

void RecordChunks::release()
{
    clear();
    for (const Chunk& c : spare_)
        memory_ -= c.capacity;
    spare_.clear();
    spare_.shrink_to_fit();
    used_.shrink_to_fit();
}

void RecordChunks::forEach(const std::function<void(std::string_view)>& fn) const
{
    for (size_t i = 0; i < used_.size(); ++i)
        walkRecords(chunk(i), fn);
}

void walkRecords(std::string_view bytes, const std::function<void(std::string_view)>& fn)
{
    while (!bytes.empty()) {
        RecordBytesReader r(bytes);
        const std::string_view record = r.text();
        fn(record);
        // position() is the prefix and record length, which moves the walk to the next record.
        bytes.remove_prefix(r.position());
    }
}

}  // namespace klv::calc
