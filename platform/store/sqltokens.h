#pragma once
// A small tokenizer over SQL text: enough to see which column a bound parameter is written into.

#include <string>
#include <string_view>
#include <vector>

namespace klv::sql {

enum class TokenKind { Word, QuotedIdent, String, Parameter, Number, Punct };

struct Token {
    TokenKind kind;
    std::string text;  // identifiers unquoted; parameters without ':'; punctuation as is
};

std::vector<Token> tokenize(std::string_view sql);

// Where a statement writes a parameter straight into a column: INSERT ... (cols) VALUES (:p ...)
// and UPDATE ... SET col = :p. Other parameters are not listed.
struct ParamTarget {
    std::string parameter;  // name without ':'
    std::string column;
};
struct WriteTargets {
    std::string schema;  // attached database alias, or empty
    std::string table;
    std::vector<ParamTarget> targets;
};
WriteTargets findWriteTargets(std::string_view sql);

}  // namespace klv::sql
