#include "batch/tests/batchtestkit.h"

#include "batch/core/batchtexts.h"
#include "dbstru/klvdbstru.h"
#include "platform/fs/paths.h"
#include "platform/store/database.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace batchtest {

BatchKit::BatchKit()
{
    bin = temp.sub("bin");
    shared = temp.sub("_data");
    collection = temp.sub("coll");
    CHKDB_SYSDBF(shared.c_str());
    CHKDB_LOGDB(shared.c_str());
    EXPECT_TRUE(notifier.texts().empty()) << "the table checks failed";
}

std::string BatchKit::addSite(const SiteSpec& s, bool createCollectionFolder)
{
    const std::string route = s.route.empty() ? collection : s.route;
    exec(shared, R"(INSERT INTO "sys.dbf" (SysName, Dir, Nod, TIPUS, ONLINE, ROUTE, Sys_ID)
                    VALUES (:name, :dir, '01', :tipus, :online, :route, :id))",
         {{"name", s.name},
          {"dir", s.dir},
          {"tipus", s.tipus},
          {"online", s.online},
          {"route", route},
          {"id", s.sysId}});
    const std::string folder = klv::paths::withTrailingSlash(route + s.dir);
    if (createCollectionFolder)
        std::filesystem::create_directories(folder);
    return folder;
}

void BatchKit::exec(const std::string& folder, const std::string& sql, const klv::Params& params)
{
    klv::Database db(folder);
    db.execute(sql, params);
}

std::string BatchKit::one(const std::string& folder, const std::string& sql)
{
    klv::Database db(folder);
    klv::Statement st = db.prepare(sql);
    return st.next() ? st.field(0).text() : std::string();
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

void writeFile(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

}  // namespace batchtest
