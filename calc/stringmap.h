#pragma once
// Hash maps keyed by text that are searched with string_view prefixes of a number, so that the
// prefix searches of the classification build no strings.

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace klv::calc {

struct StringHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

template <class V>
using StringMap = std::unordered_map<std::string, V, StringHash, std::equal_to<>>;

}  // namespace klv::calc
