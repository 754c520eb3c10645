#pragma once
// The import's private work table in the site folder: a TCallRecord table the readers append
// to and the pricing run then empties.

#include "calc/import/importcall.h"
#include "platform/store/database.h"

#include <optional>
#include <string>

namespace klv::calc {

class WorkTableWriter : public CallSink {
public:
    WorkTableWriter(Database& siteDb, std::string table);
    ~WorkTableWriter() override;

    // Rows go in batches, each its own transaction: quick, and never a write transaction left
    // open while the host's window processes its events.
    void append(const ImportCall& call, RowKind kind) override;
    void commit() override;
    // Deletes every row (a buffer read-out file starts afresh).
    void empty();

    const std::string& table() const { return table_; }

private:
    static constexpr int kBatch = 2000;

    Database& db_;
    std::string table_;
    Statement appended_, separated_;
    std::optional<Transaction> tx_;
    int pending_ = 0;
};

}  // namespace klv::calc
