#pragma once
// A value bound to or read from the table store.

#include "common/datetime.h"

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace klv {

class Value {
public:
    using Storage = std::variant<std::monostate, int64_t, double, std::string, bool, Date, Time, DateTime>;

    Value() = default;
    Value(std::nullptr_t) {}
    Value(int v) : v_(static_cast<int64_t>(v)) {}
    Value(int64_t v) : v_(v) {}
    Value(double v) : v_(v) {}
    Value(bool v) : v_(v) {}
    Value(const char* v) : v_(std::string(v ? v : "")) {}
    Value(std::string v) : v_(std::move(v)) {}
    Value(std::string_view v) : v_(std::string(v)) {}
    Value(Date v) : v_(v) {}
    Value(Time v) : v_(v) {}
    Value(DateTime v) : v_(v) {}

    bool isNull() const { return std::holds_alternative<std::monostate>(v_); }
    const Storage& storage() const { return v_; }
    // A readable form: "" for NULL, dates in their column form.
    std::string toString() const;

    bool operator==(const Value&) const = default;

private:
    Storage v_;
};

// Named parameters for one statement: {{"valid", date}, {"ext", "123"}}; names without ':'.
using Params = std::vector<std::pair<std::string, Value>>;

}  // namespace klv
