#pragma once
// The month copy: while the option is on, every cycle copies the current month's outgoing call
// table of the current site folder to the file the options name, as a dBase file.

#include "batch/core/batlog.h"
#include "common/datetime.h"

#include <string>

namespace klv::batch {

class MonthCopy {
public:
    MonthCopy(std::string programFolder, const BatchLog& log);

    // siteFolder: the current site folder (empty until a job or the alarm check has worked in
    // one: then nothing is copied). target: the options' file; a relative name lies in the
    // program folder. True when the table was copied. A failing copy is logged once, not again
    // every minute while it keeps failing the same way; so is a month without a call table (the
    // target keeps an earlier month's calls then).
    bool CopyMonthCalls(const std::string& siteFolder, const Date& today, const std::string& target);

private:
    std::string programFolder_;
    const BatchLog& log_;
    std::string lastError_;
    std::string lastNote_;
};

}  // namespace klv::batch
