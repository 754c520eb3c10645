/*
 * Keeps the yearly cost-limit table in the site database. It has one row per cost-centre and unit
 * key, each with twelve month amounts and a yearly budget, plus a total row. costLimitKey builds
 * the fixed-width keys. recordMonth writes a list's net amounts into one month column and then
 * recomputes the total row from the cost-centre rows. rows reads the table back for the average
 * and overrun figures. saveTo and openFrom exchange the table with a dBase file, swapping the
 * total row's key between its in-memory and file forms. The table-changing methods take a
 * RightProof<rights::TotalRep> argument, so a caller must produce one.
 */
#include "main/core/cumulative/costlimittable.h"

#include "common/numtext.h"
#include "common/utf8text.h"
#include "main/core/cumulative/cumulativerow.h"
#include "platform/dbase/dbasefile.h"
#include "platform/dbase/dbasereader.h"
#include "platform/store/database.h"

#include <cmath>
#include <map>

namespace klv::cumulative {

namespace {

// Three characters: a quote, a semicolon and a quote. The key length of 17 is 6 for the cost
// centre, 3 for the separator and 8 for the unit.
constexpr const char* kSeparator = "\";\"";
constexpr size_t kKeyLength = 17;

std::string padded(const std::string& text, size_t width)
{
    const size_t length = utf8Length(text);
    // Length is counted in code points; a longer text is returned uncut.
    return length >= width ? text : text + std::string(width - length, ' ');
}

std::string rightTrimmed(std::string s)
{
    // An all-space text yields npos, which plus one wraps to 0, so the whole string is erased and
    // the result is empty.
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

// The first n characters of a UTF-8 text.
std::string firstCharacters(const std::string& text, size_t n)
{
    std::string out;
    size_t count = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // Only lead bytes (not 10xxxxxx) are counted, and the loop stops at the lead byte of
        // character n+1, so a multi-byte character is never split: "ábc" with n 2 gives "áb".
        if ((byte & 0xC0) != 0x80 && count++ == n)
            break;
        out += text[i];
    }
    return out;
}

// Month 1..12 to its column; anything else is a caller's mistake.
const char* monthColumn(int month)
{
    if (month < 1 || month > kMonthCount)
        throw std::out_of_range("month " + std::to_string(month));
    return monthColumns()[static_cast<size_t>(month - 1)];
}

std::string monthAssignments(const std::string& value)
{
    std::string out;
    for (const char* m : monthColumns())
        out += (out.empty() ? "" : ", ") + quoteIdent(m) + " = " + value;
    return out;
}

}  // namespace

const std::array<const char*, kMonthCount>& monthColumns()
{
    static const std::array<const char*, kMonthCount> columns{"JANUAR",     "FEBRUAR", "MARCIUS",  "APRILIS",
                                                              "MAJUS",      "JUNIUS",  "JULIUS",   "AUGUSZTUS",
                                                              "SZEPTEMBER", "OKTOBER", "NOVEMBER", "DECEMBER"};
    return columns;
}

std::string costLimitKey(const std::string& costCentre, const std::string& unit)
{
    // "K1" and "101" give "K1" plus four spaces, the separator, and "101" plus five spaces, which
    // is 17 characters, with the trailing spaces then removed. A cost centre longer than six
    // characters pushes the end of the unit past the cut.
    return rightTrimmed(firstCharacters(padded(costCentre, 6) + kSeparator + padded(unit, 8), kKeyLength));
}

const std::string& costLimitTotalKey()
{
    // Built once on first use: eight U+00FF characters, the separator, and six plus signs.
    static const std::string key = [] {
        std::string k;
        for (int i = 0; i < 8; ++i)
            appendUtf8(k, U'\u00FF');
        return k + kSeparator + "++++++";
    }();
    return key;
}

namespace {

// The total row's key as a dBase file holds it: its eight characters are the byte 0xFF, as the
// old programs wrote it, which Windows-1250 reads as U+02D9.
const std::string& fileTotalKey()
{
    static const std::string key = [] {
        std::string k;
        for (int i = 0; i < 8; ++i)
            appendUtf8(k, U'\u02D9');
        return k + kSeparator + "++++++";
    }();
    return key;
}

}  // namespace

bool CostLimitRow::isCostCentre() const
{
    // A cost-centre row is one whose unit part, just after the separator, begins with "K_"; the
    // total row is excluded explicitly.
    return !isTotal() && key.find(std::string(kSeparator) + "K_") != std::string::npos;
}

double CostLimitRow::sum() const
{
    double s = 0;
    for (double m : months)
        s += m;
    return s;
}

namespace {

int64_t monthsAboveZero(const CostLimitRow& r)
{
    int64_t n = 0;
    for (double m : r.months)
        n += m > 0 ? 1 : 0;
    return n;
}

}  // namespace

int64_t CostLimitRow::monthlyAverage() const
{
    const int64_t n = monthsAboveZero(*this);
    // Averages only the months above zero, truncated: months 100, 0 and 50 give 150 / 2 = 75. The
    // result is 0 when no month is above zero.
    return n == 0 ? 0 : static_cast<int64_t>(std::trunc(sum() / static_cast<double>(n)));
}

int64_t CostLimitRow::monthlyOverrun() const
{
    // The budget is prorated to the months above zero: a yearly 1200 with 3 such months gives 300,
    // and a sum of 360 gives (60 × 100 / 300) = 20 percent. The result is negative under budget
    // and 0 when the prorated budget is not positive.
    const double budget = yearlyBudget / kMonthCount * static_cast<double>(monthsAboveZero(*this));
    if (budget <= 0)
        return 0;
    return static_cast<int64_t>(std::trunc((sum() - budget) * 100 / budget));
}

CostLimitTable::CostLimitTable(Database& site) : db_(site)
{
    // Creates the lookup index on EGYSEG once, if it is missing.
    if (!db_.indexExists(kCostLimitTable, "egyseg"))
        db_.createIndex(kCostLimitTable, "egyseg", {"EGYSEG"});
}

std::vector<CostLimitRow> CostLimitTable::rows()
{
    std::vector<CostLimitRow> out;
    // Ordered by key and then rowid, so rows with the same key keep their table order.
    Statement st = db_.prepare("SELECT * FROM " + quoteIdent(kCostLimitTable) + " ORDER BY \"EGYSEG\", rowid");
    while (st.next()) {
        CostLimitRow r;
        r.key = st["EGYSEG"].text();
        r.name = st["NEV"].text();
        for (size_t m = 0; m < monthColumns().size(); ++m)
            r.months[m] = st[monthColumns()[m]].real();
        r.yearlyBudget = st["KK_HO"].real();
        out.push_back(std::move(r));
    }
    return out;
}

void CostLimitTable::recordMonth(RightProof<rights::TotalRep>, const std::vector<CumulativeRow>& list, int month,
                                 const std::string& totalName)
{
    // An invalid month throws here, before the transaction starts.
    const std::string column = quoteIdent(monthColumn(month));
    const std::string table = quoteIdent(kCostLimitTable);
    Transaction tx(db_);
    Statement update =
        db_.prepare("UPDATE " + table + " SET \"NEV\" = :nev, " + column + " = :value WHERE \"EGYSEG\" = :key");
    Statement insert = db_.prepare("INSERT INTO " + table + " (\"EGYSEG\", \"NEV\", " + column
                                   + ", \"KK_HO\") VALUES (:key, :nev, :value, 0)");
    for (const CumulativeRow& r : list) {
        if (r.isTotal() || r.egyseg == kTotalCode)
            continue;
        const std::string key = costLimitKey(r.ktgh, r.egyseg);
        update.bind("nev", r.nev).bind("value", r.ossz).bind("key", key);
        // When the update changed no row, the key is new and is inserted with a yearly budget of
        // 0. The prepared statements are reused by binding again for each row.
        if (update.run() == 0)
            insert.bind("key", key).bind("nev", r.nev).bind("value", r.ossz).run();
    }
    // The total is recomputed from the whole table after the writes above, so it covers every
    // cost-centre row in the table, not only those in this list.
    double sum = 0;
    for (const CostLimitRow& r : rows())
        if (r.isCostCentre())
            sum += r.months[static_cast<size_t>(month - 1)];
    update.bind("nev", totalName).bind("value", sum).bind("key", costLimitTotalKey());
    // The total row is created on first use, like any other key.
    if (update.run() == 0)
        insert.bind("key", costLimitTotalKey()).bind("nev", totalName).bind("value", sum).run();
    tx.commit();
}

void CostLimitTable::setNameAndBudget(RightProof<rights::TotalRep>, const std::string& key, const std::string& name,
                                      double budget)
{
    db_.execute("UPDATE " + quoteIdent(kCostLimitTable)
                    + " SET \"NEV\" = :nev, \"KK_HO\" = :budget WHERE \"EGYSEG\" = :key",
                {{"nev", name}, {"budget", std::trunc(budget)}, {"key", key}});
}

void CostLimitTable::clear(RightProof<rights::TotalRep>) { db_.emptyTable(kCostLimitTable); }

void CostLimitTable::resetMonth(RightProof<rights::TotalRep>, int month)
{
    db_.exec("UPDATE " + quoteIdent(kCostLimitTable) + " SET " + quoteIdent(monthColumn(month)) + " = 0");
}

void CostLimitTable::resetAllMonths(RightProof<rights::TotalRep>)
{
    db_.exec("UPDATE " + quoteIdent(kCostLimitTable) + " SET " + monthAssignments("0"));
}

void CostLimitTable::saveTo(const std::string& path)
{
    // Only the total row's key is rewritten into its file form; all other values pass through
    // unchanged.
    exportTableToDbase(db_, kCostLimitTable, path, [](const std::string&, const std::string& text) {
        return text == costLimitTotalKey() ? fileTotalKey() : text;
    });
}

void CostLimitTable::openFrom(RightProof<rights::TotalRep>, const std::string& path)
{
    const DbaseTable file = readDbaseFile(path);
    // The layout: the key and the name as text, the twelve months and the budget as numbers,
    // and nothing else.
    std::vector<std::pair<const char*, bool>> wanted{{"EGYSEG", false}, {"NEV", false}};
    for (const char* m : monthColumns())
        wanted.emplace_back(m, true);
    wanted.emplace_back("KK_HO", true);
    // Exactly 15 fields are expected: key, name, twelve months and the budget.
    if (file.fields.size() != wanted.size())
        throw CostLimitFileError(path + ": not a cost-limit table (it has " + std::to_string(file.fields.size())
                                 + " fields, the table " + std::to_string(wanted.size()) + ")");
    std::vector<int> at;
    for (const auto& [name, numeric] : wanted) {
        const int i = file.fieldIndex(name);
        if (i < 0)
            throw CostLimitFileError(path + ": not a cost-limit table (no field " + name + ")");
        const char type = file.fields[static_cast<size_t>(i)].type;
        // Numeric fields may be of type N or F; text fields must be of type C.
        if (numeric ? (type != 'N' && type != 'F') : type != 'C')
            throw CostLimitFileError(path + ": not a cost-limit table (the field " + name + " is of type "
                                     + std::string(1, type) + ")");
        at.push_back(i);
    }
    std::vector<CostLimitRow> rows;
    for (size_t r = 0; r < file.rows.size(); ++r) {
        const auto& rec = file.rows[r];
        auto number = [&](size_t field) {
            const auto& v = rec[static_cast<size_t>(at[field])];
            // A null or empty field counts as 0; any other text must parse with '.' as the decimal
            // point and be finite. Record numbers in the error message start at 1.
            if (!v || v->empty())
                return 0.0;
            const std::optional<double> d = parseFloatStr(*v, '.');
            if (!d || !std::isfinite(*d))
                throw CostLimitFileError(path + ": record " + std::to_string(r + 1) + ", field " + wanted[field].first
                                         + ": \"" + *v + "\" is not a number");
            return *d;
        };
        CostLimitRow row;
        row.key = rec[static_cast<size_t>(at[0])].value_or("");
        // Reverses the key translation done in saveTo.
        if (row.key == fileTotalKey())
            row.key = costLimitTotalKey();
        row.name = rec[static_cast<size_t>(at[1])].value_or("");
        for (size_t m = 0; m < kMonthCount; ++m)
            row.months[m] = number(2 + m);
        row.yearlyBudget = number(2 + kMonthCount);
        rows.push_back(std::move(row));
    }

    const std::string table = quoteIdent(kCostLimitTable);
    // The file has been fully parsed by now, so a bad file throws with the table untouched. Inside
    // one transaction, the current table is copied into the backup table, replacing any earlier
    // backup, and is then emptied and refilled.
    Transaction tx(db_);
    db_.dropTable(kCostLimitBackup);
    db_.copyTable(kCostLimitTable, kCostLimitBackup);
    db_.emptyTable(kCostLimitTable);
    // The month placeholders are :m0 to :m11, in the order of monthColumns.
    std::string columns = "\"EGYSEG\", \"NEV\", \"KK_HO\"", values = ":key, :nev, :budget";
    for (size_t m = 0; m < kMonthCount; ++m) {
        columns += ", " + quoteIdent(monthColumns()[m]);
        values += ", :m" + std::to_string(m);
    }
    Statement insert = db_.prepare("INSERT INTO " + table + " (" + columns + ") VALUES (" + values + ")");
    for (const CostLimitRow& r : rows) {
        insert.bind("key", r.key).bind("nev", r.name).bind("budget", r.yearlyBudget);
        for (size_t m = 0; m < kMonthCount; ++m)
            insert.bind("m" + std::to_string(m), r.months[m]);
        insert.run();
    }
    tx.commit();
}

}  // namespace klv::cumulative
