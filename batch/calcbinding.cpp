/*
 * Binds the batch program's site import to the pricing library's TextImp.
 */
#include "batch/calcbinding.h"

#include "calc/klvcalc.h"

namespace klv::batch {

SiteImporter calcSiteImporter()
{
    // The import runs without its window (false), with ShowImportProgress reporting progress;
    // TextImp's result is cast to int.
    return [](int sysId) { return static_cast<int>(::TextImp(false, ShowImportProgress, sysId)); };
}

}  // namespace klv::batch
