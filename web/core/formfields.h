#pragma once
// Fields of a query string or of a posted form: name=value pairs joined by "&", "+" read as a
// blank and %xx escapes decoded. Field names match without regard to ASCII case.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace klv::web {

// %xx escapes decoded; with plusAsBlank a "+" reads as a blank. A broken escape stays as typed.
std::string urlDecode(std::string_view text, bool plusAsBlank = true);
// Every byte but letters, digits and "-._~" as %XX.
std::string urlEncode(std::string_view text);

// The value of the first field of that name; empty when there is none.
std::string paramValue(std::string_view fields, std::string_view name);
// Whether a field of that name is present at all (also with an empty value).
bool hasParam(std::string_view fields, std::string_view name);
// The values of every field of that name, in order.
std::vector<std::string> paramValues(std::string_view fields, std::string_view name);
// A list field: every value of the field (a multiple choice sends one field per chosen item),
// each value split further at its line breaks (a list may also come as one text, one item a
// line). An item may be empty: the empty line of a list means the unit without a code.
std::vector<std::string> listField(std::string_view fields, std::string_view name);

// A whole number in 32 bits: blanks around it allowed, an optional sign, decimal digits only.
std::optional<int> wholeNumber(std::string_view text);

}  // namespace klv::web
