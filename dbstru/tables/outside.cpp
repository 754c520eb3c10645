// Tables of the programs beside the system: the read-out program's settings (qxw640.dbf), the
// collection logs (remlog.dbf, reclog.db) and the download schedule (letolt.db).

#include "dbstru/engine/checkengine.h"
#include "dbstru/engine/singlecheck.h"
#include "dbstru/tables/tables.h"

namespace klv::dbstru {

namespace {

const TableDef& qxw640Def()
{
    static const TableDef def{
        .columns = {{"Minimized", "BOOLEAN"},
                    {"CanClose", "BOOLEAN"},
                    {"Path", "CHAR(80)"},
                    {"Dial", "CHAR(30)"},
                    {"ModemSetUp", "CHAR(30)"},
                    {"BaseAddr", "CHAR(1)"},
                    {"Speed", "CHAR(6)"},
                    {"Ido", "CHAR(5)"},
                    {"TimeTip", "BOOLEAN"},
                    {"LogSize", "INTEGER"},
                    {"LogTel", "CHAR(30)"},
                    {"LogTime", "CHAR(5)"},
                    {"LogPort", "CHAR(1)"},
                    {"LogSpeed", "CHAR(6)"},
                    {"RLogSize", "INTEGER"},
                    {"LogMod", "BOOLEAN"}},
        // One settings row; the program keeps its files in the folder it was checked in.
        .seed =
            [](CheckContext& c) {
                return std::vector<SeedRow>{{{"Minimized", false},
                                             {"CanClose", true},
                                             {"Path", c.args.path},
                                             {"Dial", "QX640"},
                                             {"ModemSetUp", "AT"},
                                             {"BaseAddr", "1"},
                                             {"Speed", "19200"},
                                             {"Ido", Value()},
                                             {"TimeTip", true},
                                             {"LogSize", 1000},
                                             {"LogTel", Value()},
                                             {"LogTime", Value()},
                                             {"LogPort", "1"},
                                             {"LogSpeed", "19200"},
                                             {"RLogSize", 1000},
                                             {"LogMod", false}}};
            },
        // The older layout kept the time in a column named TIME.
        .upgrades = {{.column = "Ido", .add = {{"IDO", "CHAR(5)"}}, .sql = {"UPDATE {T} SET \"IDO\" = \"TIME\""}}},
    };
    return def;
}

const TableDef& remlogDef()
{
    static const TableDef def{.columns = {{"Adat", "CHAR(160)"}}};
    return def;
}

const TableDef& reclogDef()
{
    static const TableDef def{
        .columns = {{"Datum", "TIMESTAMP"},
                    {"Rekord", "INTEGER"},
                    {"Kozpont", "CHAR(20)"},
                    {"Uzenet", "CHAR(60)"},
                    {"File_nev", "CHAR(12)"}},
        // The older layout named the message and the file name Message and FILE.
        .upgrades = {{.column = "Message",
                      .whenPresent = true,
                      .add = {{"Uzenet", "CHAR(60)"}, {"FILE_NEV", "CHAR(12)"}},
                      .sql = {"UPDATE {T} SET \"Uzenet\" = \"Message\", \"File_nev\" = \"FILE\""},
                      .drop = {"Message", "FILE"}}},
    };
    return def;
}

const TableDef& letoltDef()
{
    static const TableDef def{
        .columns = {{"SYSID", "CHAR(20)"}, {"DLIDO", "INTEGER"}, {"DLNAP", "INTEGER"}, {"DLOLD", "INTEGER"}}};
    return def;
}

}  // namespace

void chkQxw640(const std::string& path) { checkOne("Qxw640.dbf: ", path, "qxw640.dbf", qxw640Def(), CheckArgs{}); }

void chkRemlog(const std::string& path) { checkOne("Remlog.dbf: ", path, "remlog.dbf", remlogDef()); }

void chkReclog(const std::string& path) { checkOne("Reclog.db: ", path, "reclog.db", reclogDef()); }

void chkLetolt(const std::string& path)
{
    // This check shows the error text alone.
    checkOne("", path, "letolt.db", letoltDef());
}

}  // namespace klv::dbstru
