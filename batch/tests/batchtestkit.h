#pragma once
// An installation whose shared data folder is made by the real table checks, with sites in
// sys.dbf and their collection folders, and a view that records what the logic shows.

#include "batch/core/batchstart.h"
#include "batch/core/batchview.h"
#include "platform/notify/scriptednotifier.h"
#include "testsupport/datafolder.h"
#include "testsupport/files.h"
#include "testsupport/tablerows.h"

#include <string>
#include <vector>

namespace batchtest {

// Every call as "kind: text", in order.
class RecordingView : public klv::batch::BatchView {
public:
    std::vector<std::string> calls;
    void setStatus(const std::string& t) override { calls.push_back("status: " + t); }
    void setTrayHint(const std::string& t) override { calls.push_back("hint: " + t); }
    void setAppTitle(const std::string& t) override { calls.push_back("title: " + t); }
    void showResult(const std::string& t) override { calls.push_back("result: " + t); }
    void resetLook() override { calls.push_back("reset"); }
};

using klv::testing::exec;
using klv::testing::one;
using klv::testing::readFile;
using klv::testing::SiteSetup;
using klv::testing::writeFile;
// The former name of a site row in sys.dbf.
using SiteSpec = SiteSetup;

class BatchKit : public klv::testing::DataFolder {
public:
    BatchKit();

    // SQL on a folder's tables, and the first field of a query's first row.
    void exec(const std::string& folder, const std::string& sql, const klv::Params& params = {}) const
    {
        klv::testing::exec(folder, sql, params);
    }
    std::string one(const std::string& folder, const std::string& sql, const klv::Params& params = {}) const
    {
        return klv::testing::one(folder, sql, params);
    }

    // Start settings of a program in bin/.
    klv::batch::BatchStartSettings settings() const;

    // Lines of KalvoBat.dbg without their date and time.
    std::vector<std::string> logTexts() const;

    klv::ScriptedNotifier notifier;
};

}  // namespace batchtest
