// The first open of an earlier version's LST store of 10,000 and 30,000 saved lists (each a
// 22-column list table of ten calls and its information table in the folder's one store, with its
// units file): every list moved into a store of its own. Prints the times (min and median of the
// runs), how long the first list took to show its progress, and the ratio of each count's time to
// the smallest count's, by the clock and by processor time (which a busy machine changes less).
// KLV_BENCH_LISTS sets the counts ("10000,30000,100000"), KLV_BENCH_ROUNDS the runs of each (3
// unless set), KLV_BENCH_MODELS a folder that keeps the earlier version's folders between runs.
// KLV_BENCH_SHARED_PAGES=1 makes each earlier version's store in seconds rather than hours: its
// lists' tables are entered in its schema as the earlier version made them, all of them over the
// first list's pages (their rows alike in any case), which the move reads as it reads any.

#include "dbstru/layouts.h"
#include "main/bench/savedlistfolders.h"
#include "main/core/lists/listinfo.h"
#include "main/core/lists/oldliststore.h"
#include "main/core/lists/savedlists.h"
#include "platform/fs/filecontent.h"
#include "platform/store/database.h"
#include "testsupport/benchtimes.h"
#include "testsupport/tempfolder.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using klv::testing::medianOf;
using klv::testing::minOf;
using klv::testing::secondsSince;

constexpr int kCalls = 10;

class OldFolder {
public:
    // The earlier version's folder of `lists` lists: made once, or taken from KLV_BENCH_MODELS
    // where a run before left it (each table made reads the whole schema, so a store of 100,000
    // lists takes hours to make).
    explicit OldFolder(int lists) : site_(temp_.sub("SITE"))
    {
        const char* models = std::getenv("KLV_BENCH_MODELS");
        model_ = models ? std::string(models) + "/" + std::to_string(lists) + "/" : temp_.sub("model");
        if (std::filesystem::exists(model_ + "complete"))
            return;
        std::filesystem::create_directories(model_);
        klv::Database db(model_);
        db.exec("PRAGMA mmap_size = 1073741824; PRAGMA cache_size = -262144");
        klv::Transaction tx(db);
        const std::string unit = "[1000] Employee 0";
        const char* sharedEnv = std::getenv("KLV_BENCH_SHARED_PAGES");
        const bool shared = sharedEnv && std::string(sharedEnv) == "1";
        int64_t listRoot = 0, infoRoot = 0;  // the first list's pages, where the lists share them
        // A table of the store that is no list, which stays.
        db.exec(klv::layouts::createTableSql("export.dbf", klv::layouts::kCallListRecord));
        for (int i = 0; i < lists; ++i) {
            const std::string name = benchlists::savedListName(i);
            const std::string listSql = klv::layouts::createTableSql(name + ".dbf", klv::layouts::kCallListRecord);
            const std::string infoSql = klv::layouts::createTableSql(name + ".db", klv::layouts::kListInfo);
            if (shared && i > 0) {
                klv::Statement enter =
                    db.prepare("INSERT INTO main.sqlite_schema (type, name, tbl_name, rootpage, sql) "
                               "VALUES ('table', :name, :name, :root, :sql)");
                enter.bind("name", name + ".dbf").bind("root", listRoot).bind("sql", listSql).run();
                enter.bind("name", name + ".db").bind("root", infoRoot).bind("sql", infoSql).run();
            } else {
                std::string sql = listSql + "; INSERT INTO " + klv::quoteIdent(name + ".dbf")
                    + " (EXT, DDATE, START, DUR, CALLED, N_VAL, OFFICIAL, OO) VALUES ";
                for (int c = 0; c < kCalls; ++c)
                    sql += std::string(c ? ", " : "") + "('1000', '2022-01-05', " + std::to_string(8 * 3600 + c)
                        + ", 60, '0612345678', 2.5, 'I', 'I')";
                sql += "; " + infoSql + "; INSERT INTO " + klv::quoteIdent(name + ".db")
                    + " (LT, UNIT, RS) VALUES ('E', '" + unit + "', " + std::to_string(kCalls) + ")";
                db.exec(sql);
            }
            if (shared && i == 0) {
                klv::Statement roots = db.prepare("SELECT name, rootpage FROM main.sqlite_schema WHERE type = 'table'");
                while (roots.next())
                    (roots.field(0).text() == name + ".dbf" ? listRoot : infoRoot) = roots.field(1).integer();
                // The schema written as rows from here on; the store is read anew once made.
                db.exec("PRAGMA writable_schema = ON");
            }
            klv::writeFileAtomic(model_ + name + ".txt", unit + "\r\n", klv::MadeFor::Readers, klv::FileSync::Deferred);
        }
        if (shared) {
            klv::Statement version = db.prepare("PRAGMA schema_version");
            const int64_t next = version.next() ? version.field(0).integer() + 1 : 1;
            version = klv::Statement();
            db.exec("PRAGMA schema_version = " + std::to_string(next) + "; PRAGMA writable_schema = OFF");
        }
        tx.commit();
        klv::writeFileAtomic(model_ + "complete", "");
    }

    // The site's LST folder as the earlier version left it.
    std::string freshFolder()
    {
        const std::string lst = site_ + "LST/";
        std::filesystem::remove_all(lst);
        std::filesystem::copy(model_, lst, std::filesystem::copy_options::recursive);
        std::filesystem::remove(lst + "complete");
        ::sync();
        return lst;
    }

private:
    klv::testing::TempFolder temp_;
    std::string site_, model_;
};

std::vector<int> counts()
{
    const char* env = std::getenv("KLV_BENCH_LISTS");
    std::stringstream in(env ? env : "10000,30000");
    std::vector<int> out;
    for (std::string item; std::getline(in, item, ',');)
        if (const int n = std::atoi(item.c_str()); n > 0)
            out.push_back(n);
    return out;
}

}  // namespace

int main()
{
    const char* roundsEnv = std::getenv("KLV_BENCH_ROUNDS");
    const int rounds = roundsEnv ? std::max(1, std::atoi(roundsEnv)) : 3;
    std::map<int, std::vector<double>> seconds, first, last, processor;
    for (const int lists : counts()) {
        OldFolder folder(lists);
        for (int r = 0; r < rounds; ++r) {
            const std::string lst = folder.freshFolder();
            const auto t0 = std::chrono::steady_clock::now();
            const double cpu0 = klv::testing::processorSeconds();
            bool shown = false;
            double lastShown = 0;
            const klv::lists::OldListsMove moved = klv::lists::moveOldLists(lst, [&](size_t done, size_t total) {
                if (!shown)
                    first[lists].push_back(secondsSince(t0));
                shown = true;
                if (done == total)
                    lastShown = secondsSince(t0);
            });
            seconds[lists].push_back(secondsSince(t0));
            processor[lists].push_back(klv::testing::processorSeconds() - cpu0);
            last[lists].push_back(lastShown);
            if (moved.moved != static_cast<size_t>(lists) || klv::lists::savedLists(lst).size() != moved.moved) {
                std::fprintf(stderr, "%d lists: %zu moved\n", lists, moved.moved);
                return 1;
            }
            std::printf("%6d lists moved in %8.2f s (processor %.2f s; the last list's progress after %.2f s)\n", lists,
                        seconds[lists].back(), processor[lists].back(), lastShown);
            std::fflush(stdout);
        }
    }
    std::printf("\n");
    const auto smallest = seconds.begin();
    for (const auto& [lists, runs] : seconds) {
        std::printf("%6d lists: min %8.2f s  median %8.2f s (processor %.2f s); first progress after %.2f s (median)",
                    lists, minOf(runs), medianOf(runs), medianOf(processor[lists]), medianOf(first[lists]));
        if (lists != smallest->first)
            std::printf("; %.2fx the time of %d (processor %.2fx) for %.1fx the lists",
                        medianOf(runs) / medianOf(smallest->second), smallest->first,
                        medianOf(processor[lists]) / medianOf(processor[smallest->first]),
                        static_cast<double>(lists) / smallest->first);
        std::printf("\n");
    }
    return 0;
}
