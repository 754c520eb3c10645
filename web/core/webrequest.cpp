/*
 * Finds and sets response headers by name without regard to case. setHeader changes the first
 * entry of that name in place or appends a new one, so the list keeps its order.
 */
#include "web/core/webrequest.h"

#include "platform/text/ascii.h"

namespace klv::web {

std::string WebResponse::header(std::string_view name) const
{
    for (const auto& [key, value] : headers)
        if (equalsNoCase(key, name))
            return value;
    return {};
}

void WebResponse::setHeader(std::string_view name, std::string_view value)
{
    for (auto& [key, v] : headers)
        if (equalsNoCase(key, name)) {
            v = std::string(value);
            return;
        }
    headers.emplace_back(std::string(name), std::string(value));
}

}  // namespace klv::web
