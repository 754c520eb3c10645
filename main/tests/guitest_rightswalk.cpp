// The rights hold on every way a person finds, and the ways are found by walking the windows, not
// read from a list. First the program is walked with every right on the priced sample: in every
// window every command, button, key and list is used, and what opened what is recorded; the
// windows that an entry's own menu commands open are that entry's windows. Then for each rights
// entry in turn, a level-3 user whose menu.db row forbids it walks again from the main window, into
// the windows on the ways that led to one of the entry's windows only: there the commands that led
// on are used (enabled first where the level's rights grey them, as a control left enabled by
// mistake would let a person use them), and those that opened nothing, since what they choose may
// be what leads on. None of the entry's windows opens.
#include "main/tests/pricedsample.h"
#include "main/tests/shelltesting.h"

#include "main/core/users/mainmenu.h"
#include "main/tests/menurightstesting.h"
#include "main/tests/tablewatch.h"
#include "main/ui/lists/listfileoutput.h"
#include "platform/gui/messagewindows.h"
#include "testsupport/gui/windowwalk.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <iostream>
#include <map>
#include <set>

namespace {

namespace fs = std::filesystem;
using input::TriggerWalk;

// The sample's calls stay in November 2026.
const klv::DateTime kSetUp{klv::Date{2026, 12, 10}, klv::Time::fromHms(9, 0, 0)};

// The list viewer shows the list its opener hands it: a list just made, a hotel stay list. Of the
// viewer only the list browser, where another list is chosen, answers to the browse right.
const std::set<std::string> kHandedWindows = {"Reporter2"};

using Graph = std::map<std::string, std::map<std::string, std::set<std::string>>>;  // holder, trigger, opened

class RightsWalk : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        sample_ = std::make_unique<sampletest::PricedSample>(kSetUp);
        sample_->collectProposedPeriod();
        const std::string& bin = sample_->data.bin;
        // The plug-ins and the outside import beside the program, as an installation has them.
        for (const char* file : {"libklvchart.so", "libklvdept.so", "libklvlookup.so"})
            fs::copy_file(std::string(KLV_BIN_DIR "/") + file, bin + file);
        fs::copy_file(KLV_TEST_BIN_DIR "/standins/libimpZARK.so", bin + "libimpZARK.so");
        // The walk changes, imports and deletes what it finds: each walk starts from this copy.
        snapshot_ = sample_->data.temp.sub("snapshot");
        for (const std::string& folder : {sample_->data.shared, sample_->data.collection})
            fs::copy(folder, snapshot_ + fs::path(folder).parent_path().filename().string(),
                     fs::copy_options::recursive);
        fs::copy_file(bin + klv::kIniFileName, snapshot_ + klv::kIniFileName);
    }
    static void TearDownTestSuite() { sample_.reset(); }

    RightsWalk() : listFileOpener_(klv::openListFile)
    {
        klv::installMessageWindows();
        notifier.passToWindows(true);
        // A list file written is not handed to the desktop's viewer.
        klv::openListFile = [](const std::string&) {};
    }
    ~RightsWalk() override
    {
        mainForm.reset();
        klv::openListFile = listFileOpener_;
    }

    // The installation as it was before any walk.
    static void restore()
    {
        for (const std::string& folder : {sample_->data.shared, sample_->data.collection}) {
            fs::remove_all(folder);
            fs::copy(snapshot_ + fs::path(folder).parent_path().filename().string(), folder,
                     fs::copy_options::recursive);
        }
        fs::copy_file(snapshot_ + klv::kIniFileName, sample_->data.bin + klv::kIniFileName,
                      fs::copy_options::overwrite_existing);
    }

    klv::TMainForm& open(int level)
    {
        mainForm.reset();
        mainForm = klv::createMainForm(checks, pricing);
        klv::createDataModule(*mainForm);
        klv::createLoginDialog(*mainForm);
        mainForm->session().AccessLevel = level;
        mainForm->session().LoggedUser = "Éva";
        mainForm->show();
        shelltest::waitUntil([this] { return !mainForm->FirstActivation; });
        QApplication::processEvents();
        return *mainForm;
    }

    static void configure(TriggerWalk& walk)
    {
        // The help pages open in a browser.
        walk.skip("mnuHelpCnt");
    }

    klv::ScriptedNotifier notifier;
    klv::DbstruTableChecks checks;
    shelltest::PricingStandIn pricing;
    std::unique_ptr<klv::TMainForm> mainForm;
    std::function<void(const std::string&)> listFileOpener_;

    static std::unique_ptr<sampletest::PricedSample> sample_;
    static std::string snapshot_;
};

std::unique_ptr<sampletest::PricedSample> RightsWalk::sample_;
std::string RightsWalk::snapshot_;

bool anyIn(const std::set<std::string>& names, const std::set<std::string>& in)
{
    return std::any_of(names.begin(), names.end(), [&](const std::string& n) { return in.count(n) > 0; });
}

// The windows on the ways to an entry's windows: those whose command opened one of them or a
// window on such a way; and where a command opened a window on the way after others, those
// others too (the choice made there may be what opened it).
std::set<std::string> waysTo(const Graph& graph, const std::set<std::string>& windows)
{
    std::set<std::string> ways;
    for (bool grown = true; grown;) {
        grown = false;
        for (const auto& [holder, triggers] : graph)
            for (const auto& [trigger, opened] : triggers) {
                if (windows.count(holder) || !(anyIn(opened, windows) || anyIn(opened, ways)))
                    continue;
                grown |= ways.insert(holder).second;
                if (anyIn(opened, ways))
                    for (const std::string& o : opened)
                        if (!windows.count(o))
                            grown |= ways.insert(o).second;
            }
    }
    return ways;
}

TEST_F(RightsWalk, NoWindowOfAForbiddenEntryOpensOnAnyWayTheWalkFinds)
{
    // Every way, with every right; an entry's windows are those its own menu commands open.
    Graph graph;
    std::map<std::string, std::set<std::string>> entryWindows;
    restore();
    menutest::forbidEntry(sample_->shared(), "");
    {
        klv::TMainForm& main = open(klv::kFullAccess);
        TriggerWalk walk;
        configure(walk);
        walk.walk(main);
        for (const TriggerWalk::Opening& o : walk.openings()) {
            graph[o.holder][o.trigger].insert(o.opened);
            if (o.holder == main.objectName().toStdString() && !kHandedWindows.count(o.opened)) {
                const std::string_view entry = klv::menuEntryOf(o.control);
                if (!entry.empty())
                    entryWindows[std::string(entry)].insert(o.opened);
            }
        }
        mainForm.reset();
    }
    // The walk gets to the list viewer that the lists of units and the hotel rooms open, and to
    // the list browser there.
    EXPECT_THAT(graph["ReportForm"]["OkBtn"], ::testing::Contains("Reporter2"));
    EXPECT_THAT(graph["MainForm"]["mnuHotel"], ::testing::Contains("Reporter2"));
    EXPECT_THAT(graph["Reporter2"]["mnuOpen"], ::testing::Contains("frmBrowser"));
    EXPECT_THAT(entryWindows["mnuBrowse"], ::testing::ElementsAre("frmBrowser"));
    EXPECT_GT(entryWindows.size(), 25u) << ::testing::PrintToString(entryWindows);

    for (const auto& [entry, windows] : entryWindows) {
        SCOPED_TRACE(entry + " " + ::testing::PrintToString(windows));
        const std::set<std::string> ways = waysTo(graph, windows);
        restore();
        menutest::forbidEntry(sample_->shared(), entry);
        klv::TMainForm& main = open(3);
        notifier.clear();
        TriggerWalk walk;
        configure(walk);
        walk.walkWindow = [&](const std::string& w) { return ways.count(w) > 0; };
        // The commands that opened a window on the ways are used, enabled where the level's
        // rights grey them; those that opened nothing of ours are used as shown, since what they
        // choose may open the way; the others are left.
        walk.use = [&](const std::string& holder, const std::string& trigger) {
            const auto in = graph.find(holder);
            if (in == graph.end() || !in->second.count(trigger))
                return TriggerWalk::Use::AsShown;
            const std::set<std::string>& opens = in->second.at(trigger);
            if (anyIn(opens, windows) || anyIn(opens, ways))
                return TriggerWalk::Use::Forced;
            return TriggerWalk::Use::Skip;
        };
        std::vector<std::string> opened;
        std::set<std::string> reached;
        walk.opened = [&](QWidget*, const TriggerWalk::Opening& o) {
            reached.insert(o.holder + " / " + o.trigger + " -> " + o.opened);
            if (windows.count(o.opened))
                opened.push_back(o.holder + " / " + o.trigger + " -> " + o.opened);
        };
        walk.walk(main);
        EXPECT_THAT(opened, ::testing::IsEmpty());
        if (entry == "mnuBrowse") {
            // The viewer of a list of units and of a hotel stay list were reached, and their open
            // command told the refusal.
            EXPECT_THAT(
                reached,
                ::testing::IsSupersetOf({"ReportForm / OkBtn -> Reporter2", "MainForm / mnuHotel -> Reporter2"}));
            EXPECT_THAT(notifier.texts(),
                        ::testing::Contains("A jogosultsági szintje ezt nem engedi meg: Listák tallózása"));
        }
        mainForm.reset();
    }
}

TEST_F(RightsWalk, Explore)
{
    restore();
    menutest::forbidEntry(sample_->shared(), "");
    klv::TMainForm& main = open(klv::kFullAccess);
    walktest::TableWatch watch(
        {{"shared", sample_->shared()}, {"site", sample_->site()}, {"dat", sample_->site() + "DAT/"}});
    (void)watch.changed();
    TriggerWalk walk;
    configure(walk);
    std::map<std::string, std::set<std::string>> writers;
    walk.fired = [&](const std::vector<TriggerWalk::Opening>& firing) {
        for (const std::string& t : watch.changed()) {
            std::string chain;
            for (const auto& o : firing)
                chain += o.holder + "/" + o.trigger + " > ";
            writers[t].insert(chain);
        }
    };
    walk.walk(main);
    for (const auto& o : walk.openings())
        std::cout << "OPEN " << o.holder << " / " << o.trigger << " -> " << o.opened << "\n";
    for (const auto& [t, w] : writers) {
        std::cout << "TABLE " << t << "\n";
        for (const auto& c : w)
            std::cout << "    " << c << "\n";
    }
    mainForm.reset();
}

}  // namespace

SHELLTEST_MAIN()
