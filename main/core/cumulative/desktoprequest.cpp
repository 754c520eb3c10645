/*
 * Builds a CumulativeRequest from the desktop window's choices and the site database. The period
 * comes from the first row of gyujto.db when there is one, and the call conditions copy the
 * profile's switches. When trunk groups are chosen, the ports of those groups are read from
 * PABX4.DBF so that only their port fees count.
 */
#include "main/core/cumulative/desktoprequest.h"

#include "main/core/cumulative/cumulativelist.h"
#include "platform/store/database.h"

namespace klv::cumulative {

// A missing table, an empty table or either date failing to read gives nullopt. Only the first row
// is read.
std::optional<std::pair<DateTime, DateTime>> collectedPeriod(Database& site)
{
    if (!site.tableExists("gyujto.db"))
        return std::nullopt;
    Statement st = site.prepare("SELECT \"KI\", \"VI\" FROM \"gyujto.db\" LIMIT 1");
    if (!st.next())
        return std::nullopt;
    const std::optional<DateTime> from = st.field(0).dateTime();
    const std::optional<DateTime> to = st.field(1).dateTime();
    if (!from || !to)
        return std::nullopt;
    return std::make_pair(*from, *to);
}

CumulativeRequest desktopRequest(Database& site, const DesktopChoices& c)
{
    CumulativeRequest r;
    r.kind = c.kind;
    r.siteFolder = c.siteFolder;
    // Without a period, the request keeps its default start, end and label.
    if (const auto period = collectedPeriod(site)) {
        r.periodStart = period->first;
        r.periodEnd = period->second;
        r.periodLabel = periodLabel(period->first, period->second);
    }
    const CumulativeProfile& p = c.profile;
    // With the switch off, chargeAbove keeps the request's default.
    if (c.valuedCallsOnly)
        r.calls.chargeAbove = 0.0;
    r.calls.official = p.hiv;
    r.calls.priv = p.mag;
    r.calls.unknown = p.ism;
    r.calls.withPin = p.pin;
    r.calls.withAccount = p.tema;
    r.calls.nodes = p.nodes;
    r.calls.profileTrunkGroups = p.trunkGroups;
    r.calls.chosenTrunkGroups = c.trunkGroups;
    r.calls.directions = {p.helyi, p.mobil, p.belfold, p.nemzetk};

    // Every extension version is counted only for extension lists that have subscription fees
    // switched on.
    r.everyExtensionVersion = c.kind == ListKind::Extensions && c.settings.subscriptionFees;
    r.noCodeName = c.kind == ListKind::Pins ? c.noCodeName : std::string();
    // Any order other than Unit, None included, gives ByName.
    r.topOrder = c.settings.order == SortOrder::Unit ? TopOrder::ByCode : TopOrder::ByName;
    r.siteName = c.siteName;
    r.versionFees = c.kind == ListKind::Extensions;
    r.subscriptionFees = c.settings.subscriptionFees;
    // A feeSource of 1 selects extensions; any other value selects trunk ports.
    r.feeSource = c.settings.feeSource == 1 ? FeeSource::Extensions : FeeSource::TrunkPorts;
    // The fees of trunk ports count only for the ports of the chosen groups.
    if (!c.trunkGroups.empty() && site.tableExists("PABX4.DBF")) {
        std::string list;
        // One placeholder per group: three groups give ":g0, :g1, :g2", and each is bound to its
        // group below.
        for (size_t i = 0; i < c.trunkGroups.size(); ++i)
            list += (i ? ", :g" : ":g") + std::to_string(i);
        Statement st = site.prepare("SELECT DISTINCT \"Port\" FROM \"PABX4.DBF\" WHERE \"GRP\" IN (" + list + ")");
        for (size_t i = 0; i < c.trunkGroups.size(); ++i)
            st.bind("g" + std::to_string(i), c.trunkGroups[i]);
        while (st.next())
            r.feePorts.push_back(st.field(0).text());
        if (r.feePorts.empty())
            r.feePorts.push_back({});  // groups without ports: no port's fee counts
    }
    r.mobileCosts = p.tmob;
    r.valueLimit = p.ertekh;
    r.roundNet = c.settings.roundNet;
    // PINs are masked exactly when the kind is a PIN kind.
    r.maskPins = isPinKind(c.kind);
    r.totalName = c.totalName;
    return r;
}

}  // namespace klv::cumulative
