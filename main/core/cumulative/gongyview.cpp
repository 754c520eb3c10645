/*
 * Keeps the layout of the cumulative-list display: which fields are shown, in what order and how
 * wide. defaultGongyView gives the starting layout, and applyGongyView lays the records of the
 * saved file over it. gongyViewBytes writes a layout back in the same 24-byte records, and
 * readGongyView and writeGongyView wrap these with file access. reorderGongyView applies the
 * column chooser's answer to the same list.
 */
#include "main/core/cumulative/gongyview.h"

#include "main/core/cumulative/cumulativeexport.h"
#include "platform/fs/filecontent.h"
#include "platform/fs/fsresult.h"
#include "platform/text/ascii.h"

#include <algorithm>
#include <array>

namespace klv::cumulative {

namespace {

// The user can never show these fields: their saved visibility is ignored on reading.
constexpr std::array<const char*, 7> kHiddenFields{"DATUM", "STRL", "KTGH", "PARENT", "EXP", "TRX", "MASZK"};
constexpr size_t kNameSize = 10;

// Little-endian: the bytes 40 00 00 00 give 64. The caller must leave four bytes from at.
int32_t readInt32(std::string_view bytes, size_t at)
{
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i)
        v |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return static_cast<int32_t>(v);
}

void writeInt32(std::string& out, int32_t value)
{
    const auto v = static_cast<uint32_t>(value);
    for (size_t i = 0; i < 4; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xff);
}

// The comparison ignores case, so "Datum" is hidden too.
bool isHidden(std::string_view name)
{
    return std::any_of(kHiddenFields.begin(), kHiddenFields.end(),
                       [&](const char* h) { return asciiUppered(name) == h; });
}

}  // namespace

std::vector<ViewField> defaultGongyView()
{
    std::vector<ViewField> view;
    for (const std::string& name : listFieldNames())
        view.push_back({name, true, kNoColumnWidth});
    for (const char* name : kHiddenFields)
        view.push_back({name, false, kNoColumnWidth});
    return view;
}

bool isListColumn(std::string_view name)
{
    const std::string upper = asciiUppered(name);
    const auto& names = listFieldNames();
    return std::find(names.begin(), names.end(), upper) != names.end();
}

void applyGongyView(std::vector<ViewField>& view, std::string_view bytes)
{
    // Record layout: byte 0 is the name length, bytes 1 to 10 the name padded with zeros, byte 11
    // zero, bytes 12 to 15 the position, byte 16 the visibility, bytes 17 to 19 zero, bytes 20 to
    // 23 the width. The loop condition drops a trailing record shorter than 24 bytes.
    for (size_t at = 0; at + kViewRecordSize <= bytes.size(); at += kViewRecordSize) {
        // A length byte above 10 is capped, so the name never runs into the position bytes.
        const size_t length = std::min<size_t>(static_cast<unsigned char>(bytes[at]), kNameSize);
        const std::string name = asciiUppered(bytes.substr(at + 1, length));
        auto it = std::find_if(view.begin(), view.end(), [&](const ViewField& f) { return f.name == name; });
        if (it == view.end())
            continue;
        ViewField field = *it;
        if (!isHidden(name))
            field.visible = bytes[at + 16] != 0;
        field.width = readInt32(bytes, at + 20);
        // A zero or negative width falls back to the default 64.
        if (field.width <= 0)
            field.width = kNoColumnWidth;
        // The field is taken out before the insert, so its position counts among the other fields
        // and is clamped to their number: 99 in a view of 31 fields puts it last, at 30. Later
        // records can move fields that earlier ones placed.
        view.erase(it);
        const int position = std::clamp(readInt32(bytes, at + 12), 0, static_cast<int>(view.size()));
        view.insert(view.begin() + position, std::move(field));
    }
}

std::string gongyViewBytes(const std::vector<ViewField>& view)
{
    std::string out;
    for (size_t i = 0; i < view.size(); ++i) {
        const ViewField& f = view[i];
        // Names longer than 10 characters are cut, and the position written is the field's index
        // in the vector.
        const std::string name = f.name.substr(0, kNameSize);
        out += static_cast<char>(name.size());
        out += name + std::string(kNameSize - name.size(), '\0');
        out += '\0';
        writeInt32(out, static_cast<int32_t>(i));
        out += static_cast<char>(f.visible ? 1 : 0);
        out += std::string(3, '\0');
        writeInt32(out, f.visible ? f.width : kNoColumnWidth);
    }
    return out;
}

std::vector<ViewField> readGongyView(const std::string& path)
{
    std::vector<ViewField> view = defaultGongyView();
    const FileRead read = readFileBytes(path);
    if (read.exists && read.result)
        applyGongyView(view, read.bytes);
    return view;
}

void writeGongyView(const std::string& path, const std::vector<ViewField>& view)
{
    if (const FsResult written = writeFileAtomic(path, gongyViewBytes(view)); !written)
        throw FileError(written.error);
}

void reorderGongyView(std::vector<ViewField>& view, const std::vector<std::pair<std::string, bool>>& chosen)
{
    std::vector<ViewField> ordered;
    // A chosen name must match a field's name exactly, case included. Unknown names are skipped,
    // and so is a repeated name, since its field has already been moved out of view.
    for (const auto& [name, checked] : chosen) {
        auto it =
            std::find_if(view.begin(), view.end(), [&wanted = name](const ViewField& f) { return f.name == wanted; });
        if (it == view.end())
            continue;
        ViewField f = *it;
        f.visible = checked;
        ordered.push_back(std::move(f));
        view.erase(it);
    }
    // Fields the chooser did not list keep their order after the chosen ones.
    for (ViewField& f : view)
        ordered.push_back(std::move(f));
    view = std::move(ordered);
}

}  // namespace klv::cumulative
