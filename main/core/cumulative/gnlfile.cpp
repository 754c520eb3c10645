/*
 * Saves and loads a cumulative list as a dBase table. The columns come from the layout of the
 * cumulative totals, plus two computed columns, AFA and BRT. columnMap ties each upper-case column
 * name to a getter, which writeGnlFile uses, and a setter, which readGnlFile uses, so both
 * directions agree on the names. Writing adds the rows one by one through a DbaseWriter and ends
 * with commit. Reading matches the file's own columns to setters by name, so the columns may come
 * in any order or case, and the map ignores columns it does not know.
 */
#include "main/core/cumulative/gnlfile.h"

#include "common/money.h"
#include "common/numtext.h"
#include "dbstru/layouts.h"
#include "main/core/cumulative/cumulativeexport.h"
#include "main/core/cumulative/cumulativerow.h"
#include "platform/dbase/dbasereader.h"
#include "platform/dbase/dbasewriter.h"
#include "platform/text/ascii.h"

#include <cctype>
#include <cstdio>
#include <functional>
#include <map>

namespace klv::cumulative {

namespace {

// The dBase field of a column of the list's layout.
DbaseField fieldOf(const std::string& name, const std::string& type)
{
    // The DECIMAL(%d,%d) pattern must be tried before DECIMAL(%d): for "DECIMAL(12)" it returns 1,
    // not 2, and falls through, while "DECIMAL(12,2)" gives an 'N' field 12 wide with 2 decimals.
    // Any other type text becomes N(20,4), the same shape as AFA and BRT.
    int a = 0, b = 0;
    if (std::sscanf(type.c_str(), "CHAR(%d)", &a) == 1)
        return {name, 'C', a, 0};
    if (std::sscanf(type.c_str(), "DECIMAL(%d,%d)", &a, &b) == 2)
        return {name, 'N', a, b};
    if (std::sscanf(type.c_str(), "DECIMAL(%d)", &a) == 1)
        return {name, 'N', a, 0};
    return {name, 'N', 20, 4};
}

// A column gets only one of the two: writeGnlFile checks text first and calls number otherwise.
struct Access {
    std::function<std::string(const CumulativeRow&)> text;  // text columns
    std::function<double(const CumulativeRow&)> number;     // number columns
};

// How each column reads from a row and goes back into one.
struct ColumnMap {
    // Keyed by the upper-case column name. Every setter takes the field's text, and the numeric
    // setters parse it with '.' as the decimal separator, so text that does not parse becomes 0.
    std::map<std::string, std::function<void(CumulativeRow&, const std::string&)>> set;
    std::map<std::string, Access> get;
};

const ColumnMap& columnMap()
{
    // Built once, on first use; the static initialisation runs a single time even when several
    // threads call this.
    static const ColumnMap map = [] {
        ColumnMap m;
        auto text = [&m](const char* name, std::string CumulativeRow::*member) {
            m.get[name].text = [member](const CumulativeRow& r) { return r.*member; };
            m.set[name] = [member](CumulativeRow& r, const std::string& v) { r.*member = v; };
        };
        auto real = [&m](const char* name, double CumulativeRow::*member) {
            m.get[name].number = [member](const CumulativeRow& r) { return r.*member; };
            m.set[name] = [member](CumulativeRow& r, const std::string& v) {
                r.*member = parseFloatStr(v, '.').value_or(0);
            };
        };
        // Whole-number columns are handed to the writer as double, and on reading the cast
        // truncates, so "12.9" reads back as 12.
        auto whole = [&m](const char* name, int64_t CumulativeRow::*member) {
            m.get[name].number = [member](const CumulativeRow& r) { return static_cast<double>(r.*member); };
            m.set[name] = [member](CumulativeRow& r, const std::string& v) {
                r.*member = static_cast<int64_t>(parseFloatStr(v, '.').value_or(0));
            };
        };
        text("EGYSEG", &CumulativeRow::egyseg);
        text("NEV", &CumulativeRow::nev);
        text("KTGH", &CumulativeRow::ktgh);
        text("PARENT", &CumulativeRow::parent);
        text("DATUM", &CumulativeRow::datum);
        text("EXP", &CumulativeRow::exp);
        text("MASZK", &CumulativeRow::maszk);
        text("MOBIL", &CumulativeRow::mobil);
        whole("DUR", &CumulativeRow::dur);
        whole("DB", &CumulativeRow::db);
        whole("TRX", &CumulativeRow::trx);
        whole("STRL", &CumulativeRow::strl);
        real("OSSZ", &CumulativeRow::ossz);
        real("ELOF", &CumulativeRow::elof);
        real("MOB_ND", &CumulativeRow::mobNd);
        real("MAGAN", &CumulativeRow::magan);
        real("HIVAT", &CumulativeRow::hivat);
        const char* prefixes[] = {"LOC", "MOB", "NAT", "INT"};
        // Each direction d gets three columns named from its prefix: count, charge and seconds,
        // e.g. MOBDB, MOBPR and MOBT for the second direction.
        for (size_t d = 0; d < kDirectionCount; ++d) {
            const std::string p = prefixes[d];
            m.get[p + "DB"].number = [d](const CumulativeRow& r) { return static_cast<double>(r.dir[d].count); };
            m.set[p + "DB"] = [d](CumulativeRow& r, const std::string& v) {
                r.dir[d].count = static_cast<int64_t>(parseFloatStr(v, '.').value_or(0));
            };
            m.get[p + "PR"].number = [d](const CumulativeRow& r) { return r.dir[d].charge; };
            m.set[p + "PR"] = [d](CumulativeRow& r, const std::string& v) {
                r.dir[d].charge = parseFloatStr(v, '.').value_or(0);
            };
            m.get[p + "T"].number = [d](const CumulativeRow& r) { return static_cast<double>(r.dir[d].seconds); };
            m.set[p + "T"] = [d](CumulativeRow& r, const std::string& v) {
                r.dir[d].seconds = static_cast<int64_t>(parseFloatStr(v, '.').value_or(0));
            };
        }
        return m;
    }();
    return map;
}

}  // namespace

void writeGnlFile(const std::vector<const CumulativeRow*>& rows, const std::string& path, int vatPercent)
{
    std::vector<DbaseField> fields;
    for (const layouts::Column& c : layouts::kCumulativeTotals)
        fields.push_back(fieldOf(asciiUppered(c.name), c.type));
    // These two columns are not in the layout and have no map entry; the loop below fills them
    // from ossz.
    fields.push_back({"AFA", 'N', 20, 4});
    fields.push_back({"BRT", 'N', 20, 4});
    DbaseWriter out(path, fields);
    const ColumnMap& map = columnMap();
    for (const CumulativeRow* r : rows) {
        out.addRow();
        for (size_t i = 0; i < fields.size(); ++i) {
            const int at = static_cast<int>(i);
            const std::string& name = fields[i].name;
            // BRT is the net ossz plus this VAT, rounded half to even at 4 decimals, the scale of
            // the BRT field.
            const double vat = vatOf(r->ossz, vatPercent);
            if (name == "AFA")
                out.setNumber(at, vat);
            else if (name == "BRT")
                out.setNumber(at, roundHalfEven(r->ossz + vat, 4));
            else if (auto it = map.get.find(name); it != map.get.end()) {
                if (it->second.text) {
                    const std::string v = it->second.text(*r);
                    // An empty text is not passed on, so the field keeps the writer's empty value.
                    if (!v.empty())
                        out.setText(at, v);
                } else {
                    out.setNumber(at, it->second.number(*r));
                }
            }
        }
    }
    out.commit();
}

std::vector<CumulativeRow> readGnlFile(const std::string& path)
{
    const DbaseTable file = readDbaseFile(path);
    const ColumnMap& map = columnMap();
    std::vector<const std::function<void(CumulativeRow&, const std::string&)>*> setters;
    for (const DbaseFieldInfo& f : file.fields) {
        auto it = map.set.find(asciiUppered(f.name));
        // The setters line up with the file's columns by index. A null entry marks a column the
        // map does not know, and it is skipped on every row. Names are upper-cased first, so "Nev"
        // matches NEV.
        setters.push_back(it == map.set.end() ? nullptr : &it->second);
    }
    std::vector<CumulativeRow> rows;
    rows.reserve(file.rows.size());
    for (const auto& rec : file.rows) {
        CumulativeRow r;
        // Cleared so that a file without an EXP column gives an empty exp rather than a fresh
        // row's default.
        r.exp.clear();
        // A null value leaves that field at the row's default.
        for (size_t i = 0; i < rec.size(); ++i)
            if (setters[i] && rec[i])
                (*setters[i])(r, *rec[i]);
        rows.push_back(std::move(r));
    }
    return rows;
}

}  // namespace klv::cumulative
