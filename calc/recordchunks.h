#pragma once
// Records of bytes kept in fixed-size chunks: appending never moves what is stored, a full chunk
// is followed by a new one, and emptied chunks are used again. Each record is its length
// followed by its bytes, so a chunk's bytes can also be walked on their own (after they were
// written out and read back). Chunks of chunkmemory::kChunkBytes come from the chunk memory
// (calc/chunkmemory.h), which keeps them for the next store.

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace klv::calc {

class RecordChunks {
public:
    explicit RecordChunks(size_t chunkBytes);

    // Appends a record; the result says where it lies, for at().
    uint64_t append(std::string_view record);
    std::string_view at(uint64_t where) const;
    // Where the record lies in memory, unchecked: for asking the memory for it early.
    const char* address(uint64_t where) const
    {
        return used_[static_cast<size_t>(where >> 32)].bytes.get() + (where & 0xffffffffu);
    }

    size_t records() const { return records_; }
    // True when a record of `bytes` goes into the last chunk, without a new one.
    bool fits(size_t bytes) const;
    // Bytes of memory the chunks in use hold, and all chunks, spare ones included.
    size_t held() const { return held_; }
    size_t memory() const { return memory_; }
    size_t chunks() const { return used_.size(); }
    // The bytes written into chunk i: whole records, as walkRecords reads them.
    std::string_view chunk(size_t i) const;
    // Empties the store; its chunks are kept for the records that follow.
    void clear();
    // Gives the memory of the chunks back.
    void release();

    // Every record of the store, in the order appended.
    void forEach(const std::function<void(std::string_view)>& fn) const;

private:
    struct Release {
        bool pooled;
        void operator()(char* bytes) const;
    };
    struct Chunk {
        std::unique_ptr<char[], Release> bytes;
        size_t capacity = 0;
        size_t size = 0;
    };
    Chunk& chunkFor(size_t bytes);

    size_t chunkBytes_;
    std::vector<Chunk> used_;
    std::vector<Chunk> spare_;
    size_t records_ = 0;
    size_t held_ = 0;
    size_t memory_ = 0;
};

// Walks the records of bytes that RecordChunks wrote (a chunk); throws on a damaged form.
void walkRecords(std::string_view bytes, const std::function<void(std::string_view)>& fn);

}  // namespace klv::calc
