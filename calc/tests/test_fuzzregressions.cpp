// Every input that ever made the readers' fuzz target fail, replayed through the readers: none
// may crash, hang or break what the readers promise of their calls.

#include "calc/fuzz/fuzzreaders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

std::vector<std::filesystem::path> inputs()
{
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(KLV_SOURCE_DIR "/calc/tests/fuzz-regressions"))
        if (e.is_regular_file() && e.path().filename() != "README")
            files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

TEST(FuzzRegressions, EveryKeptInputPasses)
{
    const auto files = inputs();
    EXPECT_FALSE(files.empty());
    for (const auto& path : files) {
        SCOPED_TRACE(path.filename().string());
        std::ifstream in(path, std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        klv::calc::fuzz::RunReadersOnInput(bytes.data(), bytes.size());
    }
}
