// The compact byte form of calls in memory: what is written is read back the same, across the
// writer's buffer and past it, and a form cut short is refused, never read beyond its end.

#include "calc/recordbytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

using namespace klv::calc;

namespace {

TEST(RecordBytes, WhatIsWrittenIsReadBack)
{
    const std::string longText(1000, 'x');  // longer than the writer's buffer
    const int64_t numbers[] = {
        0, 1, -1, 63, -64, 64, 1 << 20, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()};
    const std::string_view texts[] = {std::string_view(), "", "Kiss Anna", longText};
    std::string out;
    {
        RecordBytesWriter w(out);
        for (int round = 0; round < 20; ++round) {
            for (const int64_t n : numbers)
                w.number(n);
            for (const std::string_view t : texts)
                w.text(t);
            w.real(-12.5);
            w.byte(0xFF);
            w.unsignedNumber(std::numeric_limits<uint64_t>::max());
        }
    }
    RecordBytesReader r(out);
    for (int round = 0; round < 20; ++round) {
        for (const int64_t n : numbers)
            EXPECT_EQ(r.number(), n) << round;
        for (const std::string_view t : texts)
            EXPECT_EQ(r.text(), t) << round;
        EXPECT_EQ(r.real(), -12.5);
        EXPECT_EQ(r.byte(), 0xFF);
        EXPECT_EQ(r.unsignedNumber(), std::numeric_limits<uint64_t>::max());
    }
    EXPECT_EQ(r.position(), out.size());
}

TEST(RecordBytes, AFormCutShortIsRefused)
{
    std::string out;
    {
        RecordBytesWriter w(out);
        w.text("Nagy Béla");
        w.real(1.5);
    }
    for (size_t cut = 0; cut < out.size(); ++cut) {
        RecordBytesReader r(std::string_view(out).substr(0, cut));
        EXPECT_THROW(
            {
                r.text();
                r.real();
            },
            std::runtime_error)
            << cut;
    }
}

}  // namespace
