/*
 * Builds the cumulative-list request for a batch job from the job's stored fields and runs the
 * shared cumulative computation on the job's site database. jobCumulativeRequest maps TYPE to a
 * list kind, fixes the call and result tables and the period, and picks by unit kind which units
 * and tree nodes the computation keeps. Gongyoles opens the site database, builds the request and
 * runs it, with keepAlive as the progress callback.
 */
#include "batch/core/jobcumulation.h"

#include "batch/core/jobcollection.h"
#include "batch/core/jobdetails.h"
#include "common/displaytext.h"
#include "main/core/cumulative/cumulativelist.h"
#include "platform/store/database.h"

#include <set>
#include <stdexcept>

namespace klv::batch {

namespace {

cumulative::ListKind listKindOf(int type)
{
    switch (type) {
    case static_cast<int>(JobUnitKind::Extension):
        return cumulative::ListKind::Extensions;
    case static_cast<int>(JobUnitKind::CostCentre):
        return cumulative::ListKind::CostCentreExtensions;
    case static_cast<int>(JobUnitKind::TrunkPort):
        return cumulative::ListKind::TrunkGroups;
    case static_cast<int>(JobUnitKind::PinCode):
        return cumulative::ListKind::Pins;
    case static_cast<int>(JobUnitKind::CostCentrePin):
        return cumulative::ListKind::CostCentrePins;
    case static_cast<int>(JobUnitKind::AccountCode):
        return cumulative::ListKind::Accounts;
    default:
        // An unknown TYPE stops the request here, before any table is touched.
        throw std::invalid_argument("A munka típusa ismeretlen: " + std::to_string(type));
    }
}

// The first five characters of the time text are kept, so the label shows hours and minutes only.
std::string minuteText(const DateTime& t) { return DateToStr(t.date) + " " + TimeToStr(t.time).substr(0, 5); }

// The trunk groups of the ports (every version of a port counts).
std::set<std::string> groupsOfPorts(Database& site, const std::set<std::string>& ports)
{
    std::set<std::string> groups;
    // With no PABX4.DBF a trunk job keeps no group nodes.
    if (!site.tableExists("PABX4.DBF"))
        return groups;
    Statement st = site.prepare(R"(SELECT DISTINCT "GRP" FROM "PABX4.DBF" WHERE "Port" = :port AND "GRP" IS NOT NULL)");
    for (const std::string& port : ports) {
        st.bind("port", port);
        while (st.next())
            groups.insert(std::to_string(st.field(0).integer()));
        // Resetting lets the one prepared statement run again with the next port bound.
        st.reset();
    }
    return groups;
}

}  // namespace

std::string jobPeriodLabel(const DateTime& from, const DateTime& to)
{
    return minuteText(from) + " - " + minuteText(to);
}

cumulative::CumulativeRequest jobCumulativeRequest(Database& site, const BatchJob& job)
{
    using namespace cumulative;
    CumulativeRequest r;
    r.kind = listKindOf(job.type);
    r.siteFolder = job.siteFolder;
    r.callTable = kJobCallTable;
    r.resultTable = kJobCumulativeTable;
    r.periodStart = job.dts;
    r.periodEnd = job.dte;
    r.periodLabel = jobPeriodLabel(job.dts, job.dte);
    // The normal kind counts every call above 0; any other kind counts only calls above GRLIMIT,
    // e.g. 500 leaves out a call of 400.
    r.calls.chargeAbove = job.listKind() == JobListKind::Normal ? 0.0 : job.grLimit;
    r.splitOfficial = false;

    const std::set<std::string> units(job.units.begin(), job.units.end());
    switch (job.unitKind()) {
    case JobUnitKind::Extension:
        r.everyExtensionVersion = true;
        r.versionFees = true;
        r.units = units;
        break;
    case JobUnitKind::PinCode:
    case JobUnitKind::AccountCode:
        r.units = units;
        break;
    case JobUnitKind::CostCentre:
    case JobUnitKind::CostCentrePin:
        // Cost-centre jobs keep their centres as tree nodes, not as units, and list only units
        // that calls reach.
        r.calledUnitsOnly = true;
        r.keepNodes = units;
        break;
    case JobUnitKind::TrunkPort:
        r.units = units;
        // A trunk job lists its ports as units and keeps the groups those ports belong to as the
        // tree.
        r.keepNodes = groupsOfPorts(site, units);
        break;
    }
    r.topOrder = TopOrder::ByName;
    r.siteName = job.system;
    r.valueLimit = job.minLimit;
    r.totalName = "Mindösszesen:";
    return r;
}

void Gongyoles(const BatchJob& job, const std::function<void()>& keepAlive)
{
    Database site(job.siteFolder);
    cumulative::CumulativeCallbacks callbacks;
    // The lambda holds keepAlive by reference, which stays valid because the computation finishes
    // inside this call.
    if (keepAlive)
        callbacks.progress = [&keepAlive](const cumulative::ProgressInfo&) { keepAlive(); };
    cumulative::runCumulativeList(site, jobCumulativeRequest(site, job), callbacks);
}

}  // namespace klv::batch
