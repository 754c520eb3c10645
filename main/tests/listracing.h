#pragma once
// Two writers of one saved-list name, each in a process of its own, started together: each fills
// a store of its own with its rows (tagged with its letter) and saves them as a list of the LST
// folder, replacing one of that name or not. What each was told, and what the folder holds
// afterwards, against what a list's writers promise:
// - a store has its units file beside it under its own name, and both are one writer's;
// - the list there is whole;
// - a writer told "saved" finds its list there, unless the other was a replacing writer told
//   "saved" after it;
// - the folder holds one list of the name in any case of its letters, and nothing else of the
//   writers' (no temporary file, no staging folder).
// Used by the tests (a few rounds) and by the benchmark that counts many.

#include "dbstru/layouts.h"
#include "main/core/lists/listinfo.h"
#include "main/core/lists/listtables.h"
#include "main/core/lists/savedlists.h"
#include "platform/store/database.h"
#include "platform/text/ascii.h"
#include "testsupport/childprocess.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace listrace {

struct Writer {
    std::string tag;   // "A" or "B": its rows' EXT and its units line
    std::string name;  // the list's name
    klv::lists::ListReplace replace = klv::lists::ListReplace::No;
    int rows = 200;
};

enum class Told { Saved, Exists, Failed, Died };

struct Outcome {
    Told told = Told::Died;
    int64_t endedNs = 0;  // on the system's monotonic clock, which both processes share
    std::string error;
};

struct Findings {
    bool unitsLost = false;              // a store without its own units file
    bool mixed = false;                  // a store and a units file of one name from different writers
    bool notWhole = false;               // a store that cannot be read or lacks rows of its writer
    bool toldOkGone = false;             // a writer told "saved" whose list is not there (nor replaced later)
    bool casePair = false;               // two lists whose names differ only in case
    bool nothingThere = false;           // no list of the name although a writer was told "saved"
    std::vector<std::string> leftovers;  // files of the writers that are no list's
    std::string there;                   // the writer whose list is there ("" none, "?" unknown)

    bool clean() const
    {
        return !unitsLost && !mixed && !notWhole && !toldOkGone && !casePair && !nothingThere && leftovers.empty();
    }
};

inline int64_t monotonicNs()
{
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

namespace detail {

inline bool writeAll(int fd, const void* data, size_t size)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

inline bool readAll(int fd, void* data, size_t size)
{
    char* p = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = ::read(fd, p, size);
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// The writer's process: its rows in a store of its own, ready, then the save once told to go.
[[noreturn]] inline void writerProcess(const std::string& scratch, const std::string& lst, const Writer& w, int ready,
                                       int go, int result)
{
    int32_t told = static_cast<int32_t>(Told::Failed);
    std::string error;
    try {
        std::filesystem::create_directories(scratch);
        klv::Database db(scratch);
        klv::lists::createTableIn(db, "temp", "src", klv::layouts::kCallListRecord);
        {
            klv::Transaction tx(db);
            klv::Statement row = db.prepare("INSERT INTO temp.src (EXT, START, DUR, N_VAL) VALUES (:e, :s, 60, 1)");
            for (int i = 0; i < w.rows; ++i)
                row.bind("e", w.tag).bind("s", i).run();
            tx.commit();
        }
        klv::lists::ListInfo info;
        info.lt = "E";
        info.unit = w.tag;
        info.rs = w.rows;
        char byte = 1;
        writeAll(ready, &byte, 1);
        readAll(go, &byte, 1);
        try {
            klv::lists::saveList(db, "temp.src", lst, w.name, info, {w.tag}, w.replace);
            told = static_cast<int32_t>(Told::Saved);
        } catch (const klv::lists::ListExists&) {
            told = static_cast<int32_t>(Told::Exists);
        }
    } catch (const std::exception& e) {
        error = e.what();
    }
    const int64_t ended = monotonicNs();
    const auto length = static_cast<uint32_t>(error.size());
    writeAll(result, &told, sizeof told);
    writeAll(result, &ended, sizeof ended);
    writeAll(result, &length, sizeof length);
    writeAll(result, error.data(), error.size());
    ::_exit(0);
}

// The rows' writer and count of a store, and whether it is a list at all.
struct StoreRows {
    std::string tag;
    int64_t rows = 0;
    bool readable = false;
};

inline StoreRows storeRows(const std::string& path)
{
    StoreRows out;
    try {
        klv::Database db = klv::Database::openFile(path);
        klv::Statement q = db.prepare("SELECT MIN(EXT), MAX(EXT), COUNT(*) FROM \"list.dbf\"");
        if (q.next()) {
            out.tag = q.field(0).text() == q.field(1).text() ? q.field(0).text() : "?";
            out.rows = q.field(2).integer();
            out.readable = true;
        }
    } catch (const klv::DbError&) {
        out.readable = false;
    }
    return out;
}

inline std::string unitsTag(const std::string& path)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return "";
    std::string text;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buffer[256];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            text.append(buffer, n);
        std::fclose(f);
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

}  // namespace detail

// The two writers started together, each saving into lst from a store of its own made under
// scratch; what each was told.
inline std::pair<Outcome, Outcome> race(const std::string& scratch, const std::string& lst, const Writer& a,
                                        const Writer& b)
{
    const Writer* writers[] = {&a, &b};
    int ready[2], go[2], result[2][2];
    if (::pipe(ready) != 0 || ::pipe(go) != 0 || ::pipe(result[0]) != 0 || ::pipe(result[1]) != 0)
        return {};
    pid_t pids[2] = {-1, -1};
    for (int i = 0; i < 2; ++i) {
        pids[i] = ::fork();
        if (pids[i] == 0)
            detail::writerProcess(scratch + writers[i]->tag + "/", lst, *writers[i], ready[1], go[0], result[i][1]);
    }
    for (int fd : {ready[1], go[0], result[0][1], result[1][1]})
        ::close(fd);
    char byte = 0;
    const bool bothReady = detail::readAll(ready[0], &byte, 1) && detail::readAll(ready[0], &byte, 1);
    char gos[2] = {1, 1};
    if (bothReady)
        detail::writeAll(go[1], gos, 2);
    ::close(go[1]);
    ::close(ready[0]);
    Outcome out[2];
    for (int i = 0; i < 2; ++i) {
        int32_t told = 0;
        uint32_t length = 0;
        if (detail::readAll(result[i][0], &told, sizeof told) && detail::readAll(result[i][0], &out[i].endedNs, 8)
            && detail::readAll(result[i][0], &length, sizeof length)) {
            out[i].told = static_cast<Told>(told);
            out[i].error.resize(length);
            detail::readAll(result[i][0], out[i].error.data(), length);
        }
        ::close(result[i][0]);
        if (pids[i] > 0 && !klv::testing::waitForChild(pids[i]))
            out[i].told = Told::Died;
    }
    std::filesystem::remove_all(scratch + a.tag);
    std::filesystem::remove_all(scratch + b.tag);
    return {out[0], out[1]};
}

// What the folder holds after a race of a and b, told as outcomes says; siteFolder holds lst (its
// staging folders are the writers' too).
inline Findings examine(const std::string& siteFolder, const std::string& lst, const Writer& a, const Writer& b,
                        const std::pair<Outcome, Outcome>& told)
{
    namespace fs = std::filesystem;
    Findings f;
    const std::string key = klv::asciiLowered(a.name);
    std::vector<std::string> stores, units;
    for (const auto& e : fs::directory_iterator(lst)) {
        const std::string file = e.path().filename().string();
        if (e.is_directory()) {
            // The folder of the programs' own files holds nothing of a writer once both ended
            // but what lasts (the names' index).
            for (const auto& inner : fs::recursive_directory_iterator(e.path()))
                if (!inner.path().filename().string().starts_with("names.sqlite"))
                    f.leftovers.push_back(inner.path().string());
            continue;
        }
        if (klv::lists::isStoreFile(file))
            continue;
        if (const auto list = klv::lists::listOfStoreFile(file); list && klv::asciiLowered(*list) == key)
            stores.push_back(*list);
        else if (klv::endsWithNoCase(file, ".txt") && klv::asciiLowered(file.substr(0, file.size() - 4)) == key)
            units.push_back(file.substr(0, file.size() - 4));
        else
            f.leftovers.push_back(file);
    }
    for (const auto& e : fs::directory_iterator(siteFolder))
        if (e.path().filename().string().starts_with(".klvstaging"))
            f.leftovers.push_back(e.path().string());
    f.casePair = stores.size() > 1 || units.size() > 1;
    for (const std::string& name : units)
        if (std::find(stores.begin(), stores.end(), name) == stores.end())
            f.leftovers.push_back(name + ".txt");
    const auto rowsOf = [&](const std::string& tag) { return tag == a.tag ? a.rows : b.rows; };
    for (const std::string& name : stores) {
        const detail::StoreRows rows = detail::storeRows(lst + klv::lists::listStoreFile(name));
        f.notWhole = f.notWhole || !rows.readable || rows.tag == "?" || rows.rows != rowsOf(rows.tag);
        const std::string unitsTag = detail::unitsTag(lst + name + ".txt");
        f.unitsLost = f.unitsLost || unitsTag.empty();
        f.mixed = f.mixed || (!unitsTag.empty() && unitsTag != rows.tag);
        f.there = stores.size() == 1 ? rows.tag : "?";
    }
    const Outcome* outcomes[] = {&told.first, &told.second};
    const Writer* writers[] = {&a, &b};
    for (int i = 0; i < 2; ++i) {
        if (outcomes[i]->told != Told::Saved)
            continue;
        if (stores.empty()) {
            f.nothingThere = true;
            continue;
        }
        if (f.there == writers[i]->tag)
            continue;
        const Outcome& other = *outcomes[1 - i];
        const bool replacedLater = writers[1 - i]->replace == klv::lists::ListReplace::Yes && other.told == Told::Saved
            && other.endedNs > outcomes[i]->endedNs && f.there == writers[1 - i]->tag;
        f.toldOkGone = f.toldOkGone || !replacedLater;
    }
    return f;
}

// Empties the list folder for the next round (its files and the programs' folder in it).
inline void clearFolder(const std::string& lst)
{
    for (const auto& e : std::filesystem::directory_iterator(lst))
        std::filesystem::remove_all(e.path());
}

}  // namespace listrace
