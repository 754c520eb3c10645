#pragma once
// Text put into HTML pages. Every value that comes from a table, a form or an address goes
// through one of these before it stands in a page.

#include <string>
#include <string_view>

namespace klv::web {

// The markup characters & < > " ' as character entities; everything else unchanged. Fit for
// element content and quoted attribute values.
std::string htmlEscape(std::string_view text);

// A text as it reads on a page: escaped as above, a tab as "&nbsp;", a line feed as "<br>"
// (a carriage return before it dropped), and the second and later blanks of a run as "&nbsp;"
// each, so that runs of blanks keep their width.
std::string htmlForm(std::string_view text);
// The bytes of htmlForm(text), counted without making it.
size_t htmlFormBytes(std::string_view text);

}  // namespace klv::web
