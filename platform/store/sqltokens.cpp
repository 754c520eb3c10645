/*
 * Splits SQL text into tokens, then pairs each named parameter that an INSERT ... VALUES or UPDATE
 * ... SET writes alone into a column with that column. tokenize drops whitespace and comments and
 * unquotes strings and identifiers. findWriteTargets then reads the token vector with a moving
 * position, using readTableName for the target table and readList for parenthesised lists.
 * Anything it cannot follow yields an empty result or stops adding targets; nothing is thrown.
 */
#include "platform/store/sqltokens.h"

#include <cctype>

namespace klv::sql {

namespace {

// Bytes at or above 0x80 count as word characters, so UTF-8 letters stay inside a name; '$' counts
// too, so a$b is one word.
bool isWordChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || static_cast<unsigned char>(c) >= 0x80;
}

// word must be given in upper case, since only the token's letters are folded.
bool equalsWord(const Token& t, std::string_view word)
{
    if (t.kind != TokenKind::Word || t.text.size() != word.size())
        return false;
    for (size_t i = 0; i < word.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(t.text[i])) != word[i])
            return false;
    return true;
}

bool isPunct(const Token& t, char c) { return t.kind == TokenKind::Punct && t.text.size() == 1 && t.text[0] == c; }

bool isName(const Token& t) { return t.kind == TokenKind::Word || t.kind == TokenKind::QuotedIdent; }

// Reads [schema .] table at pos; returns false when there is no name.
bool readTableName(const std::vector<Token>& toks, size_t& pos, WriteTargets& out)
{
    if (pos >= toks.size() || !isName(toks[pos]))
        return false;
    out.table = toks[pos].text;
    ++pos;
    // A dot with a name after it makes the first name the schema: main.t gives schema main and
    // table t.
    if (pos + 1 < toks.size() && isPunct(toks[pos], '.') && isName(toks[pos + 1])) {
        out.schema = out.table;
        out.table = toks[pos + 1].text;
        pos += 2;
    }
    return true;
}

// Splits the tokens of a parenthesised list starting at toks[pos] == '(' into its top-level items.
std::vector<std::vector<const Token*>> readList(const std::vector<Token>& toks, size_t& pos)
{
    std::vector<std::vector<const Token*>> items;
    if (pos >= toks.size() || !isPunct(toks[pos], '('))
        return items;
    ++pos;
    // depth counts nested parentheses so that commas inside calls stay in one item: (a, f(b, c),
    // :p) gives [a], [f ( b , c )] and [:p], while () gives one empty item.
    int depth = 0;
    items.emplace_back();
    for (; pos < toks.size(); ++pos) {
        const Token& t = toks[pos];
        if (isPunct(t, '('))
            ++depth;
        else if (isPunct(t, ')')) {
            if (depth == 0) {
                ++pos;
                return items;
            }
            --depth;
        } else if (depth == 0 && isPunct(t, ',')) {
            items.emplace_back();
            continue;
        }
        items.back().push_back(&t);
    }
    return {};  // unbalanced
}

}  // namespace

std::vector<Token> tokenize(std::string_view s)
{
    std::vector<Token> out;
    size_t i = 0;
    while (i < s.size()) {
        const char c = s[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (c == '-' && i + 1 < s.size() && s[i + 1] == '-') {
            // A line comment runs up to the newline, which the next pass then skips as space.
            while (i < s.size() && s[i] != '\n')
                ++i;
        } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
            // A block comment with no end consumes the rest of the text.
            const size_t end = s.find("*/", i + 2);
            i = end == std::string_view::npos ? s.size() : end + 2;
        } else if (c == '\'' || c == '"' || c == '`' || c == '[') {
            const char close = c == '[' ? ']' : c;
            std::string text;
            ++i;
            while (i < s.size()) {
                if (s[i] == close) {
                    // A doubled closing quote stands for one quote character, except in [ ] names,
                    // where the first ] ends the name. A quote that never closes takes the rest of
                    // the text.
                    if (close != ']' && i + 1 < s.size() && s[i + 1] == close) {
                        text += close;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                text += s[i++];
            }
            out.push_back({c == '\'' ? TokenKind::String : TokenKind::QuotedIdent, std::move(text)});
        } else if ((c == ':' || c == '@' || c == '$') && i + 1 < s.size() && isWordChar(s[i + 1])) {
            // Only a prefix followed by a word character makes a parameter, and its text drops the
            // prefix. A bare ? becomes punctuation, so positional parameters are never targets.
            size_t j = i + 1;
            while (j < s.size() && isWordChar(s[j]))
                ++j;
            out.push_back({TokenKind::Parameter, std::string(s.substr(i + 1, j - i - 1))});
            i = j;
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            size_t j = i;
            // Letters and dots continue a number, so 1.5e3 and 0x1F are one token each, while a
            // sign in an exponent splits the token.
            while (j < s.size() && (std::isalnum(static_cast<unsigned char>(s[j])) || s[j] == '.'))
                ++j;
            out.push_back({TokenKind::Number, std::string(s.substr(i, j - i))});
            i = j;
        } else if (isWordChar(c)) {
            size_t j = i;
            while (j < s.size() && isWordChar(s[j]))
                ++j;
            out.push_back({TokenKind::Word, std::string(s.substr(i, j - i))});
            i = j;
        } else {
            out.push_back({TokenKind::Punct, std::string(1, c)});
            ++i;
        }
    }
    return out;
}

WriteTargets findWriteTargets(std::string_view text)
{
    WriteTargets out;
    const std::vector<Token> toks = tokenize(text);
    size_t pos = 0;
    if (toks.empty())
        return out;

    if (equalsWord(toks[0], "INSERT") || equalsWord(toks[0], "REPLACE")) {
        ++pos;
        // OR and the conflict word after it, as in INSERT OR REPLACE, are skipped together.
        if (pos + 1 < toks.size() && equalsWord(toks[pos], "OR"))
            pos += 2;
        if (pos >= toks.size() || !equalsWord(toks[pos], "INTO"))
            return {};
        ++pos;
        if (!readTableName(toks, pos, out))
            return {};
        if (pos < toks.size() && equalsWord(toks[pos], "AS"))
            pos += 2;
        const auto columns = readList(toks, pos);
        // A column list is required, so INSERT ... SELECT or DEFAULT VALUES returns an empty
        // result, table included.
        if (columns.empty() || pos >= toks.size() || !equalsWord(toks[pos], "VALUES"))
            return {};
        ++pos;
        while (pos < toks.size()) {
            const auto values = readList(toks, pos);
            // A row whose item count differs from the column count ends the scan; targets found in
            // earlier rows stay.
            if (values.size() != columns.size())
                break;
            for (size_t k = 0; k < values.size(); ++k) {
                // Only a lone parameter under a lone column name pairs: (a, b) VALUES (:x, :y + 1)
                // gives x to a only. Each row adds its own pairs, so a name can repeat.
                if (values[k].size() == 1 && values[k][0]->kind == TokenKind::Parameter && columns[k].size() == 1
                    && isName(*columns[k][0]))
                    out.targets.push_back({values[k][0]->text, columns[k][0]->text});
            }
            if (pos < toks.size() && isPunct(toks[pos], ','))
                ++pos;
            else
                break;
        }
        return out;
    }

    if (equalsWord(toks[0], "UPDATE")) {
        ++pos;
        if (pos + 1 < toks.size() && equalsWord(toks[pos], "OR"))
            pos += 2;
        if (!readTableName(toks, pos, out))
            return {};
        if (pos < toks.size() && equalsWord(toks[pos], "AS"))
            pos += 2;
        else if (pos < toks.size() && toks[pos].kind == TokenKind::Word && !equalsWord(toks[pos], "SET"))
            ++pos;  // alias without AS
        if (pos >= toks.size() || !equalsWord(toks[pos], "SET"))
            return {};
        ++pos;
        // col = expr {, col = expr} up to WHERE / FROM / RETURNING / end at depth 0
        std::vector<const Token*> item;
        int depth = 0;
        auto flush = [&] {
            // Only an item of exactly a name, '=' and a parameter pairs: SET a = :x, b = b + 1
            // gives x to a, while (a, b) = (:x, :y) gives nothing.
            if (item.size() == 3 && isName(*item[0]) && isPunct(*item[1], '=') && item[2]->kind == TokenKind::Parameter)
                out.targets.push_back({item[2]->text, item[0]->text});
            item.clear();
        };
        // Clauses that end the SET list count only outside parentheses, so a WHERE inside a
        // subquery does not stop it.
        for (; pos < toks.size(); ++pos) {
            const Token& t = toks[pos];
            if (depth == 0
                && (equalsWord(t, "WHERE") || equalsWord(t, "FROM") || equalsWord(t, "RETURNING") || isPunct(t, ';')))
                break;
            if (isPunct(t, '('))
                ++depth;
            else if (isPunct(t, ')'))
                --depth;
            if (depth == 0 && isPunct(t, ',')) {
                flush();
                continue;
            }
            item.push_back(&t);
        }
        // The last item has no comma after it, so it is flushed here.
        flush();
        return out;
    }
    // Any other statement returns no table and no targets.
    return out;
}

}  // namespace klv::sql
