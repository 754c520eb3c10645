#pragma once
// The memory of the chunks in which imports and pricing runs keep their calls (RecordChunks).
// Memory fresh from the system costs a page fault on the first touch of every 4 kB page, and
// on a virtual machine such a fault costs about as much as reading a call. So chunks are cut
// from 2 MB blocks that the system may back with huge pages (one fault a block), and a chunk
// given back is kept for the next one, also for the next run, up to a bound; beyond it, blocks
// whose chunks are all free go back to the system. Safe to use from several threads.

#include <cstddef>

namespace klv::calc::chunkmemory {

inline constexpr size_t kChunkBytes = size_t{256} << 10;
inline constexpr size_t kBlockBytes = size_t{2} << 20;
// Free chunks kept for later by default: most of what a pricing run of 100,000 calls holds.
inline constexpr size_t kDefaultKeepBytes = size_t{16} << 20;

// A chunk of kChunkBytes; throws std::bad_alloc when the system has no memory for it.
char* take();
// Gives back a chunk that take() gave.
void give(char* chunk);

// The bytes of free chunks kept, of blocks held from the system, and the bound of free chunks
// kept (tests and benchmarks).
size_t keptBytes();
size_t heldBytes();
void setKeepBytes(size_t bytes);
// Gives every block whose chunks are all free back to the system.
void releaseFree();

}  // namespace klv::calc::chunkmemory
