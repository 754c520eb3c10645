// The table checks run through the table definitions library that the program links.
#pragma once

#include "main/core/tables/tablechecks.h"

namespace klv {

class DbstruTableChecks : public TableChecks {
public:
    void run(const TableCheckCall& call) override;
    void deleteIndexes(const std::string& folder, const std::string& table) override;
};

}  // namespace klv
