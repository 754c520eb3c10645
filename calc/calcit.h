#pragma once
// Calcit: prices a work table of a site with the progress window when the host shows one. It
// waits for an import of the same site to end first; when that takes too long it files nothing.

#include "calc/calltables.h"
#include "calc/callticket.h"
#include "calc/pricingrun.h"

#include <chrono>
#include <string>

namespace klv::calc {

struct CalcitRequest {
    bool showForm = false;
    bool showCancel = false;
    bool newData = false;
    MonitorSink monitor;
    int sysId = 0;
    std::string workTable;
    std::string programFolder;  // where Kalvora.ini lies
    CallTableCreator createCallTable = chkdbCallTableCreator();
    TicketPrinter* ticketPrinter = nullptr;              // none: the default printer
    std::chrono::milliseconds lockWait = kSiteLockWait;  // for an import of the same site
};

bool Calcit(const CalcitRequest& request);

}  // namespace klv::calc
