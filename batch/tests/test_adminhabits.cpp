// Administrators' habits (writerharness.h), each against real "klvbatch /closeafter" runs while a
// collector writes, with the invariant checked exactly: the site's route set through a link or
// spelt another way, the installation moved or copied, its data folder restored from a backup,
// the record of how far the file was read deleted or damaged, and the collection folder swapped
// for a link while the runs go on.

#include "batch/tests/writerharness.h"
#include "calc/tests/importfixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace writertest;

// The site's route set through a link, with "./", with "//" and without its trailing slash: the
// file is one read, whatever names reach it, and each run files only what is new.
TEST_F(WriterHabits, TheRouteSpeltAnotherWay)
{
    HeldFile collector(dataFile());
    const std::string root = route;  // ends with "/"
    const std::string plain = root.substr(0, root.size() - 1);
    fs::create_symlink(plain, temp.path() + "link");
    int next = 0;
    for (const std::string& spelling : {root, temp.path() + "link/", plain + "/./",
                                        temp.path() + "/" + plain.substr(temp.path().size()) + "//", plain}) {
        SCOPED_TRACE(spelling);
        siteField("ROUTE", spelling);
        collector.write(next, next + 20);
        next += 20;
        run();
        EXPECT_EQ(filed(), next);
    }
    collector.close();
    finish(next, "the route spelt another way");
}

// The installation moved to another folder, then copied to one more and the route set to the
// copy: each finds how far the file was read, the collector writing into the copy from then on.
TEST_F(WriterHabits, TheInstallationMovedAndCopied)
{
    auto collector = std::make_unique<HeldFile>(dataFile());
    collector->write(0, 20);
    run();
    fs::create_directories(temp.path() + "moved");
    fs::rename(shared, temp.path() + "moved/_data");
    fs::rename(route, temp.path() + "moved/coll");
    useInstallationAt(temp.path() + "moved/");
    collector->write(20, 40);
    run();
    EXPECT_EQ(filed(), 40);

    fs::copy(temp.path() + "moved", temp.path() + "copy", fs::copy_options::recursive);
    useInstallationAt(temp.path() + "copy/");
    collector.reset();
    appendByName(dataFile(), 40, 60);
    run();
    run();
    appendByName(dataFile(), 60, 70);
    drain(Runner::CloseAfter, 70);
    expectEveryRecordFiledOnce(70, "the installation moved, then copied");
}

// The data folder put back from a backup made two imports earlier: the calls filed since then are
// gone with it, and the next runs file them again, once.
TEST_F(WriterHabits, TheDataFolderRestoredFromABackup)
{
    HeldFile collector(dataFile());
    collector.write(0, 20);
    run();
    fs::copy(shared, temp.path() + "backup", fs::copy_options::recursive);
    collector.write(20, 40);
    run();
    collector.write(40, 50);
    run();
    EXPECT_EQ(filed(), 50);
    fs::remove_all(shared);
    fs::copy(temp.path() + "backup", shared, fs::copy_options::recursive);
    EXPECT_EQ(filed(), 20);
    collector.write(50, 60);
    run();
    collector.close();
    finish(60, "the data folder restored from a backup");
}

// The record of how far the file was read deleted, or its size or digests damaged, between two
// runs: the file is read from its start, and the calls filed before are passed over.
TEST_F(WriterHabits, TheRecordsRowDeletedOrDamaged)
{
    HeldFile collector(dataFile());
    collector.write(0, 20);
    run();
    int next = 20;
    for (const char* damage :
         {"DELETE FROM rawprogress", "UPDATE rawprogress SET SIZE = SIZE - 7",
          "UPDATE rawprogress SET SIZE = SIZE + 1000", "UPDATE rawprogress SET HEAD = 'x', TAIL = 'y'"}) {
        SCOPED_TRACE(damage);
        exec(dat(), damage);
        collector.write(next, next + 20);
        next += 20;
        run();
        EXPECT_EQ(filed(), next);
    }
    EXPECT_TRUE(saidPassedOver());
    collector.close();
    finish(next, "the record's row deleted or damaged");
}

// The collection folder swapped again and again for a link to a folder outside (holding a link to
// a file of someone else) while the runs go on: nothing outside is read or written, and every
// record is filed once.
TEST_F(WriterHabits, TheCollectionFolderSwappedForALinkWhileRunsGoOn)
{
    const std::string outside = temp.sub("outside");
    const std::string secret = temp.sub("private") + "secret.txt";
    writeFile(secret, recordText(9000) + "\r\nthe owner's line\r\n");
    ::chmod(secret.c_str(), 0600);
    fs::create_symlink(secret, outside + "tele.wrk");
    writeFile(outside + "tele.dat", records(9100, 9110));
    const auto listing = [&] {
        std::map<std::string, std::string> files;
        for (const auto& e : fs::directory_iterator(outside))
            files[e.path().filename().string()] = fs::is_symlink(e.symlink_status()) ? "link" : readFile(e.path());
        return files;
    };
    const auto before = listing();

    HeldFile collector(dataFile());
    collector.write(0, 20);
    run();
    const std::string folder = collection.substr(0, collection.size() - 1);
    std::atomic<bool> stop{false};
    std::thread swapper([&] {
        while (!stop) {
            std::error_code ec;
            fs::rename(folder, folder + ".real", ec);
            fs::create_symlink(outside, folder, ec);
            std::this_thread::sleep_for(2ms);
            fs::remove(folder, ec);
            fs::rename(folder + ".real", folder, ec);
            std::this_thread::sleep_for(1ms);
        }
    });
    int next = 20;
    for (int round = 0; round < 8; ++round) {
        collector.write(next, next + 10);
        next += 10;
        run();
    }
    stop = true;
    swapper.join();
    collector.close();
    finish(next, "the collection folder swapped for a link");
    std::cout << "[writer] runs that found the collection folder a link: " << refusedRuns() << "\n";
    EXPECT_EQ(listing(), before) << "nothing outside written";
    EXPECT_EQ(one(dat(), "SELECT COUNT(*) FROM \"TO240300.dbf\" WHERE CALLED >= '0630009000'"), "0")
        << "nothing outside read";
    EXPECT_EQ(readFile(collection + "hibas.txt").find("the owner's line"), std::string::npos);
}

}  // namespace
