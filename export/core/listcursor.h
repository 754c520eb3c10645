#pragma once
// Walks the rows of a list table in table order and gives each shown column's value the way
// every export format shows it: names in place of codes, the summary rows of a call list and
// the structure rows of a cumulative list recognised, time and date texts.

#include "common/datetime.h"
#include "export/core/listsource.h"
#include "platform/store/statement.h"

#include <optional>
#include <string>

namespace klv::exporter {

class ListCursor {
public:
    ListCursor(ListSource& source, const ExportRequest& request);

    bool next();
    int64_t rowNumber() const { return row_; }  // 1 for the first row

    // A call: the row has a date (a table without DDATE counts every row as one).
    bool isCall() const;
    // A call of a list that has dates: what the total lines count.
    bool isDatedCall() const { return columns_.hasDate && hasDate_; }
    // A summary row of a call list: the table has DDATE and the row's is empty.
    bool isSummary() const { return columns_.hasDate && !hasDate_; }
    // A structure or total row of a cumulative list: EXP is not "1".
    bool isStructure() const;
    // The table has START and the row's is negative (summary rows carry -1 and -2).
    bool negativeStart() const;

    // The stored value of a field, nullopt for an empty one.
    std::optional<double> number(const ExportColumn& c) const;
    std::optional<Date> date(const ExportColumn& c) const;
    std::string fieldText(const ExportColumn& c) const;

    // A text column as shown: names in place of codes. The workbook shows a trunk port's
    // phone number alone (portNumberAlone), the other formats "[port] number".
    std::string text(const ExportColumn& c, bool portNumberAlone = false) const;

    // A number column as text; empty where the cell stays empty. Time columns "h:mm:ss" and
    // empty when negative, the date "yyyy.mm.dd", pulses whole; the other numbers with two
    // decimals (twoDecimals) or as stored.
    std::string numberText(const ExportColumn& c, bool twoDecimals) const;

private:
    const ExportRequest& request_;
    const ExportColumns& columns_;
    const NameLookups& names_;
    Statement st_;
    int dateIndex_ = -1;
    int startIndex_ = -1;
    int expIndex_ = -1;
    int64_t row_ = 0;
    bool hasDate_ = false;
};

// The shortest text that reads back as the same number, with a decimal point whatever the
// locale: 12, 12.5, -1.
std::string plainNumberText(double value);
// The same with the program's decimal separator.
std::string storedNumberText(double value);

}  // namespace klv::exporter
