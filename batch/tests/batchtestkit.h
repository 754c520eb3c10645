#pragma once
// A shared data folder made by the real table checks, sites in sys.dbf with their collection
// folders, and a view that records what the logic shows.

#include "batch/core/batchstart.h"
#include "batch/core/batchview.h"
#include "platform/notify/scriptednotifier.h"
#include "platform/store/value.h"
#include "platform/testing/tempfolder.h"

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

struct SiteSpec {
    int sysId = 1;
    std::string name = "Központ";
    std::string dir = "site1";
    std::string tipus = "TESTPBX";
    std::string online = "0";
    std::string route;  // empty: the kit's collection root
};

class BatchKit {
public:
    BatchKit();

    // Adds a site row; its collection folder (route + dir) is created unless told otherwise.
    std::string addSite(const SiteSpec& site, bool createCollectionFolder = true);
    void exec(const std::string& folder, const std::string& sql, const klv::Params& params = {});
    std::string one(const std::string& folder, const std::string& sql);

    // Start settings of a program in bin/.
    klv::batch::BatchStartSettings settings() const;

    // Lines of KalvoBat.dbg without their date and time.
    std::vector<std::string> logTexts() const;

    klv::ScriptedNotifier notifier;
    klv::testing::TempFolder temp;
    std::string bin, shared, collection;
};

// Writes a file with the given bytes.
void writeFile(const std::string& path, const std::string& bytes);
std::string readFile(const std::string& path);

}  // namespace batchtest
