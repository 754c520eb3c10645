#pragma once
// TextImp: the batch program's entry into the library. For one site it reads the raw call
// records into a private work table, prices and files them, moves the raw file aside, writes one
// summary row into the event log and returns the number of calls filed.

#include "calc/calcprogress.h"
#include "calc/calcsettings.h"
#include "calc/import/importrun.h"

#include <string>

namespace klv::calc {

// The whole call: settings, progress window when asked for in a GUI host, the import, and the
// private work table deleted whatever happens. Errors are shown; nothing is thrown.
int TextImp(const TextImpRequest& request);

// The import itself (ImportByExchangeType) into the work table `workTable`, which it creates.
// The result is the calls filed, outgoing and incoming; 0 when the site has no exchange type,
// when nothing could be read, when the pricing failed or an error ended the import.
int ImportByExchangeType(const CalcSettings& settings, CalcProgress& progress, const TextImpRequest& request,
                         const std::string& workTable);

}  // namespace klv::calc
