#pragma once
// The pricing fixture plus what the import tests need: a collection folder of the site, exchange
// layouts written into kozpont.db, raw files, and a harness that runs one reader over a text
// into a real work table and reads back its rows.

#include "calc/import/importcall.h"
#include "calc/import/importfiles.h"
#include "calc/import/namelist.h"
#include "calc/import/readercontext.h"
#include "calc/tests/calcfixture.h"
#include "platform/store/value.h"
#include "testsupport/files.h"

#include <functional>
#include <istream>
#include <map>
#include <string>
#include <vector>

namespace calctest {

using klv::testing::readFile;
using klv::testing::writeFile;

// A raw line with texts at 1-based columns, blanks between them.
std::string place(std::initializer_list<std::pair<int, std::string>> fields);

// A raw line of the fixed-position layout kFixedLayout: a call of March 2024 of one minute.
// dir "I" makes it incoming; time is the start as hhmmss.
std::string fixedCallLine(const std::string& ext, const std::string& called, const std::string& day = "05",
                          const std::string& name = "", const std::string& dir = " ",
                          const std::string& time = "100000");
extern const std::map<std::string, klv::Value> kFixedLayout;

// Collects rejected lines as an error file would hold them.
struct StringSink : klv::calc::LineSink {
    std::string bytes;
    void writeLine(std::string_view line) override
    {
        bytes.append(line);
        bytes += "\r\n";
    }
};

// A table row: column -> text ("NULL" for NULL); a column the row lacks reads "<no column>".
struct Row {
    std::map<std::string, std::string> values;
    std::string operator[](const std::string& column) const
    {
        const auto it = values.find(column);
        return it == values.end() ? "<no column>" : it->second;
    }
};

struct ReadResult {
    std::vector<Row> rows;
    std::string errors;  // what the reader rejected
    int64_t outgoing = 0, incoming = 0;
    std::vector<klv::calc::NameEntry> names;
    std::vector<std::string> pins;  // the PIN state list afterwards
};

using TextReader = std::function<void(klv::calc::ReaderContext&, std::istream&, uint64_t, klv::calc::LineSink&)>;

class ImportFixture : public CalcFixture {
protected:
    ImportFixture();

    // A kozpont.db row for `type`: every position 0, every switch off, plus `columns`.
    void layout(const std::string& type, const std::map<std::string, klv::Value>& columns);
    void siteType(const std::string& type) { siteField("TIPUS", type); }

    // Runs reader over input with the site's settings and the layout of `type` into a fresh
    // work table. pins: the PIN state list the reader starts with.
    ReadResult read(const std::string& type, const TextReader& reader, const std::string& input,
                    const std::vector<std::string>& pins = {});

    // Rows of a work or call table of folder, in the order written.
    std::vector<Row> tableRows(const std::string& folder, const std::string& table);

    std::string route;  // the collection root; `collection` is the site's collection folder in it
};

}  // namespace calctest
