// Items made ahead on a thread of their own reach the loop whole and in order; an error of the
// maker reaches the loop after the items made before it; a loop that stops early leaves nothing
// running.

#include "calc/readahead.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

using klv::calc::ReadAhead;

// Items 0 .. count-1 as texts long enough to live outside the string; throws at failAt.
std::function<bool(std::string&)> counter(int count, int failAt = -1)
{
    return [count, failAt, n = 0](std::string& item) mutable {
        if (n == failAt)
            throw std::runtime_error("damaged at " + std::to_string(n));
        if (n == count)
            return false;
        item = "item number " + std::to_string(n++) + " of the run";
        return true;
    };
}

TEST(ReadAhead, GivesEveryItemInOrder)
{
    // None, less than a batch, batches and a part of one.
    for (int count : {0, 1, 511, 512, 5000}) {
        SCOPED_TRACE(count);
        ReadAhead<std::string> ahead(counter(count));
        int n = 0;
        while (const std::string* item = ahead.next())
            ASSERT_EQ(*item, "item number " + std::to_string(n++) + " of the run");
        EXPECT_EQ(n, count);
        EXPECT_EQ(ahead.next(), nullptr) << "the end stays the end";
    }
}

TEST(ReadAhead, AnErrorReachesTheLoopAfterTheItemsBeforeIt)
{
    ReadAhead<std::string> ahead(counter(5000, 1300));
    int n = 0;
    try {
        while (ahead.next())
            ++n;
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "damaged at 1300");
    }
    // Batches before the error are whole; the one it cut short is not handed on.
    EXPECT_EQ(n % 512, 0);
    EXPECT_LE(n, 1300);
}

TEST(ReadAhead, ALoopThatStopsEarlyLeavesNothingRunning)
{
    for (int taken : {0, 1, 700}) {
        ReadAhead<std::string> ahead(counter(100000));
        for (int i = 0; i < taken; ++i)
            ASSERT_NE(ahead.next(), nullptr);
    }
}

}  // namespace
