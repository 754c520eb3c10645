// The chunk memory hands out distinct chunks, keeps the ones given back for the next taker up
// to its bound, and gives whole blocks back to the system beyond it, also when several threads
// take and give at once.

#include "calc/chunkmemory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <thread>
#include <vector>

namespace cm = klv::calc::chunkmemory;

namespace {

class ChunkMemoryTest : public ::testing::Test {
protected:
    ChunkMemoryTest() { cm::releaseFree(); }
    ~ChunkMemoryTest() override { cm::setKeepBytes(cm::kDefaultKeepBytes); }
};

}  // namespace

TEST_F(ChunkMemoryTest, ChunksAreKeptUpToTheBound)
{
    const size_t heldBefore = cm::heldBytes();
    constexpr size_t kChunks = 3 * cm::kBlockBytes / cm::kChunkBytes;  // three blocks
    std::vector<char*> taken;
    for (size_t i = 0; i < kChunks; ++i) {
        char* c = cm::take();
        std::memset(c, static_cast<int>(i), cm::kChunkBytes);  // all of it is writable
        taken.push_back(c);
    }
    EXPECT_EQ(std::set<char*>(taken.begin(), taken.end()).size(), kChunks) << "every chunk is its own";
    EXPECT_EQ(cm::heldBytes() - heldBefore, 3 * cm::kBlockBytes);
    for (size_t i = 0; i < kChunks; ++i)
        EXPECT_EQ(taken[i][cm::kChunkBytes - 1], static_cast<char>(i)) << "no chunk overlaps another";

    cm::setKeepBytes(cm::kBlockBytes);
    for (char* c : taken)
        cm::give(c);
    EXPECT_LE(cm::keptBytes(), cm::kBlockBytes);
    EXPECT_LE(cm::heldBytes() - heldBefore, cm::kBlockBytes) << "whole free blocks went back beyond the bound";

    // The next taker gets a kept chunk: no block more is taken from the system.
    const size_t held = cm::heldBytes();
    char* again = cm::take();
    EXPECT_EQ(cm::heldBytes(), held);
    cm::give(again);

    cm::releaseFree();
    EXPECT_EQ(cm::keptBytes(), 0u);
    EXPECT_EQ(cm::heldBytes(), heldBefore);
}

TEST_F(ChunkMemoryTest, ThreadsTakeAndGiveAtOnce)
{
    cm::setKeepBytes(4 * cm::kBlockBytes);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int round = 0; round < 50; ++round) {
                std::vector<char*> mine;
                for (int i = 0; i < 10; ++i) {
                    char* c = cm::take();
                    c[0] = static_cast<char>(t);
                    c[cm::kChunkBytes - 1] = static_cast<char>(t);
                    mine.push_back(c);
                }
                for (char* c : mine) {
                    EXPECT_EQ(c[0], static_cast<char>(t));
                    EXPECT_EQ(c[cm::kChunkBytes - 1], static_cast<char>(t));
                    cm::give(c);
                }
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_LE(cm::keptBytes(), 4 * cm::kBlockBytes + cm::kBlockBytes);
}
