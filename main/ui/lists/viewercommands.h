#pragma once
// The list viewer's export and print commands, given to each viewer the program opens.

namespace klv {

struct MainSettings;
class TDM1;
class TReporter2;

// mayDelete: the user's right to delete lists (the print window deletes lists too).
void offerListCommands(TReporter2& viewer, const MainSettings& settings, const TDM1* dataModule, bool mayDelete);

}  // namespace klv
