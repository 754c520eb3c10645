#pragma once
// Text put into HTML and XML: the markup characters as character entities, so that no value can
// open a tag, end an attribute or start an entity of its own.

#include <string>
#include <string_view>

namespace klv {

// & < > " and ' as &amp; &lt; &gt; &quot; &#39;. Control characters other than tab, line
// feed and carriage return, which XML 1.0 does not allow, are dropped.
std::string escapeMarkup(std::string_view text);

}  // namespace klv
