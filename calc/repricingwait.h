#pragma once
// An import that finds its site being re-priced files nothing and waits: while the re-pricing
// prices its calls it holds the site's import lock, and before that a month it moved out would
// lose new calls again when its backup is put back. Both are one wait, told once per re-pricing:
// the first import that waits for it writes klvcalc.log, the event log and the host's message;
// the later ones, in this program or in the next (the batch program imports every minute, its
// "/closeafter" runs follow each other), count the wait as a failure of their run without a word.
// The re-pricing told of is kept in the site folder ("klvimport.wait") by the note its program
// wrote into the re-pricing lock.

#include "calc/calcsettings.h"

#include <string>

namespace klv::calc {

// The note of the site's re-pricing lock: who holds it, or who held it last.
std::string repricingNote(const std::string& siteFolder);

// True for the first wait for the re-pricing that wrote this note; it is kept as told.
bool firstRepricingWait(const std::string& siteFolder, const std::string& note);

// The import files nothing because of the re-pricing that wrote `note`; monthTable: the month
// it moved out that the calls belong to (empty while it prices and holds the site).
void tellRepricingWait(const CalcSettings& s, const std::string& note, const std::string& monthTable);

}  // namespace klv::calc
