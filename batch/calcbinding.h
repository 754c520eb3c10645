#pragma once
// The import through the pricing library that the program links.

#include "batch/core/timedimport.h"

namespace klv::batch {

// TextImp without its window, with ShowImportProgress as its callback.
SiteImporter calcSiteImporter();

}  // namespace klv::batch
