/*
 * Builds the period summary in two steps. WritePeriodSummary reads the priced calls in
 * tariff-group order, splits each call's units into the zones of its tariff, and folds them into
 * Summary lines keyed by group text and zone name. WriteSummaryText then formats those lines with
 * net, VAT and totals into CR LF text. The shared folder is attached only while the summary is
 * read.
 */
#include "main/core/lists/periodsummary.h"

#include "common/displaytext.h"
#include "common/utf8text.h"
#include "platform/store/database.h"
#include "platform/store/statement.h"

#include <cstdio>
#include <map>
#include <optional>

namespace klv::lists {

namespace {

// The name the shared folder is attached under; the tariff and zone-name tables are reached
// through it.
constexpr const char* kShared = "klv_summary_shared";

std::string zoneName(Database& db, int zone)
{
    Statement q = db.prepare(std::string("SELECT nev FROM ") + kShared + ".\"tblZName.DB\" WHERE id = :id");
    q.bind("id", std::to_string(zone));
    return q.next() ? q.field(0).text() : std::string();
}

// Width is counted in UTF-8 code points, not bytes. Longer text is cut to width only when cut is
// set, and otherwise returned unchanged.
std::string padRight(const std::string& s, size_t width, bool cut)
{
    const size_t length = utf8Length(s);
    if (length > width && cut) {
        const std::u32string cps = toCodePoints(s);
        std::string out;
        for (size_t i = 0; i < width; ++i)
            appendUtf8(out, cps[i]);
        return out;
    }
    return length >= width ? s : s + std::string(width - length, ' ');
}

std::string padLeft(const std::string& s, size_t width)
{
    const size_t length = utf8Length(s);
    return length >= width ? s : std::string(width - length, ' ') + s;
}

// The time text of a count of units taken as seconds: its remainder within a day.
std::string unitTime(int64_t units)
{
    // The double modulo keeps negative counts in 0..86399: -10 gives 86390, shown as 23:59:50.
    const int64_t s = ((units % 86400) + 86400) % 86400;
    return TimeToStr(
        Time::fromHms(static_cast<int>(s / 3600), static_cast<int>(s / 60 % 60), static_cast<int>(s % 60)));
}

// Gathers the summary lines in their first-seen order. index_ maps "text zone" to a position in
// entries_, and zones_ caches zone names so that each zone id is looked up once.
class Summary {
public:
    explicit Summary(Database& db) : db_(db) {}

    // Adds the zone totals under text; the group's calls go on the first line reached.
    void flush(const std::string& text, const std::array<int64_t, 10>& totals, const std::array<double, 10>& prices,
               double connection, int64_t& calls)
    {
        for (int z = 0; z < 10; ++z) {
            // Zones with no units make no line, so a group's calls can land on a later zone.
            if (totals[static_cast<size_t>(z)] < 1)
                continue;
            const std::string name = zone(z);
            const std::string key = text + " " + name;
            SummaryEntry* entry;
            if (const auto it = index_.find(key); it != index_.end()) {
                entry = &entries_[it->second];
                entry->units += totals[static_cast<size_t>(z)];
            } else {
                index_[key] = entries_.size();
                entries_.push_back(
                    {text, name, totals[static_cast<size_t>(z)], 0, prices[static_cast<size_t>(z)], connection});
                entry = &entries_.back();
            }
            // The calls go to the first line reached and are zeroed, so later zones of the same
            // flush add nothing to their count.
            entry->count += calls;
            calls = 0;
        }
    }

    std::vector<SummaryEntry> take() { return std::move(entries_); }

private:
    const std::string& zone(int z)
    {
        auto it = zones_.find(z);
        if (it == zones_.end())
            it = zones_.emplace(z, zoneName(db_, z)).first;
        return it->second;
    }

    Database& db_;
    std::vector<SummaryEntry> entries_;
    std::map<std::string, size_t> index_;
    std::map<int, std::string> zones_;
};

}  // namespace

std::vector<SummaryEntry> WritePeriodSummary(Database& site, const std::string& listTable,
                                             const std::string& sharedFolder, const ZoneSplit& split)
{
    // The Detach guard undoes the attach on every exit, including a throw from the query.
    site.attach(sharedFolder, kShared);
    struct Detach {
        Database& db;
        ~Detach()
        {
            try {
                db.detach(kShared);
            } catch (const std::exception&) {
                // the connection goes soon anyway; an attached store left behind harms nothing
                // but this connection's next summary, which attaches it again under its name
            }
        }
    } detach{site};

    // The zone prices I0..I9 become fields 8..17, which puts ELSO_IMP, ELSO_SEC and ELSO_DIJ at
    // 18, 19 and 20.
    std::string prices;
    for (int z = 0; z < 10; ++z)
        prices += ", t.I" + std::to_string(z);
    const std::string tariffs = std::string(kShared) + ".\"tblDij.db\"";
    // Each call meets the versions of its port and tariff valid on its date.
    Statement q = site.prepare(
        "SELECT l.DDATE, l.START, l.DUR, l.K_DIJ, t.DIJCSOP, t.DESR, t.Egyseghossz, t.ZONAK" + prices
        + ", t.ELSO_IMP, t.ELSO_SEC, t.ELSO_DIJ FROM " + quoteIdent(listTable)
        + " l JOIN \"PABX4.DBF\" p ON p.PORT = l.CO AND p.VALID = (SELECT MIN(p2.VALID) FROM \"PABX4.DBF\" p2 "
          "WHERE p2.PORT = l.CO AND p2.VALID >= l.DDATE) JOIN \"COGRP.DB\" g ON g.ID = p.GRP JOIN "
        + tariffs + " t ON t.Szolg_ID = g.id_szolg AND t.ID = l.DK AND t.VALID = (SELECT MIN(t2.VALID) FROM " + tariffs
        + " t2 WHERE t2.Szolg_ID = g.id_szolg AND t2.ID = l.DK AND t2.VALID >= l.DDATE) WHERE l.N_VAL > 0 "
          "ORDER BY t.DIJCSOP, t.DESR, l.rowid");

    Summary summary(site);
    bool open = false;
    int group = 0;
    std::string text;
    double connection = 0;
    std::array<double, 10> unitPrices{};
    std::array<int64_t, 10> totals{};
    int64_t calls = 0;
    const auto flushGroup = [&] { summary.flush(text, totals, unitPrices, connection, calls); };
    while (q.next()) {
        const int rowGroup = static_cast<int>(q.field(4).integer());
        const std::string rowText = q.field(5).text();
        // A group is keyed by its positive DIJCSOP id, or by its description when the id is 0. A
        // change of key flushes the group before, and the same test on the next line opens the new
        // one.
        if (open && (group > 0 ? rowGroup != group : rowText != text))
            flushGroup();
        if (!open || (group > 0 ? rowGroup != group : rowText != text)) {
            open = true;
            group = rowGroup;
            text = rowText;
            // The connection fee and unit prices come from the group's first row only.
            connection = q.field(3).real();
            for (int z = 0; z < 10; ++z)
                unitPrices[static_cast<size_t>(z)] = q.field(8 + z).real() * 60;
            totals.fill(0);
            calls = 0;
        }
        std::string zones = q.field(7).text();
        // A zone string shorter than 48 characters is read as all hours in zone 0.
        if (zones.size() < 48)
            zones = std::string(48, '0');
        const auto date = q.field(0).date();
        const int64_t start = q.field(1).integer();
        const int64_t unitLength = q.field(6).integer();
        int64_t duration = q.field(2).integer();
        // Calls with no date or no unit length add no units but are still counted below.
        if (date && unitLength > 0) {
            // When a first period is set, its ELSO_SEC seconds are split apart and all their units
            // go to the single zone digit in ELSO_DIJ, on a "_EE" line. The count passed is zero,
            // so those lines count no calls.
            if (q.field(18).integer() != 0) {
                const int64_t first = q.field(19).integer();
                duration = std::max<int64_t>(0, duration - first);
                const std::string firstZone = q.field(20).text();
                if (firstZone.size() == 1 && firstZone[0] >= '0' && firstZone[0] <= '9') {
                    std::array<int64_t, 10> firstTotals{};
                    for (int32_t units : split(start, first, unitLength, *date))
                        firstTotals[static_cast<size_t>(firstZone[0] - '0')] += units;
                    int64_t none = 0;
                    summary.flush(text + "_EE", firstTotals, unitPrices, connection, none);
                }
            }
            // Each hour's units go to the zone digit at that hour's position; hours marked with a
            // non-digit are dropped.
            const auto counts = split(start, duration, unitLength, *date);
            for (size_t h = 0; h < 48; ++h)
                if (zones[h] >= '0' && zones[h] <= '9')
                    totals[static_cast<size_t>(zones[h] - '0')] += counts[h];
        }
        ++calls;
    }
    // The last group has no following row to trigger its flush.
    if (open)
        flushGroup();
    return summary.take();
}

SummaryWords summaryWords(int language)
{
    // Language 0 gives the Hungarian header and total words; any other value gives English.
    if (language == 0)
        return {"Megnevezés                      Darab Kapcsolási díj Tartam          Egységár      Nettó összeg       "
                "       Áfa         Összesen",
                "Összesen:                    "};
    return {"Name                            Count Connect price Duration      Unit price                Sum           "
            "   VAT            Total",
            "Sum of all:                  "};
}

std::string WriteSummaryText(const std::vector<SummaryEntry>& entries, const SummaryWords& words, int vatPercent)
{
    std::string out = words.head + "\r\n";
    const auto money = [](double v, size_t width) { return padLeft(CurrToStr(v), width); };
    const std::string* previous = nullptr;
    int64_t counts = 0;
    int64_t units = 0;
    double connections = 0;
    double nets = 0;
    for (const SummaryEntry& e : entries) {
        // A group header is written whenever the group text differs from the line before, so "_EE"
        // lines open a header of their own.
        if (!previous || *previous != e.group)
            out += "\r\n" + e.group + "\r\n";
        previous = &e.group;
        // unitPrice holds the price times 60, so this is units times price: 120 units at 0.5 gives
        // unitPrice 30 and a net of 60.
        const double net = static_cast<double>(e.units) * e.unitPrice / 60;
        const double vat = net * vatPercent / 100;
        char count[32];
        std::snprintf(count, sizeof count, "%5lld", static_cast<long long>(e.count));
        out += " " + padRight(e.zone, 30, true) + " " + count + " " + money(e.connection, 14) + " " + unitTime(e.units)
            + " " + money(e.unitPrice, 16) + " " + money(net, 16) + " " + money(vat, 16) + " " + money(net + vat, 16)
            + "\r\n";
        counts += e.count;
        units += e.units;
        // The connection fee is charged once per counted call and enters only the grand total, not
        // the line nets.
        connections += e.connection * static_cast<double>(e.count);
        nets += net;
    }
    const double net = nets + connections;
    const double vat = net * vatPercent / 100;
    char count[32];
    std::snprintf(count, sizeof count, "%8lld", static_cast<long long>(counts));
    // The total units are shown as a time of day, which wraps past 86400. The 17 spaces stand in
    // the unit-price column.
    out += words.sumOfAll + count + " " + money(connections, 14) + " " + unitTime(units) + " " + std::string(17, ' ')
        + money(net, 16) + " " + money(vat, 16) + " " + money(net + vat, 16) + "\r\n\r\n";
    return out;
}

}  // namespace klv::lists
