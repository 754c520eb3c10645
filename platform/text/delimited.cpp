/*
 * Parses delimited text in one pass of a small state machine and writes values in a matching
 * quoting. readNumberedRecords does the parsing and tracks the line each record starts on;
 * readDelimitedRecords only drops those numbers.
 */
#include "platform/text/delimited.h"

#include "common/textlines.h"

namespace klv {

std::vector<std::vector<std::string>> readDelimitedRecords(std::string_view text, char separator)
{
    std::vector<std::vector<std::string>> records;
    for (DelimitedRecord& r : readNumberedRecords(text, separator))
        records.push_back(std::move(r.values));
    return records;
}

std::vector<DelimitedRecord> readNumberedRecords(std::string_view text, char separator)
{
    std::vector<DelimitedRecord> records;
    std::vector<std::string> record;
    int line = 1;        // the line being read
    int recordLine = 1;  // the line the record began on
    std::string value;
    bool valueStarted = false;  // the record has a value (possibly empty) in progress
    bool valueFresh = true;     // no character of the current value read yet
    size_t i = 0;
    const size_t n = text.size();

    const auto endValue = [&] {
        record.push_back(std::move(value));
        value.clear();
        valueStarted = false;
        valueFresh = true;
    };
    // A record gets a last value when one was started or values came before it, so "a," ends as
    // ["a", ""], while an empty line ends as a record with no values.
    const auto endRecord = [&] {
        if (valueStarted || !record.empty())
            endValue();
        records.push_back({recordLine, std::move(record)});
        record.clear();
    };
    const auto isLineEnd = [&](size_t at) { return lineEndAt(text, at) > 0; };

    while (i < n) {
        // Only a quote that opens a value starts quoting; a quote later in an unquoted value is an
        // ordinary character.
        if (valueFresh && text[i] == '"') {
            // A quoted value.
            valueStarted = true;
            valueFresh = false;
            ++i;
            while (i < n) {
                if (text[i] == '"') {
                    if (i + 1 < n && text[i + 1] == '"') {
                        value += '"';
                        i += 2;
                        continue;
                    }
                    // Any other quote falls through and is kept, so the field "5" wide" (quotes
                    // included) reads as 5" wide.
                    if (i + 1 == n || text[i + 1] == separator || isLineEnd(i + 1)) {
                        ++i;
                        break;
                    }
                }
                // A line break inside quotes stays in the value unchanged and advances line, while
                // recordLine keeps the line the record began on.
                if (const size_t end = lineEndAt(text, i)) {
                    value.append(text.substr(i, end));
                    i += end;
                    ++line;
                    continue;
                }
                value += text[i++];
            }
            // A quote that is never closed takes the rest of the text into the value.
            continue;
        }
        const char c = text[i];
        if (c == separator) {
            endValue();
            valueStarted = true;  // a separator always opens the next value
            ++i;
        } else if (const size_t end = lineEndAt(text, i)) {
            endRecord();
            i += end;
            recordLine = ++line;
        } else {
            valueStarted = true;
            valueFresh = false;
            value += c;
            ++i;
        }
    }
    // Text ending in a line end adds no extra empty record, since that break already ended the
    // last one.
    if (valueStarted || !record.empty())
        endRecord();
    return records;
}

// With separator ';', a"b becomes "a""b"; a value holding none of those characters is returned
// unchanged unless quoted is set.
std::string delimitedValue(std::string_view value, char separator, bool quoted)
{
    if (!quoted && value.find_first_of(std::string{separator, '"', '\r', '\n'}) == std::string_view::npos)
        return std::string(value);
    std::string out = "\"";
    for (char c : value) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
    return out;
}

std::string inertText(std::string text)
{
    // "-5" becomes "'-5"; empty text is returned as it is.
    if (!text.empty() && (text[0] == '=' || text[0] == '+' || text[0] == '-' || text[0] == '@'))
        text.insert(text.begin(), '\'');
    return text;
}

}  // namespace klv
