/*
 * Imports a tab-separated bill into the site's table in two passes. The first pass only decides
 * whether the items span December and January. The second pass reads each line, turns its date
 * column into a day number with the year from BillYears, and hands the line to the BillFiler as
 * filed, refused with a reason, or skipped. A line is judged in a fixed order: cut by the reader,
 * holding a NUL, no item, a faulty item, a charge cut at the end of the file, and only then an
 * item. After each line the filer gets the line's date label and the share read, and it may stop
 * the loop; finish() gives the result either way.
 */
#include "main/core/mobile/tmobilimport.h"

#include "common/datetime.h"
#include "main/core/mobile/billfields.h"
#include "main/core/mobile/billlines.h"

#include <cstdio>

namespace klv::mobile {

namespace {

// "yyyy.mm.dd hh", the date label of the import window.
std::string dateHourText(double day)
{
    // A day number of zero or less gives an empty label instead of a date.
    if (day <= 0)
        return {};
    const DateTime t = DateTime::fromDayNumber(day);
    char text[32];
    std::snprintf(text, sizeof text, "%04d.%02d.%02d %02d", t.date.year, t.date.month, t.date.day, t.time.hour());
    return text;
}

// An item's line begins with its number in the bill.
bool beginsLikeItem(std::string_view line)
{
    const std::string first = TabField(line, 0);
    // At least one character, and digits only: "12" passes, while "12a" or an empty first field
    // does not.
    return !first.empty() && first.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

bool isTMobilItemLine(std::string_view line)
{
    // Only the form of the date is tested, so an impossible date still makes an item, which
    // itemLineFault then refuses instead of the line being skipped.
    return tmobilTimeForm(TabField(line, tmobil::kTime)) || carriesCharge(line, '\t', tmobil::kNet);
}

bool tmobilBillSpansNewYear(const std::string& path)
{
    // This reader is separate from the import's own, so the file is read once here and again for
    // the import.
    BillLineReader reader(path);
    bool december = false, january = false;
    std::string line;
    while (reader.next(line)) {
        const int month = tmobilMonth(TabField(line, tmobil::kTime));
        december = december || month == 12;
        january = january || month == 1;
    }
    // Both months must occur somewhere in the file, in either order.
    return december && january;
}

BillImportResult ImportTMobilBill(RightProof<rights::Imp>, const std::string& path, const std::string& yearText,
                                  Database& site, const std::string& sharedFolder, BillImportEvents& events)
{
    events.fileName(fileNameOnly(path));
    BillFiler filer(site, sharedFolder, DuplicateKey::CallType, events);
    // A text that is no year gives zero or less: nothing is filed, the message is reported, and
    // finish() still builds the result.
    const int year = billYear(yearText);
    if (year <= 0) {
        filer.nothingFiled("Hibás évszám: \"" + yearText + "\", a tételek dátuma nem állapítható meg.");
        return filer.finish();
    }
    // For example, with 2024 typed and a bill that spans the new year, July to December items fall
    // in 2023 and January to June items in 2024.
    const BillYears years(year, tmobilBillSpansNewYear(path));
    BillLineReader reader(path);
    std::string line;
    while (reader.next(line)) {
        const std::string timeText = TabField(line, tmobil::kTime);
        // The time is worked out before any check, so even a skipped or refused line gives
        // afterLine its date label.
        const double time = ParseTMobilTime(years.yearOf(tmobilMonth(timeText)), timeText);
        const int lineNumber = reader.lineNumber();
        // A blank line holds only spaces and tabs; a NUL in such a line is not refused, and the
        // line goes on to the item test.
        const bool blank = line.find_first_not_of(" \t") == std::string::npos;
        std::string fault;
        // A line the reader had to cut is refused before any of its fields is trusted.
        if (reader.lineCut()) {
            filer.refuse(lineNumber, kLongBillLine);
        } else if (reader.heldNul() && !blank) {
            filer.refuse(lineNumber, kNulInBillLine);
        } else if (!isTMobilItemLine(line)) {
            // The file ends inside the first columns of an item, which begins with its number.
            if (!reader.lineEnded() && beginsLikeItem(line))
                filer.refuse(lineNumber, kBillCutInLine);
            else
                filer.skip();
        } else if (fault = itemLineFault(line, '\t', tmobil::kColumns, tmobil::kNet, timeText, time > 0);
                   !fault.empty()) {
            // itemLineFault gets the column count, the charge column, the raw time text and
            // whether that time parsed, and returns a non-empty reason for any fault.
            filer.refuse(lineNumber, fault);
        } else if (!reader.lineEnded() && !chargeHasItsDecimals(TabField(line, tmobil::kNet))) {
            // The file ends inside the charge, the last field: "1234,5" or "12" of "1234,56".
            filer.refuse(lineNumber, kBillCutInLine);
        } else {
            // Every field is there: an item, whether the file ends with a line end or not.
            MobileBillRow row;
            row.ESZKOZ = TabField(line, tmobil::kDevice);
            row.HIVASTIPUS = TabField(line, tmobil::kCallType);
            row.IDOPONT = time;
            row.SZ_EGYS = TabField(line, tmobil::kQuantity);
            row.M_EGYS = TabField(line, tmobil::kUnit);
            row.HIVOTT_SZ = TabField(line, tmobil::kCalled);
            row.ORSZAG = TabField(line, tmobil::kCountry);
            row.HALOZAT = TabField(line, tmobil::kNetwork);
            row.IRANY = TabField(line, tmobil::kDirection);
            row.DIJOV = TabField(line, tmobil::kZone);
            row.IDOSZAK = TabField(line, tmobil::kPeriod);
            row.SZOLGALTAT = TabField(line, tmobil::kService);
            row.NETTO_DIJ = *billAmount(TabField(line, tmobil::kNet));
            filer.file(std::move(row), lineNumber);
        }
        // When afterLine returns false the loop stops, and finish() reports what was filed up to
        // then.
        if (!filer.afterLine(dateHourText(time), reader.percent()))
            break;
    }
    return filer.finish();
}

}  // namespace klv::mobile
