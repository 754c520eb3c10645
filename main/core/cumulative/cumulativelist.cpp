#include "main/core/cumulative/cumulativelist.h"

#include "common/displaytext.h"
#include "common/money.h"
#include "main/core/cumulative/collectedcalls.h"
#include "main/core/cumulative/cumulativework.h"
#include "main/core/cumulative/organisationtree.h"
#include "platform/store/database.h"

#include <algorithm>
#include <map>

namespace klv::cumulative {

namespace {

bool cancelled(const CumulativeCallbacks& cb) { return cb.cancelRequested && cb.cancelRequested(); }

void report(const CumulativeCallbacks& cb, ProgressInfo::Phase phase, int64_t done, int64_t total,
            std::string status = {})
{
    if (cb.progress)
        cb.progress({phase, done, total, std::move(status)});
}

bool wanted(const std::optional<std::set<std::string>>& set, const std::string& code)
{
    return !set || set->count(code) > 0;
}

WorkRow unitRow(const UnitVersion& v)
{
    WorkRow w;
    w.row.egyseg = v.code;
    w.row.nev = v.name;
    w.row.exp = kUnitRow;
    w.window = v.window;
    w.versionFee = v.fee;
    return w;
}

// Kinds without a tree: one row per unit version, ordered by code and VALID. Versions no call
// reaches are dropped after the calls are counted, unless every version is asked for.
void buildItemRows(Database& site, const CumulativeRequest& request, WorkRows& work)
{
    if (!request.noCodeName.empty()) {
        WorkRow noCode;
        noCode.row.nev = request.noCodeName;
        noCode.window = VersionWindow::whole();
        work.add(std::move(noCode));
    }
    for (const UnitVersion& v : loadUnitVersions(site, request.kind)) {
        if (!wanted(request.units, v.code))
            continue;
        if (request.noCodeName.size() && v.code.empty())
            continue;  // the "no code" row stands for them
        WorkRow w = unitRow(v);
        w.candidate = !request.everyExtensionVersion;
        work.add(std::move(w));
    }
}

// Tree kinds: a structure row per node, depth first; a node's sub-nodes with their units come
// before its own units. trx orders them: the rows are shown by trx, then STRL.
std::vector<std::vector<std::string>> buildTreeRows(Database& site, const CumulativeRequest& request,
                                                    const CumulativeCallbacks& cb, WorkRows& work)
{
    const OrganisationTree tree = OrganisationTree::load(site, request.kind);
    const Date from = request.periodStart.date;
    const Date to = request.periodEnd.date;
    // The versions of each node: every version whose window shares a day with the period.
    std::map<std::string, std::vector<UnitVersion>> unitsOf;
    for (UnitVersion& v : loadUnitVersions(site, request.kind))
        if (v.window.overlaps(from, to))
            unitsOf[v.link].push_back(std::move(v));

    const auto tops = tree.tops(request.topOrder);
    const int64_t topCount = static_cast<int64_t>(tops.size());
    int64_t topsDone = 0;
    int64_t trx = 0;
    bool stopped = false;
    tree.walk(
        request.topOrder,
        [&](const OrganisationTree::Visit& v) {
            WorkRow w;
            w.row.egyseg = v.node->code;
            w.row.ktgh = v.node->code;
            w.row.nev = v.level == 0 && request.kind == ListKind::TrunkGroups && !request.siteName.empty()
                ? request.siteName
                : v.node->name;
            w.row.parent = v.node->parent;
            w.row.exp = kStructureRow;
            w.row.strl = v.level;
            w.row.trx = trx;
            w.row.datum = "000000000000";
            work.add(std::move(w));
            if (v.level == 0)
                report(cb, ProgressInfo::Phase::Units, topsDone, topCount, v.node->code);
        },
        [&](const OrganisationTree::Visit& v, bool hadChildren) {
            if (hadChildren)
                ++trx;
            // Cancel stops the units of the top nodes still to come.
            if (v.level == 0 && !stopped && cancelled(cb))
                stopped = true;
            if (!(v.level == 0 && stopped)) {
                auto it = unitsOf.find(v.node->code);
                if (it != unitsOf.end())
                    for (const UnitVersion& u : it->second) {
                        if (!wanted(request.units, u.code))
                            continue;
                        WorkRow w = unitRow(u);
                        w.row.ktgh = v.node->code;
                        w.row.parent = v.node->code;
                        w.row.strl = v.level + 1;
                        w.row.trx = trx;
                        w.candidate = request.calledUnitsOnly;
                        work.add(std::move(w));
                    }
            }
            ++trx;
            if (v.level == 0)
                report(cb, ProgressInfo::Phase::Units, ++topsDone, topCount, v.node->code);
        });
    return tree.cycles();
}

// One pass over the collected calls: each call is added to the row of its unit whose window
// holds its date.
bool countCalls(Database& site, const CumulativeRequest& request, const CumulativeCallbacks& cb, WorkRows& work)
{
    const bool tree = isTreeKind(request.kind);
    CollectedCalls calls(site, request);
    if (cancelled(cb))
        return false;
    int64_t seen = 0;
    while (calls.next()) {
        if ((++seen & 0x3fff) == 0) {
            if (cancelled(cb))
                return false;
            report(cb, ProgressInfo::Phase::Calls, calls.position(), calls.lastPosition());
        }
        if (!wanted(request.units, calls.unit()))
            continue;
        WorkRow* w = work.rowFor(calls.unit(), calls.date());
        if (!w) {
            // A unit the master tables do not know, or a day no version of it holds: the kinds
            // without a tree give it a row of its own rather than lose its calls.
            if (tree)
                continue;
            WorkRow extra;
            extra.row.egyseg = calls.unit();
            extra.window = VersionWindow::whole();
            extra.catchAll = true;
            w = &work.add(std::move(extra));
        }
        w->reached = true;
        if (!request.calls.directions[calls.direction()])
            continue;
        DirectionSums& d = w->row.dir[calls.direction()];
        ++d.count;
        d.charge += calls.charge();
        d.seconds += calls.seconds();
        if (request.splitOfficial)
            (calls.isPrivate() ? w->row.magan : w->row.hivat) += calls.charge();
    }
    report(cb, ProgressInfo::Phase::Calls, calls.lastPosition(), calls.lastPosition());
    return true;
}

// The unit rows in the order of their code and version; rows for unknown units or days after
// their unit's versions follow the unit's versions.
void sortItemRows(WorkRows& work)
{
    std::stable_sort(work.rows.begin(), work.rows.end(), [](const WorkRow& a, const WorkRow& b) {
        if (a.row.egyseg != b.row.egyseg)
            return a.row.egyseg < b.row.egyseg;
        if (a.catchAll != b.catchAll)
            return b.catchAll;
        return a.window.upTo < b.window.upTo;
    });
    work.reindex();
}

// A job's tree keeps only its own nodes: a row stays when its node is one of the units, and
// rows without a node stay only when the units name the default group (blank).
void keepNodes(const std::set<std::string>& nodes, WorkRows& work)
{
    const bool blank = nodes.count("") > 0;
    work.dropIf([&](const WorkRow& w) {
        if (w.row.ktgh.empty())
            return !blank;
        return nodes.count(w.row.ktgh) == 0;
    });
}

}  // namespace

std::string periodLabel(const DateTime& start, const DateTime& end)
{
    auto text = [](const DateTime& t) {
        return t.time.msecs == 0 ? DateToStr(t.date) : DateToStr(t.date) + " " + TimeToStr(t.time);
    };
    return text(start) + " - " + text(end);
}

CumulativeResult computeCumulativeList(Database& site, const CumulativeRequest& request,
                                       const CumulativeCallbacks& callbacks)
{
    CumulativeResult result;
    WorkRows work;
    const bool tree = isTreeKind(request.kind);
    if (tree)
        result.treeCycles = buildTreeRows(site, request, callbacks, work);
    else
        buildItemRows(site, request, work);

    result.cancelled = !countCalls(site, request, callbacks, work);
    report(callbacks, ProgressInfo::Phase::Finishing, 0, 1);

    work.dropIf([](const WorkRow& w) { return w.candidate && !w.reached; });
    if (!tree)
        sortItemRows(work);
    if (tree && request.keepNodes)
        keepNodes(*request.keepNodes, work);

    sumRows(work);
    if (request.versionFees)
        applyVersionFees(work);
    // The fees are spread over every unit row by its share of the charges before the value
    // limit, so a unit whose share is above 0 stays in the list whatever its charge.
    if (request.subscriptionFees) {
        if (feesAreSpread(request))
            spreadFees(site, request, work);
        else
            applyUnitFees(site, request, work);
    }
    if (request.mobileCosts)
        addMobileCosts(site, request, work);
    applyValueLimit(request, work);

    if (request.maskPins)
        for (WorkRow& w : work.rows)
            if (request.kind == ListKind::Pins || w.row.isUnit())
                w.row.maszk = "*";

    result.rows.reserve(work.rows.size() + 1);
    const CumulativeRow total = grandTotal(request, work.rows);
    if (tree)
        rollUp(work.rows);
    for (WorkRow& w : work.rows)
        result.rows.push_back(std::move(w.row));
    result.rows.push_back(total);

    for (CumulativeRow& r : result.rows) {
        if (request.roundNet)
            r.ossz = roundHalfUp(r.ossz, 0);
        r.datum = request.periodLabel;
    }
    report(callbacks, ProgressInfo::Phase::Finishing, 1, 1);
    return result;
}

CumulativeResult runCumulativeList(Database& site, const CumulativeRequest& request,
                                   const CumulativeCallbacks& callbacks)
{
    CumulativeResult result = computeCumulativeList(site, request, callbacks);
    writeCumulativeTable(site, request.resultTable, result.rows);
    return result;
}

}  // namespace klv::cumulative
