#include "main/core/masterdata/recordmonitor.h"

#include "common/textlines.h"
#include "platform/fs/filecontent.h"
#include "platform/fs/paths.h"
#include "platform/text/codepage.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

namespace klv {

namespace {

constexpr int kRulerColumns = 240;
constexpr size_t kSampleBytes = 2047;

// The bytes as text: UTF-8 when they are (a character cut at the end of the sample dropped),
// else Windows-1250.
std::string sampleText(std::string bytes)
{
    for (size_t cut = 0; cut < 4 && cut < bytes.size(); ++cut) {
        const std::string_view head(bytes.data(), bytes.size() - cut);
        if (isValidUtf8(head))
            return std::string(head);
    }
    return decodeWindows1250(bytes);
}

std::string unixLines(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (const size_t end = lineEndAt(text, i)) {
            out += '\n';
            i += end - 1;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The first bytes of a file as monitor text; nullopt, with the reason in `why`, when it cannot be
// read.
std::optional<std::string> readSample(const std::string& path, bool& missing, std::string& why)
{
    // A shared read: the collector may be writing the file meanwhile.
    FileRead head = readFileHead(path, kSampleBytes);
    missing = !head.exists;
    if (missing || !head.result) {
        why = missing ? std::strerror(ENOENT) : head.result.error;
        return std::nullopt;
    }
    return unixLines(sampleText(std::move(head.bytes)));
}

}  // namespace

MonitorSelection monitorSelection(std::u32string_view text, int start, int length)
{
    start = std::clamp(start, 0, static_cast<int>(text.size()));
    const size_t lineStart = start == 0 ? 0 : text.rfind(U'\n', start - 1);
    const int column =
        static_cast<int>(start - (lineStart == std::u32string_view::npos || start == 0 ? 0 : lineStart + 1)) + 1;
    return {column, std::max(length, 0)};
}

std::string monitorRulers()
{
    std::string tens(kRulerColumns, ' ');
    for (int n = 1; n * 10 <= kRulerColumns; ++n) {
        const std::string digits = std::to_string(n);
        tens.replace(n * 10 - digits.size(), digits.size(), digits);
    }
    std::string ones;
    for (int i = 0; i < kRulerColumns / 10; ++i)
        ones += "1234567890";
    return tens + "\n" + ones + "\n";
}

MonitorSample monitorSample(const std::string& collectionFolder, const std::string& siteFolder,
                            const std::string& openErrorText)
{
    MonitorSample sample;
    sample.text = monitorRulers();
    const std::string path = paths::joinPath(collectionFolder, "tele.dat");
    bool missing = false;
    if (const auto text = readSample(path, missing, sample.error)) {
        sample.text += *text;
        return sample;
    }
    sample.text += "\n" + path + openErrorText;
    // The import took the file over: the last one it imported shows instead, under its own name,
    // so that nobody takes it for the collector's current file.
    if (missing && !siteFolder.empty()) {
        const std::string backup = paths::joinPath(siteFolder, "tele.bak");
        bool backupMissing = false;
        std::string why;
        if (const auto text = readSample(backup, backupMissing, why))
            sample.text += "\n" + backup + ":\n" + *text;
    }
    return sample;
}

}  // namespace klv
