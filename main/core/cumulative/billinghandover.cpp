/*
 * Produces the billing hand-overs of a cumulative list. parseBillingMonth checks a "yyyy.mm" text.
 * WriteBillingDbf writes one dBase row per unit with its gross amount. The text hand-over builder
 * reads the site's last list joined to the PIN owners and writes fixed-width lines into a file
 * named after the list's period.
 */
#include "main/core/cumulative/billinghandover.h"

#include "common/money.h"
#include "export/core/listsource.h"
#include "main/core/cumulative/cumulativeexport.h"
#include "main/core/cumulative/cumulativerow.h"
#include "platform/dbase/dbasewriter.h"
#include "platform/fs/atomicfile.h"
#include "platform/fs/fsresult.h"
#include "platform/store/database.h"
#include "platform/words/wordtable.h"

#include <cctype>
#include <cstdio>

namespace klv::cumulative {

namespace {

bool digits(const std::string& s, size_t from, size_t count)
{
    // Checked before indexing, so a text that is too short fails instead of reading past its end.
    if (s.size() < from + count)
        return false;
    for (size_t i = from; i < from + count; ++i)
        if (!std::isdigit(static_cast<unsigned char>(s[i])))
            return false;
    return true;
}

// An amount right-aligned in 11 characters with two decimals.
std::string amount(double value)
{
    const std::string text = formatFixed(value, 2);
    // Pads on the left to 11 characters; for example, a formatted "1234.50" gets four spaces in
    // front. A longer text is kept whole, not cut.
    return text.size() >= 11 ? text : std::string(11 - text.size(), ' ') + text;
}

}  // namespace

std::optional<BillingMonth> parseBillingMonth(const std::string& text)
{
    if (!digits(text, 0, 4) || !digits(text, 5, 2))
        return std::nullopt;
    const BillingMonth m{std::stoi(text.substr(0, 4)), std::stoi(text.substr(5, 2))};
    if (m.year < 2001 || m.year > 2099 || m.month < 1 || m.month > 12)
        return std::nullopt;
    return m;
}

void WriteBillingDbf(const std::vector<CumulativeRow>& rows, const std::string& path, BillingMonth month,
                     int vatPercent)
{
    DbaseWriter out(path,
                    {{"MELLEK", 'C', 12, 0}, {"BRUTTO", 'N', 19, 2}, {"EVSZAM", 'N', 4, 0}, {"HONAP", 'N', 2, 0}});
    for (const CumulativeRow& r : rows) {
        // Rows without a unit code and the row with the total code are left out.
        if (r.egyseg.empty() || r.egyseg == kTotalCode)
            continue;
        out.addRow();
        out.setText(0, r.egyseg);
        // Gross is net plus VAT, rounded half-to-even to two decimals.
        out.setNumber(1, roundHalfEven(r.ossz + vatOf(r.ossz, vatPercent), 2));
        out.setNumber(2, month.year);
        out.setNumber(3, month.month);
    }
    out.commit();
}

std::string WriteSapTextFile(Database& site, const std::string& folder, int vatPercent)
{
    // The personnel number of each PIN's latest version.
    Statement st = site.prepare(
        "SELECT p.\"TORZSSZAM\", g.\"OSSZ\", g.\"DATUM\" FROM \"gongy.dbf\" g JOIN \"pinkod.dbf\" p ON p.\"KOD\" = "
        "g.\"EGYSEG\" AND p.\"VALID\" = (SELECT MAX(q.\"VALID\") FROM \"pinkod.dbf\" q WHERE q.\"KOD\" = p.\"KOD\") "
        "WHERE g.\"EGYSEG\" <> '1' AND g.\"EXP\" = '1' AND p.\"TORZSSZAM\" IS NOT NULL ORDER BY p.\"TORZSSZAM\", "
        "g.rowid");
    std::string lines, period;
    while (st.next()) {
        // The period is taken from the DATUM of the first row only.
        if (period.empty())
            period = st.field(2).text();
        std::string personnel = st.field(0).text();
        // The personnel number is padded to nine characters; a longer one is kept whole.
        if (personnel.size() < 9)
            personnel += std::string(9 - personnel.size(), ' ');
        const double net = st.field(1).real();
        const double vat = PercentOf(vatPercent, net);
        // Each line is a space, the personnel number, net, VAT and gross, ending in CRLF. Gross is
        // rounded to whole units: net 1000 at 27 % gives VAT 270 and gross 1270.
        lines += " " + personnel + amount(net) + " " + amount(vat) + " " + amount(roundHalfEven(net + vat, 0)) + "\r\n";
    }
    // When no row qualifies, no file is written and the returned path is empty.
    if (lines.empty())
        return {};
    // The file name below needs characters 2-3 and 5-6 of the period, hence the minimum length of
    // seven.
    if (period.size() < 7)
        throw FileError(WordTable{
            {"@cNoPeriod", "atad.txt: a listának nincs időszaka, amelyről a fájl a nevét kapná",
             "atad.txt: the list has no period to name the file by",
             ""}}.text("@cNoPeriod"));
    // yy and mm of the period's start "yyyy.mm.dd".
    const std::string name = "atad" + period.substr(2, 2) + period.substr(5, 2) + ".txt";
    // A slash is added only when the folder is non-empty and does not already end in one.
    const std::string path = folder + (folder.empty() || folder.back() == '/' ? "" : "/") + name;
    // The text is written in full and then committed; requireOpen and commitOrThrow turn failures
    // into exceptions.
    AtomicFile file(path);
    exporter::requireOpen(file);
    file.write(lines);
    exporter::commitOrThrow(file);
    return path;
}

}  // namespace klv::cumulative
