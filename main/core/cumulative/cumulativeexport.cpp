// The data sets of the cumulative-list window's exports, and the separated, formatted and
// HTML text writers.

#include "main/core/cumulative/cumulativeexport.h"

#include "common/fieldtext.h"
#include "common/markuptext.h"
#include "common/money.h"
#include "common/textreplace.h"
#include "common/timetext.h"
#include "common/utf8text.h"
#include "export/core/listcursor.h"
#include "export/core/listsource.h"
#include "main/core/cumulative/costlimittable.h"
#include "main/core/cumulative/cumulativerow.h"
#include "platform/fs/atomicfile.h"
#include "platform/text/ascii.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace klv::cumulative {

namespace {

// A list column: its stored upper-case name, its caption, how its values are written and its width
// in characters, which listDataSet copies into ExportField::displayWidth.
struct ListColumn {
    const char* name;
    const char* caption;
    ExportKind kind;
    int width;
};

// The 24 list columns in the display's order.
const std::vector<ListColumn>& listColumns()
{
    // Built once on first use; this order is the default field order that listFieldNames hands
    // out.
    static const std::vector<ListColumn> columns{
        {"EGYSEG", "Egység", ExportKind::Text, 12},
        {"NEV", "Név", ExportKind::Text, 30},
        {"MOBIL", "Mobil száma", ExportKind::Text, 25},
        {"DUR", "Tartam", ExportKind::Duration, 10},
        {"LOCDB", "Helyi", ExportKind::Count, 6},
        {"LOCPR", "Helyi díj", ExportKind::Money, 10},
        {"LOCT", "Helyi idő", ExportKind::Duration, 10},
        {"MOBDB", "Mobil", ExportKind::Count, 6},
        {"MOBPR", "Mobil díj", ExportKind::Money, 10},
        {"MOBT", "Mobil idő", ExportKind::Duration, 10},
        {"MOB_ND", "Mobil egyenleg", ExportKind::Money, 10},
        {"NATDB", "Távols.", ExportKind::Count, 6},
        {"NATPR", "Távols. díj", ExportKind::Money, 10},
        {"NATT", "Távols.idő", ExportKind::Duration, 10},
        {"INTDB", "Nemzetk.", ExportKind::Count, 6},
        {"INTPR", "Nemzetk.díj", ExportKind::Money, 10},
        {"INTT", "Nemzetk.idő", ExportKind::Duration, 10},
        {"DB", "Darab", ExportKind::Money, 6},
        {"OSSZ", "Össz nettó", ExportKind::NetTotal, 10},
        {"AFA", "Áfa", ExportKind::Money, 10},
        {"BRT", "Bruttó", ExportKind::Money, 10},
        {"ELOF", "Elöfizetés", ExportKind::Money, 10},
        {"MAGAN", "Magán", ExportKind::Money, 10},
        {"HIVAT", "Hivatalos", ExportKind::Money, 10},
    };
    return columns;
}

const ListColumn* listColumn(const std::string& name)
{
    // Upper-casing the wanted name lets any case match, so "ossz" finds OSSZ. An unknown name
    // gives nullptr, which listDataSet skips and listFieldCaption answers with the name itself.
    const std::string wanted = asciiUppered(name);
    for (const ListColumn& c : listColumns())
        if (wanted == c.name)
            return &c;
    return nullptr;
}

// The value of a list column of a row.
double listNumber(const CumulativeRow& r, const std::string& name, int vatPercent)
{
    // The prefixes follow the order of r.dir, so "MOBPR" matches at d = 1 and returns
    // r.dir[1].charge; text columns and unknown names fall through to 0.
    static const std::vector<std::string> directions{"LOC", "MOB", "NAT", "INT"};
    for (size_t d = 0; d < directions.size(); ++d) {
        if (name == directions[d] + "DB")
            return static_cast<double>(r.dir[d].count);
        if (name == directions[d] + "PR")
            return r.dir[d].charge;
        if (name == directions[d] + "T")
            return static_cast<double>(r.dir[d].seconds);
    }
    if (name == "DUR")
        return static_cast<double>(r.dur);
    if (name == "DB")
        return static_cast<double>(r.db);
    if (name == "OSSZ")
        return r.ossz;
    if (name == "AFA")
        return vatOf(r.ossz, vatPercent);
    // Gross is net plus the rounded VAT, passed again through roundHalfEven: net 1000 at 27 per
    // cent gives VAT 270, so 1270.
    if (name == "BRT")
        return roundHalfEven(r.ossz + vatOf(r.ossz, vatPercent), 4);
    if (name == "ELOF")
        return r.elof;
    if (name == "MOB_ND")
        return r.mobNd;
    if (name == "MAGAN")
        return r.magan;
    if (name == "HIVAT")
        return r.hivat;
    return 0;
}

// Every kind but Text is a number: its value sits in ExportRecord::numbers and its text is left
// empty.
bool isNumber(ExportKind k) { return k != ExportKind::Text; }

std::string nameIndent(const ExportField& f, const ExportRecord& r, const std::string& unit)
{
    // Only NEV of a row below the top level is indented, by strl blanks before unit: strl 2 gives
    // two blanks. Every caller here passes an empty unit.
    return f.name == "NEV" && r.strl > 0 ? std::string(static_cast<size_t>(r.strl), ' ') + unit : std::string();
}

void writeAll(const std::string& path, const std::string& content)
{
    // The content goes into the file in one write, and the file takes its name only at the commit;
    // a failed open or commit ends the call with an exception.
    AtomicFile out(path);
    exporter::requireOpen(out);
    out.write(content);
    exporter::commitOrThrow(out);
}

}  // namespace

const std::vector<std::string>& listFieldNames()
{
    // Filled once by an immediately run lambda from listColumns, so the names keep the display
    // order and the returned reference stays valid.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (const ListColumn& c : listColumns())
            n.push_back(c.name);
        return n;
    }();
    return names;
}

std::string listFieldCaption(const std::string& name)
{
    const ListColumn* c = listColumn(name);
    return c ? c->caption : name;
}

std::string gridText(const ExportField& f, const ExportRecord& r, size_t i)
{
    switch (f.kind) {
    case ExportKind::Text:
        return r.texts[i];
    case ExportKind::Duration:
        // Seconds are rounded to whole ones before the h:mm:ss text: 3725.4 becomes 3725, shown as
        // 1:02:05.
        return SecToTimeStr(static_cast<int>(std::llround(r.numbers[i])));
    case ExportKind::Count:
        return std::to_string(std::llround(r.numbers[i]));
    case ExportKind::NetTotal:
    case ExportKind::Money:
        break;
    }
    // Money and NetTotal get two decimals, except DB, which has Money kind but is shown as a whole
    // count.
    return f.name == "DB" ? std::to_string(std::llround(r.numbers[i])) : formatFixed(r.numbers[i], 2);
}

// Net times the per cent over 100, rounded half up to one decimal: net 123.45 at 27 gives 33.3315,
// so 33.3.
double vatOf(double net, int vatPercent) { return roundHalfUp(net * vatPercent / 100.0, 1); }

ExportDataSet listDataSet(const std::vector<CumulativeRow>& rows, const std::vector<std::string>& fields,
                          int vatPercent, bool pinMask)
{
    ExportDataSet data;
    data.fieldsFollow = true;
    // Names the table does not know are dropped, so data.fields may be shorter than fields; the
    // caller's order is kept.
    for (const std::string& name : fields)
        if (const ListColumn* c = listColumn(name))
            data.fields.push_back({c->name, c->caption, c->kind, c->width});
    for (const CumulativeRow& r : rows) {
        ExportRecord rec;
        rec.exp = r.exp;
        rec.strl = r.strl;
        // Each field adds one entry to both texts and numbers, so index i addresses both vectors
        // for any field; every writer relies on this.
        for (const ExportField& f : data.fields) {
            std::string text;
            // The unit is hidden only when masking is asked for and the row carries maszk "*".
            if (f.name == "EGYSEG")
                text = pinMask && r.maszk == "*" ? "********" : r.egyseg;
            else if (f.name == "NEV")
                text = r.nev;
            else if (f.name == "MOBIL")
                text = r.mobil;
            rec.texts.push_back(std::move(text));
            rec.numbers.push_back(isNumber(f.kind) ? listNumber(r, f.name, vatPercent) : 0);
        }
        data.records.push_back(std::move(rec));
    }
    return data;
}

ExportDataSet costLimitDataSet(const std::vector<CostLimitRow>& rows, const std::vector<std::string>& captions)
{
    ExportDataSet data;
    std::vector<std::string> names{"EGYSEG", "NEV"};
    for (const char* m : monthColumns())
        names.push_back(m);
    for (const char* n : {"KK_HO", "OSSZ", "ATLAG", "TUL"})
        names.push_back(n);
    // Eighteen fields: key, name, twelve months, KK_HO, OSSZ, ATLAG and TUL. The first two are
    // text, OSSZ a net total, the rest money; the key is 17 wide, and a missing caption falls back
    // to the field name.
    for (size_t i = 0; i < names.size(); ++i) {
        const ExportKind kind = i < 2 ? ExportKind::Text
            : names[i] == "OSSZ"      ? ExportKind::NetTotal
                                      : ExportKind::Money;
        data.fields.push_back({names[i], i < captions.size() ? captions[i] : names[i], kind, i == 0 ? 17 : 30});
    }
    for (const CostLimitRow& r : rows) {
        ExportRecord rec;
        rec.texts = {r.key, r.name};
        // Two placeholder zeros for the key and name keep numbers aligned with fields; resizing
        // texts to 18 then gives each number field an empty text.
        rec.numbers = {0, 0};
        for (double m : r.months)
            rec.numbers.push_back(m);
        rec.numbers.push_back(r.yearlyBudget);
        rec.numbers.push_back(r.sum());
        rec.numbers.push_back(static_cast<double>(r.monthlyAverage()));
        rec.numbers.push_back(static_cast<double>(r.monthlyOverrun()));
        rec.texts.resize(rec.numbers.size());
        data.records.push_back(std::move(rec));
    }
    return data;
}

std::string listTextTitle(const std::string& madeAt, const std::string& period)
{
    // Each title line ends in CR LF; WriteListTxt adds one more before the captions, which leaves
    // a blank line.
    return "Kalvora összesített lista\r\nListakészítés időpontja:" + madeAt + "\r\nListázott időszak: " + period
        + "\r\n";
}

std::string listHtmlTitle(const std::string& madeAt, const std::string& period)
{
    // The title carries markup, so the HTML writer inserts it unescaped; only the period is
    // escaped here.
    return "<b>Kalvora összesített lista</b></br>Lista készítés időpontja:" + madeAt
        + "</br>Listázott időszak: " + escapeMarkup(period);
}

std::string costLimitTextTitle(const std::string& madeAt)
{
    return "Kalvora költségkeret lista\r\nListakészítés időpontja:" + madeAt + "\r\n";
}

std::string costLimitHtmlTitle(const std::string& madeAt)
{
    return "<b>Kalvora költségkeret lista</b></br>Lista készítés időpontja:" + madeAt;
}

void WriteListCsv(const ExportDataSet& data, const std::string& path)
{
    // Text in double quotes, a quote inside it doubled, so that a reader gets the text back.
    auto quoted = [](const std::string& s) { return "\"" + ReplaceAllStr(s, "\"", "\"\"") + "\""; };
    // Builds one CR LF-ended line from a per-index value function. The separator follows every
    // field when fieldsFollow is set, else it comes only between fields: three fields give a;b;c;
    // or a;b;c.
    auto line = [&](auto valueOf) {
        std::string out;
        for (size_t i = 0; i < data.fields.size(); ++i) {
            out += valueOf(i);
            if (data.fieldsFollow || i + 1 < data.fields.size())
                out += ";";
        }
        return out + "\r\n";
    };
    std::string out = line([&](size_t i) {
        const ExportField& f = data.fields[i];
        // Captions of number columns stay unquoted; those of text columns are quoted like their
        // values.
        return isNumber(f.kind) ? f.caption : quoted(f.caption);
    });
    for (const ExportRecord& r : data.records)
        out += line([&](size_t i) {
            const ExportField& f = data.fields[i];
            if (!isNumber(f.kind))
                return quoted(r.texts[i]);
            // Durations are written as whole seconds, not h:mm:ss: 3725.4 gives 3725.
            if (f.kind == ExportKind::Duration)
                return std::to_string(std::llround(r.numbers[i]));
            return exporter::storedNumberText(r.numbers[i]);
        });
    writeAll(path, out);
}

namespace {

// A value as the formatted text and the HTML page show it.
std::string shownText(const ExportField& f, const ExportRecord& r, size_t i)
{
    // Unlike gridText, counts and net totals go through storedNumberText, and DB, a Money column,
    // gets two decimals.
    switch (f.kind) {
    case ExportKind::Text:
        return r.texts[i];
    case ExportKind::Duration:
        return SecToTimeStr(static_cast<int>(std::llround(r.numbers[i])));
    case ExportKind::Count:
    case ExportKind::NetTotal:
        return exporter::storedNumberText(r.numbers[i]);
    case ExportKind::Money:
        break;
    }
    return formatFixed(r.numbers[i], 2);
}

}  // namespace

void WriteListTxt(const ExportDataSet& data, const std::string& path, const std::string& title)
{
    // Each column is as wide as its caption or its widest shown value, NEV indent included. Widths
    // are counted in UTF-8 characters, so an accented letter counts once.
    std::vector<size_t> width;
    for (const ExportField& f : data.fields)
        width.push_back(utf8Length(f.caption));
    for (const ExportRecord& r : data.records)
        for (size_t i = 0; i < data.fields.size(); ++i)
            width[i] =
                std::max(width[i], utf8Length(nameIndent(data.fields[i], r, "") + shownText(data.fields[i], r, i)));

    auto kindOf = [](const ExportField& f) { return isNumber(f.kind) ? FieldKind::Other : FieldKind::Character; };
    std::string captions;
    for (size_t i = 0; i < data.fields.size(); ++i)
        captions += PadFieldText(kindOf(data.fields[i]), static_cast<int>(width[i]), data.fields[i].caption) + "|";
    // The underline repeats '=' for every character of the caption line, separators included.
    std::string out = title + "\r\n" + captions + "\r\n" + std::string(utf8Length(captions), '=') + "\r\n";
    for (const ExportRecord& r : data.records) {
        for (size_t i = 0; i < data.fields.size(); ++i) {
            // The indent is blanks, so its byte size equals its width, and the value is padded to
            // what remains: NEV width 30 at strl 2 leaves 28.
            const std::string indent = nameIndent(data.fields[i], r, "");
            out += indent
                + PadFieldText(kindOf(data.fields[i]), static_cast<int>(width[i] - indent.size()),
                               shownText(data.fields[i], r, i))
                + "|";
        }
        out += "\r\n";
    }
    writeAll(path, out);
}

void WriteListHtml(const ExportDataSet& data, const std::string& path, const std::string& title)
{
    // Escapes markup and turns blanks into &nbsp;, so runs of blanks survive in the page and a
    // cell does not wrap at them.
    auto cellText = [](const std::string& s) { return ReplaceAllStr(escapeMarkup(s), " ", "&nbsp;"); };
    // The text is UTF-8; without saying so a browser reads it in its own code page.
    std::string out = "<html><head><meta charset=\"utf-8\"><title>" + escapeMarkup(path)
        + "</title><style><!--body,td,a,p{font-family:arial,sans-serif;font-size: 12px;color:#000000;}"
          "tr.lime{background:#00FF00;font-weight: bold;}tr.fat{font-weight: bold;}//--></style></head>\r\n"
          "<body><p>"
        + title + "</p>\r\n<table border=1><tr>";
    for (const ExportField& f : data.fields)
        out += "<th>" + cellText(f.caption) + "</th>";
    out += "</tr>\r\n";
    for (const ExportRecord& r : data.records) {
        // Structure rows (exp "0") are bold, and the total row ("2") is bold on lime. Unit rows,
        // and the cost-limit table's rows whose exp is empty, stay plain.
        out += r.exp == "0" ? "<tr class=fat>" : r.exp == "2" ? "<tr class=lime>" : "<tr>";
        for (size_t i = 0; i < data.fields.size(); ++i) {
            const ExportField& f = data.fields[i];
            // Number cells are right aligned; text cells carry the NEV indent as &nbsp; before the
            // escaped text.
            if (isNumber(f.kind))
                out += "<td align=\"right\">" + shownText(f, r, i) + "</td>";
            else
                out += "<td>" + ReplaceAllStr(nameIndent(f, r, ""), " ", "&nbsp;") + cellText(r.texts[i]) + "</td>";
        }
        out += "</tr>\r\n";
    }
    out += "</table></body>\r\n";
    writeAll(path, out);
}

}  // namespace klv::cumulative
