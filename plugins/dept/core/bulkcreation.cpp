/*
 * Creates a numbered run of units in a site database and validates the request first.
 * readBulkDefaults reads the site's defaults from the shared sys.dbf. checkBulkRequest rejects bad
 * bounds, overlong runs and keys wider than the key column. createUnits checks the request again,
 * then, in one transaction, makes the key of each number with bulkKey, skips keys already present,
 * and inserts the rest with the defaults.
 */
#include "plugins/dept/core/bulkcreation.h"

#include "platform/rules/structurerules.h"
#include "platform/rules/tablerules.h"
#include "platform/store/database.h"
#include "plugins/dept/core/deptsettings.h"

namespace klv::dept {

namespace {

// Width of a unit key column (mellek.dbf Mellek, pinkod.dbf Kod, pabx4.dbf Port).
constexpr size_t kKeyWidth = 12;

// Counts UTF-8 code points by skipping continuation bytes (10xxxxxx); for example "é" is two bytes
// but counts as 1.
size_t characters(const std::string& utf8)
{
    size_t n = 0;
    for (const char c : utf8)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++n;
    return n;
}

// The number with at least `digits` digits, zeros in front; a minus sign before them.
std::string padded(long long n, size_t digits)
{
    // Example: padded(-7, 3) gives "-007", while padded(1234, 3) gives "1234" unchanged, because
    // the width is only a minimum.
    std::string number = std::to_string(n < 0 ? -n : n);
    if (number.size() < digits)
        number.insert(0, digits - number.size(), '0');
    return (n < 0 ? "-" : "") + number;
}

int nodeOrZero(const std::string& nodeText)
{
    // A negative result from nodeNumber is stored as node 0.
    const int node = nodeNumber(nodeText);
    return node < 0 ? 0 : node;
}

// The key is written as both key and name. Beszedjegy and GRP are written as 0, and rows take the
// current validity.
void insertUnit(Database& site, UnitKind kind, const std::string& key, const BulkDefaults& d)
{
    switch (kind) {
    case UnitKind::Extensions:
        site.execute(R"(INSERT INTO "mellek.dbf" ("Mellek", "Nev", "Fizmod", "ImpDij", "Elof", "Beszedjegy", "Nod",
                        "Valid") VALUES (:key, :key, :fizmod, :impdij, :elof, 0, :nod, :valid))",
                     {{"key", key},
                      {"fizmod", d.extFizmod},
                      {"impdij", d.extImpdij},
                      {"elof", d.extElof},
                      {"nod", nodeOrZero(d.nodeText)},
                      {"valid", kCurrentValid}});
        break;
    case UnitKind::Pins:
        site.execute(R"(INSERT INTO "pinkod.dbf" ("Kod", "Nev", "Fizmod", "ImpDij", "Nod", "Valid")
                        VALUES (:key, :key, :fizmod, :impdij, :nod, :valid))",
                     {{"key", key},
                      {"fizmod", d.pinFizmod},
                      {"impdij", d.pinImpdij},
                      {"nod", nodeOrZero(d.nodeText)},
                      {"valid", kCurrentValid}});
        break;
    case UnitKind::Trunks:
        site.execute(R"(INSERT INTO "pabx4.dbf" ("Port", "Telszam", "Imp", "TMin", "TMax", "levon", "Elofiz", "GRP",
                        "Valid") VALUES (:key, :key, :imp, :tmin, :tmax, :levon, :elofiz, 0, :valid))",
                     {{"key", key},
                      {"imp", d.coMeasured},
                      {"tmin", d.coMint},
                      {"tmax", d.coMaxt},
                      {"levon", d.coLevon},
                      {"elofiz", d.coElof},
                      {"valid", kCurrentValid}});
        break;
    }
}

}  // namespace

BulkDefaults readBulkDefaults(Database& shared, int siteId)
{
    BulkDefaults d;
    // A missing table or a missing row for siteId returns the starting defaults unchanged. If
    // several rows match, only the first by rowid is used.
    if (!shared.tableExists("sys.dbf"))
        return d;
    Statement st = shared.prepare(R"(SELECT * FROM "sys.dbf" WHERE "Sys_ID" = :id ORDER BY rowid LIMIT 1)");
    st.bind("id", siteId);
    if (!st.next())
        return d;
    // These helpers leave the starting value in place when the field is NULL.
    const auto text = [&](const char* field, std::string& out) {
        if (!st[field].isNull())
            out = st[field].text();
    };
    const auto real = [&](const char* field, double& out) {
        if (!st[field].isNull())
            out = st[field].real();
    };
    const auto whole = [&](const char* field, int& out) {
        if (!st[field].isNull())
            out = static_cast<int>(st[field].integer());
    };
    text("DefMelFizm", d.extFizmod);
    real("DefMelImpd", d.extImpdij);
    real("DefMelElof", d.extElof);
    text("DefPinFizm", d.pinFizmod);
    real("DefPinImpd", d.pinImpdij);
    whole("DefCoMint", d.coMint);
    whole("DefCoMaxt", d.coMaxt);
    whole("DefCoLevon", d.coLevon);
    if (!st["DefCoMod"].isNull())
        d.coMeasured = st["DefCoMod"].boolean();
    real("DefCOElof", d.coElof);
    text("Nod", d.nodeText);
    // Trailing spaces are trimmed from Nod, because bulkKey puts it in front of trunk port keys.
    while (!d.nodeText.empty() && d.nodeText.back() == ' ')
        d.nodeText.pop_back();
    return d;
}

// Examples: extension pattern "12" with n 5 gives "125"; PIN pattern "0000" with n 5 gives "0005",
// since only the pattern's character count is used; trunk node "3" with n 42 gives "30000000042".
std::string bulkKey(UnitKind kind, const std::string& pattern, const std::string& nodeText, long long n)
{
    switch (kind) {
    case UnitKind::Extensions:
        return pattern + std::to_string(n);
    case UnitKind::Pins:
        return padded(n, characters(pattern));
    case UnitKind::Trunks:
        return nodeText + padded(n, 10);
    }
    return {};
}

BulkProblem checkBulkRequest(const BulkRequest& r, const BulkDefaults& d)
{
    const auto from = wholeNumber(r.from);
    if (!from)
        return BulkProblem::BadFrom;
    const auto to = wholeNumber(r.to);
    if (!to)
        return BulkProblem::BadTo;
    if (*to < *from)
        return BulkProblem::ToBelowFrom;
    // The count is taken in long long so that to - from + 1 cannot overflow int. Example: 1 to
    // 10000 is 10000 units and passes, but 0 to 10000 is 10001 and is rejected.
    if (static_cast<long long>(*to) - *from + 1 > kMaxBulkUnits)
        return BulkProblem::TooMany;
    // The longest keys are those of the two ends.
    for (const long long n : {static_cast<long long>(*from), static_cast<long long>(*to)})
        if (characters(bulkKey(r.kind, r.pattern, d.nodeText, n)) > kKeyWidth)
            return BulkProblem::KeyTooLong;
    return BulkProblem::None;
}

int createUnits(Database& site, const BulkRequest& r, const BulkDefaults& d)
{
    // Checking again means a bad request returns 0 before any transaction is opened.
    if (checkBulkRequest(r, d) != BulkProblem::None)
        return 0;
    const long long from = *wholeNumber(r.from);
    const long long to = *wholeNumber(r.to);
    const UnitKindInfo& k = kindInfo(r.kind);
    Transaction tx(site);
    // One prepared statement is reused for every key; reset after each lookup lets it be bound and
    // run again.
    Statement exists =
        site.prepare("SELECT COUNT(*) FROM " + quoteIdent(k.table) + " WHERE " + quoteIdent(k.keyField) + " = :key");
    int made = 0;
    for (long long n = from; n <= to; ++n) {
        const std::string key = bulkKey(r.kind, r.pattern, d.nodeText, n);
        exists.bind("key", key);
        // A row with this key counts as taken whatever its validity, so rerunning a range creates
        // only the missing keys.
        const bool taken = exists.next() && exists.field(0).integer() > 0;
        exists.reset();
        if (taken)
            continue;
        // A unit's key is its first name; the rules of units hold for both.
        if (r.kind != UnitKind::Trunks) {
            UnitTexts texts;
            texts.name = key;
            checkNewUnit(site, r.kind == UnitKind::Extensions ? UnitTable::Extensions : UnitTable::PinCodes, key,
                         texts);
        }
        underTableRules([&] { insertUnit(site, r.kind, key, d); }, {{k.keyField, key}});
        ++made;
    }
    tx.commit();
    return made;
}

}  // namespace klv::dept
