// The windows that read a site's saved lists, on LST folders of 100, 10,000 and 30,000 saved
// lists (stores and units files, as monthly runs of 1,000 extensions leave them), as a person
// opens them: what they read of the folder alone, the list browser made and shown (every list
// with its type, period and total), the
// deletion window shown (its saved-lists mode), the print window shown and its type filter changed
// through every entry, and one list of ten calls opened in the viewer (the browser's choice
// answered). Prints the times (min and median) and, for the viewer, the ratio to the folder of 100.

#include "dbstru/klvdbstru.h"
#include "main/bench/savedlistfolders.h"
#include "main/core/lists/savedlists.h"
#include "main/core/settings/mainsettings.h"
#include "main/core/users/usersession.h"
#include "main/ui/lists/listbrowser.h"
#include "main/ui/lists/listdeletionwindow.h"
#include "main/ui/lists/listviewer.h"
#include "main/ui/lists/printwindow.h"
#include "platform/notify/scriptednotifier.h"
#include "testsupport/benchtimes.h"
#include "testsupport/tempfolder.h"

#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using klv::testing::medianOf;
using klv::testing::minOf;
using klv::testing::secondsSince;

constexpr int kCounts[] = {100, 10'000, 30'000};

// A data folder with one site for each count of saved lists.
class Sites {
public:
    Sites() : shared_(temp_.sub("_data")), session_(shared_)
    {
        const char* c = shared_.c_str();
        CHKDB_LOGDB(c);
        CHKDB_FILTER(c);
        CHKDB_FILTNOD(c);
        CHKDB_VIEW(c);
        session_.AccessLevel = klv::kFullAccess;
    }

    const std::string& site(int lists)
    {
        std::string& folder = sites_[lists];
        if (folder.empty()) {
            folder = temp_.sub("_data/SITE" + std::to_string(lists));
            const char* s = folder.c_str();
            CHKDB_MELLEK(s);
            CHKDB_CSOPORT(s, "Site", 1);
            CHKDB_PIN(s);
            CHKDB_PABX(s);
            CHKDB_COGRP(s, "Site", "", 1);
            CHKDB_ACCOUNT(s);
            CHKDB_UGYFEL(s);
            CHKDB_GYUJTOK(s, "gyujto.dbf", true);
            CHKDB_INFO(s, "gyujto.db");
            benchlists::fillListFolder(folder + "LST/", lists);
        }
        return folder;
    }

    klv::MainSettings settings(int lists)
    {
        klv::MainSettings s;
        s.ExeDir = temp_.sub("bin");
        s.SharedDataPath = shared_;
        s.SiteDataPath = site(lists);
        s.CurSysName = "Site";
        return s;
    }

    const std::string& shared() const { return shared_; }
    klv::UserSession& session() { return session_; }

private:
    klv::testing::TempFolder temp_;
    std::string shared_;
    klv::UserSession session_;
    std::map<int, std::string> sites_;
};

Sites& sites()
{
    static Sites s;
    return s;
}

// Seconds of each run, by window and count of lists.
std::map<std::pair<std::string, int>, std::vector<double>> gSeconds;

void BM_Browser(benchmark::State& state)
{
    const int lists = static_cast<int>(state.range(0));
    const std::string site = sites().site(lists);
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        klv::TfrmBrowser browser(site, 0, sites().session(), std::nullopt);
        browser.show();
        if (browser.lvLists->topLevelItemCount() != lists)
            state.SkipWithError("a list is missing");
        gSeconds[{"browser", lists}].push_back(secondsSince(t0));
        browser.close();
    }
}

// What the browser and the print window read of the folder when they open, without the window.
void BM_ReadLists(benchmark::State& state)
{
    const int lists = static_cast<int>(state.range(0));
    const std::string lst = sites().site(lists) + "LST/";
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        if (klv::lists::savedLists(lst).size() != static_cast<size_t>(lists))
            state.SkipWithError("a list is missing");
        gSeconds[{"lists read", lists}].push_back(secondsSince(t0));
    }
}

void BM_DeletionWindow(benchmark::State& state)
{
    const int lists = static_cast<int>(state.range(0));
    const std::string site = sites().site(lists);
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        klv::TTalloDel window(site, sites().shared(), 0, sites().session(), std::nullopt);
        window.show();
        if (window.lbFiles->count() != lists)
            state.SkipWithError("a list is missing");
        gSeconds[{"deletion window", lists}].push_back(secondsSince(t0));
        window.close();
    }
}

void BM_PrintWindow(benchmark::State& state)
{
    const int lists = static_cast<int>(state.range(0));
    const klv::MainSettings settings = sites().settings(lists);
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        klv::TfrmPrintRep window(settings, nullptr, std::nullopt);
        window.show();
        // Every entry of the type filter in turn, and back to every list.
        for (int entry = 1; entry <= window.cbFilter->count(); ++entry) {
            window.cbFilter->setCurrentIndex(entry % window.cbFilter->count());
            emit window.cbFilter->activated(window.cbFilter->currentIndex());
        }
        if (window.lvLists->topLevelItemCount() != lists)
            state.SkipWithError("a list is missing");
        gSeconds[{"print window", lists}].push_back(secondsSince(t0));
        window.close();
    }
}

void BM_ViewerOpensOneList(benchmark::State& state)
{
    const int lists = static_cast<int>(state.range(0));
    const klv::MainSettings settings = sites().settings(lists);
    const std::string lst = settings.SiteDataPath + "LST/";
    const std::string chosen = lst + klv::lists::listStoreFile(benchlists::savedListName(lists / 2));
    int reporters = 1;
    for (auto _ : state) {
        klv::TReporter2 viewer(settings, sites().session(), nullptr, reporters, std::nullopt);
        viewer.chooseList = [&](const std::string&, const std::string&) {
            return std::optional(std::pair{chosen, chosen});
        };
        const auto t0 = std::chrono::steady_clock::now();
        viewer.mnuOpenClick();
        if (!viewer.listOpen() || viewer.listInfo().rs != 10)
            state.SkipWithError("the list did not open");
        gSeconds[{"viewer", lists}].push_back(secondsSince(t0));
    }
}

BENCHMARK(BM_Browser)->ArgName("lists")->Arg(kCounts[0])->Arg(kCounts[1])->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadLists)
    ->ArgName("lists")
    ->Arg(kCounts[0])
    ->Arg(kCounts[1])
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeletionWindow)
    ->ArgName("lists")
    ->Arg(kCounts[0])
    ->Arg(kCounts[1])
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrintWindow)
    ->ArgName("lists")
    ->Arg(kCounts[0])
    ->Arg(kCounts[1])
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewerOpensOneList)
    ->ArgName("lists")
    ->Arg(kCounts[0])
    ->Arg(kCounts[1])
    ->Arg(kCounts[2])
    ->Iterations(9)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    klv::ScriptedNotifier notifier;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nthe windows on an LST folder of saved lists\n");
    for (const auto& [key, runs] : gSeconds) {
        // The first run reads every list from its store; the later ones the index of what the
        // lists show, and the lists changed since.
        std::printf("%-16s %6d lists: first %8.3f s  min %8.3f s  median %8.3f s", key.first.c_str(), key.second,
                    runs.front(), minOf(runs), medianOf(runs));
        const auto base = gSeconds.find({key.first, kCounts[0]});
        if (base != gSeconds.end() && key.second != kCounts[0])
            std::printf("  ratio to %d lists: of the medians %5.2f", kCounts[0],
                        medianOf(runs) / medianOf(base->second));
        std::printf("\n");
    }
    return 0;
}
