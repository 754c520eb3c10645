// The saved view of the cumulative-list window (gongy.set): 24-byte records of name, position,
// visibility and width, read over the default view; odd files change only what they name.
#include "main/core/cumulative/gongyview.h"

#include <gtest/gtest.h>

#include <string>

using namespace klv::cumulative;

namespace {

// A 24-byte record: byte 0 is the name length and the name starts at byte 1. Position and width
// are little-endian 32-bit values at bytes 12 and 20, and byte 16 is the visible flag.
std::string record(const std::string& name, int32_t position, bool visible, int32_t width)
{
    std::string r(24, '\0');
    r[0] = static_cast<char>(name.size());
    r.replace(1, name.size(), name);
    for (int i = 0; i < 4; ++i) {
        r[static_cast<size_t>(12 + i)] = static_cast<char>((position >> (8 * i)) & 0xff);
        r[static_cast<size_t>(20 + i)] = static_cast<char>((width >> (8 * i)) & 0xff);
    }
    r[16] = visible ? 1 : 0;
    return r;
}

// Lists the first count fields as name, "-" when hidden, then "/" and width.
std::string shown(const std::vector<ViewField>& view, size_t count)
{
    std::string out;
    for (size_t i = 0; i < count && i < view.size(); ++i)
        out += view[i].name + (view[i].visible ? "" : "-") + "/" + std::to_string(view[i].width) + " ";
    return out;
}

}  // namespace

TEST(GongyView, WrittenViewReadsBackTheSame)
{
    std::vector<ViewField> view = defaultGongyView();
    ASSERT_EQ(view.size(), 31u);
    // The named fields move to the front in this order, with NEV hidden; the rest follow.
    reorderGongyView(view, {{"DB", true}, {"EGYSEG", true}, {"NEV", false}});
    view[1].width = 120;
    const std::string bytes = gongyViewBytes(view);
    ASSERT_EQ(bytes.size(), 31u * 24u);
    EXPECT_EQ(bytes.substr(24, 12),
              std::string("\x06"
                          "EGYSEG\0\0\0\0\0",
                          12));
    // A hidden field is written with the width of a field without a column.
    EXPECT_EQ(static_cast<unsigned char>(bytes[2 * 24 + 20]), 64);

    std::vector<ViewField> back = defaultGongyView();
    applyGongyView(back, bytes);
    // DB keeps the default width 64, EGYSEG reads back 120, and the hidden NEV reads back 64.
    EXPECT_EQ(shown(back, 4), "DB/64 EGYSEG/120 NEV-/64 MOBIL/64 ");
    EXPECT_EQ(back.back().name, "MASZK");
    EXPECT_FALSE(back.back().visible);
}

TEST(GongyView, OddFilesChangeOnlyWhatTheyName)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::string first;
    };
    // Fields a record does not name keep their default order, visibility and width of 64.
    const std::vector<Case> cases = {
        {"lower-case name moved to the front", record("ossz", 0, true, 99), "OSSZ/99 EGYSEG/64 "},
        {"unknown name skipped", record("XYZ", 0, false, 10), "EGYSEG/64 NEV/64 "},
        {"short last record skipped", record("NEV", 0, false, 10).substr(0, 20), "EGYSEG/64 NEV/64 "},
        {"a hidden field stays hidden", record("DATUM", 0, true, 50), "DATUM-/50 EGYSEG/64 "},
        {"position past the end goes last", record("EGYSEG", 500, false, 0), "NEV/64 MOBIL/64 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ViewField> view = defaultGongyView();
        applyGongyView(view, c.bytes);
        EXPECT_EQ(shown(view, 2), c.first);
        // A record never adds or removes fields: the view keeps all 31.
        EXPECT_EQ(view.size(), 31u);
    }
}
