#include "batch/tests/batchtestkit.h"

#include "batch/core/batchtexts.h"
#include "dbstru/klvdbstru.h"

#include <gtest/gtest.h>

#include <sstream>

namespace batchtest {

BatchKit::BatchKit()
{
    CHKDB_SYSDBF(shared.c_str());
    CHKDB_LOGDB(shared.c_str());
    EXPECT_TRUE(notifier.texts().empty()) << "the table checks failed";
}

klv::batch::BatchStartSettings BatchKit::settings() const
{
    klv::batch::BatchStartSettings s;
    s.programFolder = bin;
    s.programPath = bin + "klvbatch";
    s.sharedDataPath = shared;
    return s;
}

std::vector<std::string> BatchKit::logTexts() const
{
    std::vector<std::string> out;
    std::istringstream in(readFile(bin + klv::batch::kBatchLogFile));
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const size_t mark = line.find(" > ");
        out.push_back(mark == std::string::npos ? line : line.substr(mark + 3));
    }
    return out;
}

}  // namespace batchtest
