#include "web/core/pagetemplate.h"

#include "platform/fs/filecontent.h"
#include "platform/fs/paths.h"
#include "platform/text/ascii.h"
#include "web/core/htmltext.h"

#include <algorithm>

namespace klv::web {

namespace {

constexpr std::string_view kBlockOpen = "<#TABLE_ROWS ";
constexpr std::string_view kBlockClose = "<#/TABLE_ROWS>";
constexpr std::string_view kBlockCloseAlt = "</#TABLE_ROWS>";
// A long page is looked at between its rows at least this often, in bytes and in rows.
constexpr size_t kStepBytes = 64 * 1024;
constexpr int kStepRows = 256;
// Beyond a megabyte a page grows in blocks of more than 32 MB: the system's allocator takes
// blocks that large from the system and gives them back whole when the page is let go, where a
// smaller one would stay with the thread that built the page. Only what is written of a block
// is ever in memory.
constexpr size_t kLongPage = 1024 * 1024;
constexpr size_t kLongPageBlock = 33 * 1024 * 1024;

bool isTagChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// The end of the block that starts after `from`: the position of its closing mark and the
// mark's length; npos when it is not closed.
std::pair<size_t, size_t> blockEnd(std::string_view text, size_t from)
{
    const size_t a = text.find(kBlockClose, from);
    const size_t b = text.find(kBlockCloseAlt, from);
    if (a == std::string_view::npos && b == std::string_view::npos)
        return {std::string_view::npos, 0};
    if (b == std::string_view::npos || (a != std::string_view::npos && a < b))
        return {a, kBlockClose.size()};
    return {b, kBlockCloseAlt.size()};
}

// Replaces the tags of a stretch without blocks.
void fillTags(std::string& out, std::string_view text, const PageTags* row, const PageTags& page)
{
    size_t i = 0;
    while (i < text.size()) {
        const size_t open = text.find("<#", i);
        if (open == std::string_view::npos) {
            out.append(text.substr(i));
            return;
        }
        out.append(text.substr(i, open - i));
        size_t j = open + 2;
        while (j < text.size() && isTagChar(text[j]))
            ++j;
        if (j == open + 2 || j >= text.size() || text[j] != '>') {
            out.append("<#");
            i = open + 2;
            continue;
        }
        const std::string name = asciiUppered(text.substr(open + 2, j - open - 2));
        const std::string* value = row ? row->find(name) : nullptr;
        if (!value)
            value = page.find(name);
        if (value)
            out.append(*value);
        i = j + 1;
    }
}

}  // namespace

PageTags& PageTags::text(std::string_view name, std::string_view value) { return markup(name, htmlEscape(value)); }

PageTags& PageTags::markup(std::string_view name, std::string value)
{
    const std::string key = asciiUppered(name);
    for (auto& [k, v] : values_)
        if (k == key) {
            v = std::move(value);
            return *this;
        }
    values_.emplace_back(key, std::move(value));
    return *this;
}

const std::string* PageTags::find(std::string_view name) const
{
    for (const auto& [k, v] : values_)
        if (equalsNoCase(k, name))
            return &v;
    return nullptr;
}

std::string fillTemplate(std::string_view text, const PageTags& tags, const RowBlocks& blocks, const FillStep& step,
                         size_t expectedBytes)
{
    std::string out;
    size_t nextStep = kStepBytes;
    // A long page known ahead is made in one block: it never grows by copying itself.
    out.reserve(expectedBytes >= kLongPage ? std::max(expectedBytes, kLongPageBlock) : text.size() + 1024);
    size_t i = 0;
    while (i < text.size()) {
        const size_t open = text.find(kBlockOpen, i);
        if (open == std::string_view::npos) {
            fillTags(out, text.substr(i), nullptr, tags);
            break;
        }
        fillTags(out, text.substr(i, open - i), nullptr, tags);
        const size_t nameEnd = text.find('>', open + kBlockOpen.size());
        if (nameEnd == std::string_view::npos) {
            out.append(text.substr(open));
            break;
        }
        const std::string name =
            asciiUppered(text.substr(open + kBlockOpen.size(), nameEnd - open - kBlockOpen.size()));
        const auto [close, closeLength] = blockEnd(text, nameEnd + 1);
        const std::string_view body =
            text.substr(nameEnd + 1, close == std::string_view::npos ? std::string_view::npos : close - nameEnd - 1);
        if (const auto it = blocks.find(name); it != blocks.end()) {
            PageTags row;
            for (int n = 1;; ++n) {
                row.clear();
                if (!it->second(n, row))
                    break;
                fillTags(out, body, &row, tags);
                if (out.size() >= nextStep || n % kStepRows == 0) {
                    if (out.size() >= kLongPage && out.capacity() < kLongPageBlock)
                        out.reserve(kLongPageBlock);
                    if (step)
                        step(out.size());
                    nextStep = out.size() + kStepBytes;
                }
            }
        }
        if (close == std::string_view::npos)
            break;
        i = close + closeLength;
    }
    return out;
}

namespace {

// The bytes of a stretch without blocks once its tags are filled, each tag taking what tagBytes
// says of it.
template <class TagBytes>
size_t tagsBound(std::string_view text, const TagBytes& tagBytes)
{
    size_t bytes = 0;
    size_t i = 0;
    while (i < text.size()) {
        const size_t open = text.find("<#", i);
        if (open == std::string_view::npos)
            return bytes + text.size() - i;
        bytes += open - i;
        size_t j = open + 2;
        while (j < text.size() && isTagChar(text[j]))
            ++j;
        if (j == open + 2 || j >= text.size() || text[j] != '>') {
            bytes += 2;
            i = open + 2;
            continue;
        }
        bytes += tagBytes(asciiUppered(text.substr(open + 2, j - open - 2)));
        i = j + 1;
    }
    return bytes;
}

}  // namespace

size_t filledBytesBound(std::string_view text, const PageTags& tags, const BlockBounds& blocks)
{
    const auto pageTag = [&](const std::string& name) {
        const std::string* value = tags.find(name);
        return value ? value->size() : size_t{0};
    };
    size_t bytes = 0;
    size_t i = 0;
    while (i < text.size()) {
        const size_t open = text.find(kBlockOpen, i);
        if (open == std::string_view::npos)
            return bytes + tagsBound(text.substr(i), pageTag);
        bytes += tagsBound(text.substr(i, open - i), pageTag);
        const size_t nameEnd = text.find('>', open + kBlockOpen.size());
        if (nameEnd == std::string_view::npos)
            return bytes + text.size() - open;
        const std::string name =
            asciiUppered(text.substr(open + kBlockOpen.size(), nameEnd - open - kBlockOpen.size()));
        const auto [close, closeLength] = blockEnd(text, nameEnd + 1);
        const std::string_view body =
            text.substr(nameEnd + 1, close == std::string_view::npos ? std::string_view::npos : close - nameEnd - 1);
        if (const auto it = blocks.find(name); it != blocks.end()) {
            const BlockBound& bound = it->second;
            const size_t row = tagsBound(body, [&](const std::string& tag) {
                const auto own = bound.rowTagBytes.find(tag);
                return own != bound.rowTagBytes.end() ? own->second : pageTag(tag);
            });
            bytes += static_cast<size_t>(std::max<int64_t>(0, bound.rows)) * row + bound.extraBytes;
        }
        if (close == std::string_view::npos)
            break;
        i = close + closeLength;
    }
    return bytes;
}

std::optional<std::string> loadTemplate(const std::string& templateDir, std::string_view name)
{
    const auto path = paths::resolveCaseInsensitive(templateDir, name);
    if (!path)
        return std::nullopt;
    FileRead read = readFileBytes(*path);
    if (!read.exists || !read.result)
        return std::nullopt;
    return std::move(read.bytes);
}

}  // namespace klv::web
