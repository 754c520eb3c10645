#pragma once
// The cumulative list of a job (Gongyoles): the job's collected calls (BATGYUJT.DBF of its site
// folder) summed per unit version and, for the tree kinds, per cost centre or trunk group, by the
// computation the desktop program's cumulative list uses; the result in BatGongy.DBF there.
//
// What a job's list leaves out against the desktop's: no fee spreading, no mobile-device costs,
// no rounding, no PIN masks, no official/private split. Every version of a job extension is
// listed (its own fee in Elof); PIN and account codes only where calls reach them. With the
// outlier kind only calls above GRLIMIT count, else calls above 0.
//
// A trunk job names trunk ports: its tree holds the groups of those ports, with those ports only.

#include "batch/core/batchjob.h"
#include "main/core/cumulative/cumulativerequest.h"

#include <functional>
#include <string>

namespace klv {
class Database;
}

namespace klv::batch {

// "yyyy.mm.dd hh:nn - yyyy.mm.dd hh:nn"
std::string jobPeriodLabel(const DateTime& from, const DateTime& to);

// The computation's request for the job; site is the job's site folder (the trunk groups of a
// trunk job's ports are read there). Throws DbError, and std::invalid_argument for an unknown
// TYPE.
cumulative::CumulativeRequest jobCumulativeRequest(Database& site, const BatchJob& job);

// Builds BatGongy.DBF of job.siteFolder. keepAlive runs between the computation's steps.
// Throws DbError.
void Gongyoles(const BatchJob& job, const std::function<void()>& keepAlive = {});

}  // namespace klv::batch
