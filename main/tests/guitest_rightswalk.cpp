// The rights hold on every way a person finds and on every write they guard, and the ways are
// found by walking the windows, not read from a list. First the program is walked with every
// right on the priced sample: in every window every command, button, key and list is used; what
// opened what is recorded, and which tables each command changed. The windows that an entry's own
// menu commands open are that entry's windows; the tables an entry guards are named below, each
// with every entry whose windows keep it. Then for each entry in turn, and for each set of entries
// that keep a table together, a level-3 user whose menu.db rows forbid them walks again from the
// main window, into every window on the ways that led to one of their windows or to a command that
// changed one of their tables: there every command is used, those that led on or wrote enabled
// first where the level's rights grey them (as a control left enabled by mistake would let a
// person use them). None of their windows opens, and none of their tables changes.
#include "main/tests/pricedsample.h"
#include "main/tests/shelltesting.h"

#include "main/core/lists/savedlists.h"
#include "main/core/users/commandpaths.h"
#include "main/core/users/mainmenu.h"
#include "main/tests/menurightstesting.h"
#include "main/tests/tablewatch.h"
#include "main/ui/lists/listfileoutput.h"
#include "platform/fs/paths.h"
#include "platform/gui/messagewindows.h"
#include "platform/text/ascii.h"
#include "testsupport/gui/windowwalk.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <map>
#include <set>
#include <vector>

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

    // The stores a walk may change: the shared data folder, the site's and its monthly tables'.
    static std::map<std::string, std::string> watchedFolders()
    {
        return {{"shared", sample_->shared()}, {"site", sample_->site()}, {"dat", sample_->site() + "DAT/"}};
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

// The tables each rights entry guards, by name in the shared or the site folder ("dat/" the site's
// monthly call tables), each with every entry whose windows write it: the windows of the entries of
// a row may change its tables, nothing else a user reaches.
struct Guard {
    std::set<std::string> entries;
    std::vector<std::string> tables;
};
const std::vector<Guard>& guards()
{
    static const std::vector<Guard> all = {
        {{"mnuWorkPref"}, {"user.db"}},
        {{"mnuPasswSet"}, {"ppp.db", "dscr.db", "menu.db"}},
        {{"mnuBatchSet"}, {"BATMAIN.DB", "BATUNIT.DB", "BATMAIL.DB", "BATMAILS.DB", "BATNODS.DB", "BATFILE.DB"}},
        {{"mnuInterCity"}, {"kodnvar.db"}},
        {{"mnuTavKod"}, {"kodok.db", "helynev.db"}},
        // The package's place choices and tariffs, cloned with a new package.
        {{"mnuTavKod", "mnuSzolg"}, {"csomag.db"}},
        {{"mnuDij", "mnuSzolg"}, {"tblDij.db"}},
        {{"mnuDij"}, {"DIJCSOP.DB", "tblZName.DB"}},
        {{"mnuSzolg"}, {"szolgn.db", "szolg.db", "szolgx.db"}},
        {{"mnuPrimer"}, {"Primer.db"}},
        // The site's record: its settings, its localisation, the default package of its trunks.
        {{"mnuSites", "mnuHon", "mnuCoGroup"}, {"SYS.DBF"}},
        {{"mnuSites"}, {"KOZPONT.DB"}},
        {{"mnuCoGroup", "mnuHon"}, {"COGRP.DB"}},
        {{"mnuCoGroup", "mnuStruct"}, {"PABX4.DBF"}},
        {{"mnuStruct"}, {"CSOPORT.DBF", "mellek.dbf", "pinkod.dbf"}},
        {{"mnuAccount"}, {"account.dbf"}},
        {{"mnuHoliday"}, {"tblHld.db"}},
        // The register, kept in its window and on F9, and marked from the called numbers.
        {{"mnuNumbers", "mnuCalled"}, {"UGYFEL.DBF"}},
        {{"mnuNumbers"}, {"TSZCS.DBF"}},
        {{"mnuDisCount"}, {"DISCNT.DBF"}},
        // The monthly calls: edited, re-priced, relocated to the structure.
        {{"mnuCallData", "mnuRecalc", "mnuStruct"}, {"dat/TO*.dbf", "dat/TI*.dbf"}},
        {{"mnuMobEszk", "mnuImp"}, {"TESZKOZ.DB"}},
        {{"mnuImp", "mnuOutgo"}, {"TMOBIL.DBF"}},
        {{"mnuTotalRep"}, {"kkrt.dbf"}},
        {{"mnuHotel"}, {"hotel13.db"}},
    };
    return all;
}

// Whether a watched table ("site/UGYFEL.DBF", "dat/TO261100.dbf") is one a guard names.
bool guardedTable(const std::string& pattern, const std::string& watched)
{
    const size_t slash = watched.find('/');
    const std::string folder = watched.substr(0, slash), table = watched.substr(slash + 1);
    if (klv::startsWithNoCase(pattern, "dat/"))
        return folder == "dat" && klv::paths::wildcardMatch(pattern.substr(4), table);
    return folder != "dat" && klv::equalsNoCase(pattern, table);
}

// The saved lists are guarded by the right to delete them: none that was there goes.
const std::string kListDeletion = "mnuLstDel";

// A command under way, as the walk reports it.
using Chain = std::vector<TriggerWalk::Opening>;

std::string chainText(const Chain& chain)
{
    std::string text;
    for (const TriggerWalk::Opening& o : chain)
        text += (text.empty() ? "" : " > ") + o.holder + " / " + o.trigger;
    return text;
}

// The rights entries a command under way answers to: the main menu's command it began with, the
// entry of each path of the table of paths it went through, and the entry whose windows it
// began in.
std::set<std::string> chainEntries(const Chain& chain, const std::map<std::string, std::set<std::string>>& windowsOf)
{
    std::set<std::string> entries;
    for (const TriggerWalk::Opening& o : chain) {
        if (o.holder == klv::kMainWindow) {
            if (const std::string_view e = klv::menuEntryOf(o.control); !e.empty())
                entries.insert(std::string(e));
        }
        // A key path is named by its key ("NVSGrid F9": the F9 of the viewer's grid).
        for (const std::string& control : {o.control, o.trigger.substr(o.trigger.rfind(' ') + 1)})
            try {
                entries.insert(std::string(klv::rightsEntry(o.holder, control)));
            } catch (const std::logic_error&) {
                // a control that is no path of its own
            }
    }
    if (!chain.empty())
        for (const auto& [entry, windows] : windowsOf)
            if (windows.count(chain.front().holder))
                entries.insert(entry);
    return entries;
}

// The tables and files of a site's list folder.
std::set<std::string> savedListEntries(const std::string& site)
{
    const std::string lst = klv::lists::listFolder(site);
    std::set<std::string> out;
    for (const std::string& entry : klv::lists::listFolderEntries(lst, true))
        out.insert(entry);
    return out;
}

TEST_F(RightsWalk, NoForbiddenWindowOpensAndNoGuardedTableChangesOnAnyWayTheWalkFinds)
{
    // Every way, with every right; an entry's windows are those its own menu commands open.
    Graph graph;
    std::map<std::string, std::set<std::string>> entryWindows;
    struct Change {
        std::string table;
        Chain chain;
    };
    std::vector<Change> changes;
    std::map<std::string, std::set<std::string>> closing;
    restore();
    menutest::forbidEntry(sample_->shared(), "");
    {
        klv::TMainForm& main = open(klv::kFullAccess);
        walktest::TableWatch watch(watchedFolders());
        TriggerWalk walk;
        configure(walk);
        walk.fired = [&](const Chain& chain) {
            for (const std::string& table : watch.changed())
                changes.push_back({table, chain});
        };
        walk.walk(main);
        closing = walk.closingCommands();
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

    // The writes with every right: each guarded table changed by a command that answers to one of
    // its entries (else the table names too few, or a write goes round its right), and F9 in the
    // viewer among the register's writers.
    std::map<std::string, std::vector<Chain>> writers;  // by guard table pattern
    for (const Change& c : changes)
        for (const Guard& g : guards())
            for (const std::string& pattern : g.tables) {
                if (!guardedTable(pattern, c.table))
                    continue;
                writers[pattern].push_back(c.chain);
                const std::set<std::string> by = chainEntries(c.chain, entryWindows);
                EXPECT_TRUE(std::any_of(g.entries.begin(), g.entries.end(),
                                        [&](const std::string& e) { return by.count(e) > 0; }))
                    << c.table << " changed by " << chainText(c.chain) << ", which answers to "
                    << ::testing::PrintToString(by) << ", none of " << ::testing::PrintToString(g.entries);
            }
    EXPECT_TRUE(std::any_of(writers["UGYFEL.DBF"].begin(), writers["UGYFEL.DBF"].end(), [](const Chain& c) {
        return c.back().holder == "Reporter2" && c.back().trigger == "NVSGrid F9";
    })) << "F9 did not write the register with every right";

    // One walk for each entry alone, and one for each set of entries that keep a table together.
    std::vector<std::set<std::string>> walks;
    for (const auto& [entry, windows] : entryWindows)
        walks.push_back({entry});
    for (const Guard& g : guards())
        if (std::find(walks.begin(), walks.end(), g.entries) == walks.end())
            walks.push_back(g.entries);
    if (std::find(walks.begin(), walks.end(), std::set<std::string>{kListDeletion}) == walks.end())
        walks.push_back({kListDeletion});

    for (const std::set<std::string>& forbidden : walks) {
        std::set<std::string> windows;
        for (const std::string& e : forbidden)
            windows.insert(entryWindows[e].begin(), entryWindows[e].end());
        std::vector<std::string> tables;
        std::set<std::string> writerWindows;
        std::set<std::pair<std::string, std::string>> writerCommands;
        for (const Guard& g : guards())
            if (g.entries == forbidden)
                for (const std::string& pattern : g.tables) {
                    tables.push_back(pattern);
                    for (const Chain& chain : writers[pattern])
                        for (const TriggerWalk::Opening& o : chain) {
                            writerWindows.insert(o.holder);
                            writerCommands.insert({o.holder, o.trigger});
                        }
                }
        SCOPED_TRACE(::testing::PrintToString(forbidden) + " " + ::testing::PrintToString(windows) + " "
                     + ::testing::PrintToString(tables));
        std::set<std::string> targets = windows;
        targets.insert(writerWindows.begin(), writerWindows.end());
        std::set<std::string> ways = waysTo(graph, targets);
        // A writer is walked as with every right, with the windows it opens: what is chosen there
        // (another list in the viewer's browser) may be what the write works on.
        for (const std::string& w : writerWindows) {
            if (windows.count(w))
                continue;
            ways.insert(w);
            for (const auto& [trigger, opened] : graph[w])
                for (const std::string& o : opened)
                    if (!windows.count(o))
                        ways.insert(o);
        }

        restore();
        menutest::forbidEntries(sample_->shared(), forbidden);
        klv::TMainForm& main = open(3);
        notifier.clear();
        const std::set<std::string> listsBefore = savedListEntries(sample_->site());
        walktest::TableWatch watch(watchedFolders());
        TriggerWalk walk;
        configure(walk);
        walk.closeLast(closing);
        walk.walkWindow = [&](const std::string& w) { return ways.count(w) > 0; };
        // In a window on the ways the commands that led on or wrote with every right are used,
        // enabled first where the level's rights grey them; those that opened nothing are used as
        // shown, since what they do may be what writes or leads on; those that opened only
        // windows off the ways are left (the window would be closed at once, and its opener may
        // close with it).
        walk.use = [&](const std::string& holder, const std::string& trigger) {
            if (writerCommands.count({holder, trigger}))
                return TriggerWalk::Use::Forced;
            const auto in = graph.find(holder);
            if (in == graph.end() || !in->second.count(trigger))
                return TriggerWalk::Use::AsShown;
            const std::set<std::string>& opens = in->second.at(trigger);
            if (anyIn(opens, targets) || anyIn(opens, ways))
                return TriggerWalk::Use::Forced;
            return TriggerWalk::Use::Skip;
        };
        std::vector<std::string> opened, changed;
        std::set<std::string> reached;
        walk.opened = [&](QWidget*, const TriggerWalk::Opening& o) {
            reached.insert(o.holder + " / " + o.trigger + " -> " + o.opened);
            if (windows.count(o.opened))
                opened.push_back(o.holder + " / " + o.trigger + " -> " + o.opened);
        };
        walk.fired = [&](const Chain& chain) {
            for (const std::string& table : watch.changed())
                for (const std::string& pattern : tables)
                    if (guardedTable(pattern, table))
                        changed.push_back(table + " by " + chainText(chain));
        };
        walk.walk(main);
        EXPECT_THAT(opened, ::testing::IsEmpty());
        EXPECT_THAT(changed, ::testing::IsEmpty());
        if (forbidden.count(kListDeletion)) {
            std::vector<std::string> gone;
            const std::set<std::string> after = savedListEntries(sample_->site());
            std::set_difference(listsBefore.begin(), listsBefore.end(), after.begin(), after.end(),
                                std::back_inserter(gone));
            EXPECT_THAT(gone, ::testing::IsEmpty());
        }
        if (forbidden == std::set<std::string>{"mnuBrowse"}) {
            // The viewer of a list of units and of a hotel stay list were reached, and their open
            // command told the refusal.
            EXPECT_THAT(
                reached,
                ::testing::IsSupersetOf({"ReportForm / OkBtn -> Reporter2", "MainForm / mnuHotel -> Reporter2"}));
            EXPECT_THAT(notifier.texts(),
                        ::testing::Contains("A jogosultsági szintje ezt nem engedi meg: Listák tallózása"));
        }
        if (forbidden == std::set<std::string>{"mnuNumbers", "mnuCalled"}) {
            // F9 was used in the viewer, and told the refusal.
            EXPECT_THAT(reached, ::testing::Contains("ReportForm / OkBtn -> Reporter2"));
            EXPECT_THAT(notifier.texts(),
                        ::testing::Contains("A jogosultsági szintje ezt nem engedi meg: Ügyfél számok"));
        }
        mainForm.reset();
    }
}

}  // namespace

SHELLTEST_MAIN()
