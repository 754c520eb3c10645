#include "main/core/masterdata/calleddirectory.h"

#include "common/textlines.h"
#include "platform/fs/filecontent.h"
#include "platform/fs/paths.h"
#include "platform/store/database.h"
#include "platform/text/codepage.h"
#include "platform/text/trim.h"

namespace klv {

namespace {

std::string withExtension(const std::string& path, const std::string& ext)
{
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return path + ext;
    return path.substr(0, dot) + ext;
}

}  // namespace

DirectoryLine splitDirectoryLine(std::string_view line)
{
    DirectoryLine d;
    const size_t semicolon = line.find(';');
    d.number = std::string(trimBlanks(line.substr(0, semicolon)));
    if (semicolon != std::string_view::npos) {
        const std::string_view rest = line.substr(semicolon + 1);
        const size_t dash = rest.find('-');
        d.group = std::string(trimBlanks(rest.substr(0, dash)));
        if (dash != std::string_view::npos)
            d.name = std::string(trimBlanks(rest.substr(dash + 1)));
    }
    if (d.name.empty())
        d.name = d.number;
    return d;
}

std::string storedDirectoryNumber(const std::string& number)
{
    if (number.rfind("36", 0) == 0)
        return "0" + number.substr(1);
    return "00" + number;
}

int ImportCalledDirectory(const std::string& fileName, const std::string& folder)
{
    const FileRead file = readFileBytes(fileName);
    if (!file.exists || !file.result.ok())
        return 0;
    const std::string text = toUtf8Text(file.bytes);

    int added = 0;
    {
        Database db(folder);
        Transaction tx(db);
        Statement exists = db.prepare(R"(SELECT COUNT(*) FROM "ugyfel.dbf" WHERE "telszam" = :telszam)");
        Statement maxKod = db.prepare(R"(SELECT MAX("kod") FROM "tszcs.dbf")");
        Statement groupKod = db.prepare(R"(SELECT "kod" FROM "tszcs.dbf" WHERE "nev" = :nev)");
        Statement insert = db.prepare(
            R"(INSERT INTO "ugyfel.dbf" ("telszam", "nev", "csop", "tip") VALUES (:telszam, :nev, :csop, :tip))");
        Statement update =
            db.prepare(R"(UPDATE "ugyfel.dbf" SET "nev" = :nev, "csop" = :csop WHERE "telszam" = :telszam)");
        Statement newGroup = db.prepare(R"(INSERT INTO "tszcs.dbf" ("nev", "kod") VALUES (:nev, :kod))");

        for (const std::string& fileLine : splitTextLines(text)) {
            const DirectoryLine line = splitDirectoryLine(fileLine);
            if (line.number.empty())
                continue;
            const std::string number = storedDirectoryNumber(line.number);

            int64_t group = 0;
            if (!line.group.empty()) {
                groupKod.bind("nev", line.group);
                if (groupKod.next()) {
                    group = groupKod.field(0).integer();
                    groupKod.reset();
                } else {
                    groupKod.reset();
                    maxKod.next();
                    group = maxKod.field(0).integer(0) + 1;
                    maxKod.reset();
                    newGroup.bind("nev", line.group).bind("kod", group);
                    newGroup.run();
                }
            }
            exists.bind("telszam", number);
            exists.next();
            const bool known = exists.field(0).integer() > 0;
            exists.reset();
            if (known) {
                update.bind("nev", line.name).bind("csop", group).bind("telszam", number);
                update.run();
            } else {
                insert.bind("telszam", number).bind("nev", line.name).bind("csop", group).bind("tip", true);
                insert.run();
                ++added;
            }
        }
        tx.commit();
    }
    // Imported once. The ".old" of an earlier import gives way, or this file would be offered
    // again at every activation; a rename that fails still leaves the file, and the next import
    // then updates, not adds.
    const std::string old = withExtension(fileName, ".old");
    if (paths::fileExists(old))
        paths::removeFile(old);
    paths::renameFile(fileName, old);
    return added;
}

}  // namespace klv
