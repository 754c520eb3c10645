#pragma once

#include "platform/rights/rightproof.h"

// The list viewer's export, print and register commands, given to each viewer the program opens.

namespace klv {

struct MainSettings;
class TableTransfer;
class TDM1;
class TReporter2;

// mayDelete: the user's right to delete lists (the print window deletes lists too). transfer:
// the table import, export and printing of the customer-number window that F9 shows; without
// it F9 writes the marks and shows no window.
void offerListCommands(TReporter2& viewer, MainSettings& settings, const TDM1* dataModule,
                       std::optional<RightProof<rights::LstDel>> mayDelete, TableTransfer* transfer);

}  // namespace klv
