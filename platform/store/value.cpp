/*
 * Renders a Value as text: NULL and invalid Date or DateTime give "", bool gives "1" or "0",
 * integers their decimal digits, and reals up to 15 significant digits.
 */
#include "platform/store/value.h"

#include <cstdio>

namespace klv {

std::string Value::toString() const
{
    struct Visitor {
        std::string operator()(std::monostate) const { return {}; }
        std::string operator()(int64_t v) const { return std::to_string(v); }
        std::string operator()(double v) const
        {
            char buf[32];
            // "%.15g" drops trailing zeros and switches to an exponent for large values: 0.1 gives
            // "0.1", 1e20 gives "1e+20".
            std::snprintf(buf, sizeof buf, "%.15g", v);
            return buf;
        }
        std::string operator()(const std::string& v) const { return v; }
        std::string operator()(bool v) const { return v ? "1" : "0"; }
        std::string operator()(const Date& v) const { return v.isValid() ? v.toIso() : std::string(); }
        std::string operator()(const Time& v) const { return v.toIso(); }
        std::string operator()(const DateTime& v) const { return v.isValid() ? v.toIso() : std::string(); }
    };
    return std::visit(Visitor{}, v_);
}

}  // namespace klv
