#pragma once
// Pages are HTML templates of the template folder whose tags and row blocks the server fills.
// A tag is written "<#NAME>"; a row block runs from "<#TABLE_ROWS NAME>" to "<#/TABLE_ROWS>"
// (or "</#TABLE_ROWS>") and is repeated while its row source gives another row, with the tags
// that the source set for that row. Names are upper case.
//
// Values are HTML: text() escapes what it is given, markup() takes markup that the server
// built itself (and escaped inside). A tag that was given no value stands for nothing.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace klv::web {

class PageTags {
public:
    // A value shown as text: escaped.
    PageTags& text(std::string_view name, std::string_view value);
    // A value that is already HTML built by the server.
    PageTags& markup(std::string_view name, std::string value);
    // The HTML of a tag, or null when it was not set.
    const std::string* find(std::string_view name) const;
    void clear() { values_.clear(); }

private:
    std::vector<std::pair<std::string, std::string>> values_;
};

// Fills the tags of row `row` (from 1) and says whether that row exists.
using RowSource = std::function<bool(int row, PageTags& rowTags)>;
using RowBlocks = std::map<std::string, RowSource, std::less<>>;

// Told, every few rows, the memory the page being filled holds so far; it may throw to stop.
using FillStep = std::function<void(size_t bytesHeld)>;

// The filled page. Inside a row block a tag takes the row's value first, then the page's.
// expectedBytes: the most the page will take, when known (its memory is then taken once).
std::string fillTemplate(std::string_view text, const PageTags& tags, const RowBlocks& blocks = {},
                         const FillStep& step = {}, size_t expectedBytes = 0);

// What a row block will take at most: its number of rows, the most bytes each of its row tags
// takes in a row, and bytes beyond those that all its rows take together.
struct BlockBound {
    int64_t rows = 0;
    std::map<std::string, size_t, std::less<>> rowTagBytes;
    size_t extraBytes = 0;
};
using BlockBounds = std::map<std::string, BlockBound, std::less<>>;

// The most bytes fillTemplate makes of the text with these page tags, when each block named in
// blocks gives at most what its bound says (a block not named gives no row; a tag without a value
// stands for nothing).
size_t filledBytesBound(std::string_view text, const PageTags& tags, const BlockBounds& blocks);

// The text of a template file of the template folder; nullopt when there is none. The name is
// one of the server's own template names, never an outside one.
std::optional<std::string> loadTemplate(const std::string& templateDir, std::string_view name);

}  // namespace klv::web
