// Subscription fees and mobile-device costs of a cumulative list. What is billed once per unit
// goes to one row of the unit, the row of its latest version, however many versions it has.

#include "common/money.h"
#include "main/core/cumulative/cumulativework.h"
#include "platform/store/database.h"

#include <algorithm>
#include <map>

namespace klv::cumulative {

namespace {

struct CurrentFee {
    std::string code;
    double fee = 0;
};

// The fees of the current versions of the fee source: extensions' Elof, or trunk ports' Elofiz
// (only the request's ports when it names any).
std::vector<CurrentFee> currentFees(Database& site, const CumulativeRequest& request)
{
    const bool ports = request.feeSource == FeeSource::TrunkPorts;
    const char* table = ports ? "PABX4.DBF" : "mellek.dbf";
    std::vector<CurrentFee> out;
    if (!site.tableExists(table))
        return out;
    Statement st = site.prepare(std::string("SELECT ") + (ports ? "\"Port\", \"Elofiz\"" : "\"Mellek\", \"Elof\"")
                                + " FROM " + quoteIdent(table) + " WHERE \"Valid\" = :current");
    st.bind("current", kCurrentVersionEnd);
    while (st.next()) {
        CurrentFee f{st.field(0).text(), st.field(1).real()};
        if (ports && !request.feePorts.empty()
            && std::find(request.feePorts.begin(), request.feePorts.end(), f.code) == request.feePorts.end())
            continue;
        out.push_back(std::move(f));
    }
    return out;
}

// The device numbers of an owner as MOBIL holds them (25 characters): all of them when they
// fit, else the first and how many more.
std::string deviceText(const std::vector<std::string>& devices)
{
    std::string all;
    for (const std::string& d : devices)
        all += (all.empty() ? "" : ",") + d;
    if (all.size() <= 25 || devices.size() < 2)
        return all;
    return devices.front() + " +" + std::to_string(devices.size() - 1);
}

}  // namespace

bool feesAreSpread(const CumulativeRequest& request)
{
    if (request.feeSource == FeeSource::Extensions)
        return !isExtensionKind(request.kind);
    return request.kind != ListKind::TrunkGroups;
}

void applyVersionFees(WorkRows& work)
{
    for (WorkRow& w : work.rows)
        if (w.row.isUnit() && work.latestRow(w.row.egyseg) == &w)
            w.row.elof = w.versionFee;
}

void applyUnitFees(Database& site, const CumulativeRequest& request, WorkRows& work)
{
    const bool extensions = request.feeSource == FeeSource::Extensions;
    for (const CurrentFee& f : currentFees(site, request)) {
        if (extensions && f.fee <= 0)
            continue;
        if (WorkRow* w = work.latestRow(f.code))
            w->row.elof = f.fee;
    }
}

void spreadFees(Database& site, const CumulativeRequest& request, WorkRows& work)
{
    double total = 0;
    for (const CurrentFee& f : currentFees(site, request))
        total += f.fee;
    double charges = 0;
    for (const WorkRow& w : work.rows)
        if (w.row.isUnit())
            charges += w.row.ossz;
    if (charges <= 0)
        return;  // nothing to share the fees by
    for (WorkRow& w : work.rows)
        if (w.row.isUnit())
            w.row.elof = roundHalfUp(w.row.ossz / charges * total, 1);
}

void addMobileCosts(Database& site, const CumulativeRequest& request, WorkRows& work)
{
    const char* heldBy = nullptr;
    if (isExtensionKind(request.kind))
        heldBy = "(t.\"RENDELVE\" IS NULL OR t.\"RENDELVE\" <> 'P')";
    else if (isPinKind(request.kind))
        heldBy = "t.\"RENDELVE\" = 'P'";
    if (!heldBy || !site.tableExists("TESZKOZ.DB") || !site.tableExists("TMOBIL.DBF"))
        return;
    // A device listed twice for its owner is still billed once.
    Statement st = site.prepare(
        std::string("SELECT t.\"TULAJDONOS\", t.\"ESZKOZ\", SUM(m.\"NETTO_DIJ\") FROM (SELECT DISTINCT "
                    "\"TULAJDONOS\", \"ESZKOZ\", \"RENDELVE\" FROM \"TESZKOZ.DB\" WHERE \"SZAMLAZANDO\" = 'I' "
                    "AND \"TULAJDONOS\" IS NOT NULL) t JOIN \"TMOBIL.DBF\" m ON m.\"ESZKOZ\" = t.\"ESZKOZ\" WHERE ")
        + heldBy + " AND m.\"IDOPONT\" BETWEEN :from AND :to GROUP BY t.\"TULAJDONOS\", t.\"ESZKOZ\" ORDER BY 1, 2");
    st.bind("from", request.periodStart.dayNumber()).bind("to", request.periodEnd.dayNumber());
    struct Owner {
        std::vector<std::string> devices;
        double sum = 0;
    };
    std::map<std::string, Owner> owners;
    while (st.next()) {
        Owner& o = owners[st.field(0).text()];
        o.devices.push_back(st.field(1).text());
        o.sum += st.field(2).real();
    }
    for (const auto& [owner, o] : owners)
        if (WorkRow* w = work.latestRow(owner)) {
            w->row.mobil = deviceText(o.devices);
            w->row.mobNd = roundHalfEven(o.sum, 4);
        }
}

}  // namespace klv::cumulative
