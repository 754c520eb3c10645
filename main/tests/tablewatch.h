// What a walk through the windows changed in the tables of an installation: each folder's store
// is watched through a connection of its own, whose data version tells cheaply whether anybody
// wrote since the last look; only then are its tables read whole and compared.
#pragma once

#include "platform/store/database.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace walktest {

class TableWatch {
public:
    // folders: a name for each folder ("shared", "site", "dat") and its path. A table is then
    // named "site/UGYFEL.DBF", as the folder's store lists it.
    explicit TableWatch(std::map<std::string, std::string> folders) : folders_(std::move(folders))
    {
        for (const auto& [name, path] : folders_) {
            Watched& w = watched_[name];
            w.db = std::make_unique<klv::Database>(path);
            w.version = dataVersion(*w.db);
            w.digests = digests(*w.db);
        }
    }

    // The tables whose rows changed (or that came or went) since the last look.
    std::set<std::string> changed()
    {
        std::set<std::string> out;
        for (auto& [name, w] : watched_) {
            const int64_t version = dataVersion(*w.db);
            if (version == w.version)
                continue;
            w.version = version;
            std::map<std::string, size_t> now = digests(*w.db);
            for (const auto& [table, digest] : now)
                if (!w.digests.count(table) || w.digests.at(table) != digest)
                    out.insert(name + "/" + table);
            for (const auto& [table, digest] : w.digests)
                if (!now.count(table))
                    out.insert(name + "/" + table);
            w.digests = std::move(now);
        }
        return out;
    }

private:
    struct Watched {
        std::unique_ptr<klv::Database> db;
        int64_t version = 0;
        std::map<std::string, size_t> digests;
    };

    static int64_t dataVersion(klv::Database& db)
    {
        klv::Statement st = db.prepare("PRAGMA data_version");
        return st.next() ? st.field(0).integer() : 0;
    }

    static std::map<std::string, size_t> digests(klv::Database& db)
    {
        std::map<std::string, size_t> out;
        for (const std::string& table : db.listTables()) {
            std::string rows;
            klv::Statement st = db.prepare("SELECT * FROM " + klv::quoteIdent(table) + " ORDER BY rowid");
            while (st.next()) {
                for (int i = 0; i < st.columnCount(); ++i)
                    rows += (st.field(i).isNull() ? std::string("\x01") : st.field(i).value().toString()) + '\x1f';
                rows += '\x1e';
            }
            out[table] = std::hash<std::string>{}(rows);
        }
        return out;
    }

    std::map<std::string, std::string> folders_;
    std::map<std::string, Watched> watched_;
};

}  // namespace walktest
