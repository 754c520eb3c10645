#include "calc/repricingwait.h"

#include <mutex>
#include <set>

namespace klv::calc {

namespace {

std::mutex gMutex;
std::set<std::string> gWaiting;

}  // namespace

bool firstRepricingWait(const std::string& siteFolder)
{
    std::lock_guard lock(gMutex);
    return gWaiting.insert(siteFolder).second;
}

void repricingWaitEnded(const std::string& siteFolder)
{
    std::lock_guard lock(gMutex);
    gWaiting.erase(siteFolder);
}

}  // namespace klv::calc
