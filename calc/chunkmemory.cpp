#include "calc/chunkmemory.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <new>
#include <unordered_map>
#include <vector>

namespace klv::calc::chunkmemory {

namespace {

constexpr size_t kChunksPerBlock = kBlockBytes / kChunkBytes;

struct Pool {
    std::mutex mutex;
    std::vector<char*> free;                       // free chunks, the last given first taken
    std::unordered_map<uintptr_t, size_t> freeOf;  // block -> its free chunks
    size_t blocks = 0;
    size_t keepBytes = kDefaultKeepBytes;
};

Pool& pool()
{
    // Never destroyed: chunks may be given back by objects that outlive the pool's own end.
    static Pool* p = new Pool;
    return *p;
}

uintptr_t blockOf(const char* chunk) { return reinterpret_cast<uintptr_t>(chunk) & ~uintptr_t{kBlockBytes - 1}; }

// A block aligned to its size, so that the system can back it with one huge page.
char* mapBlock()
{
    const size_t span = 2 * kBlockBytes;
    void* p = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
    char* const start = static_cast<char*>(p);
    char* const block = reinterpret_cast<char*>(blockOf(start + kBlockBytes - 1));
    if (block > start)
        ::munmap(start, static_cast<size_t>(block - start));
    if (char* const end = block + kBlockBytes; end < start + span)
        ::munmap(end, static_cast<size_t>(start + span - end));
    // Only advice: without huge pages the block is faulted in page by page.
    ::madvise(block, kBlockBytes, MADV_HUGEPAGE);
    return block;
}

// Gives back the blocks whose chunks are all free while more than the bound is kept. The
// caller holds the mutex.
void trim(Pool& p, size_t keep)
{
    if (p.free.size() * kChunkBytes <= keep)
        return;
    std::vector<uintptr_t> unmapped;
    for (const auto& [block, count] : p.freeOf) {
        if (count != kChunksPerBlock)
            continue;
        unmapped.push_back(block);
        if ((p.free.size() - unmapped.size() * kChunksPerBlock) * kChunkBytes <= keep)
            break;
    }
    if (unmapped.empty())
        return;
    std::sort(unmapped.begin(), unmapped.end());
    std::erase_if(p.free,
                  [&](const char* c) { return std::binary_search(unmapped.begin(), unmapped.end(), blockOf(c)); });
    for (const uintptr_t block : unmapped) {
        p.freeOf.erase(block);
        ::munmap(reinterpret_cast<void*>(block), kBlockBytes);
        --p.blocks;
    }
}

}  // namespace

char* take()
{
    Pool& p = pool();
    std::lock_guard lock(p.mutex);
    if (p.free.empty()) {
        char* const block = mapBlock();
        ++p.blocks;
        // Handed out from the front of the block: the chunks fill it in order.
        for (size_t i = kChunksPerBlock; i-- > 1;)
            p.free.push_back(block + i * kChunkBytes);
        p.freeOf[blockOf(block)] = kChunksPerBlock - 1;
        return block;
    }
    char* const chunk = p.free.back();
    p.free.pop_back();
    if (const auto it = p.freeOf.find(blockOf(chunk)); --it->second == 0)
        p.freeOf.erase(it);
    return chunk;
}

void give(char* chunk)
{
    if (!chunk)
        return;
    Pool& p = pool();
    std::lock_guard lock(p.mutex);
    p.free.push_back(chunk);
    ++p.freeOf[blockOf(chunk)];
    trim(p, p.keepBytes);
}

size_t keptBytes()
{
    Pool& p = pool();
    std::lock_guard lock(p.mutex);
    return p.free.size() * kChunkBytes;
}

size_t heldBytes()
{
    Pool& p = pool();
    std::lock_guard lock(p.mutex);
    return p.blocks * kBlockBytes;
}

void setKeepBytes(size_t bytes)
{
    Pool& p = pool();
    std::lock_guard lock(p.mutex);
    p.keepBytes = bytes;
    trim(p, bytes);
}

void releaseFree()
{
    Pool& p = pool();
    std::lock_guard lock(p.mutex);
    trim(p, 0);
}

}  // namespace klv::calc::chunkmemory
