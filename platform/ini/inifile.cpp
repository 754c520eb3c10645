/*
 * Keeps an INI file in memory as a list of lines, each with its own line end, plus an index of
 * sections and entries that refers to those lines by number. load splits the file's bytes into
 * lines, keeping any UTF-8 byte-order mark apart, and index rebuilds the sections; reads consult
 * only the index. Each write takes the lock file, reloads from disk through refreshForWrite, and
 * edits lines_ in place. save then writes the mark and the lines atomically and reindexes, since
 * inserts and erases shift line numbers. A failed save reloads from disk before it throws, so
 * memory again matches the file.
 */
#include "platform/ini/inifile.h"

#include "common/textlines.h"
#include "platform/fs/fileopener.h"
#include "platform/log/programlog.h"
#include "platform/text/ascii.h"
#include "platform/text/trim.h"

#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <stdexcept>

namespace klv {

namespace {

constexpr size_t npos = std::string::npos;

// Both CR and LF count, as load splits lines at either.
bool hasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

void checkSectionName(std::string_view section)
{
    std::string_view name = trimBlanks(section);
    // The name is checked the way index would read it back: a "]" inside it would end the header
    // early, so section "a]b" would be written as "[a]b]" and read back as "a".
    if (name.empty() || name.find(']') != std::string_view::npos || hasLineBreak(name))
        throw std::invalid_argument("Not a usable INI section name: \"" + std::string(section) + "\"");
}

void checkKeyName(std::string_view key)
{
    std::string_view name = trimBlanks(key);
    // A key starting with ";" would be read back as a comment, and one starting with "[" could be
    // read as a header. An "=" would move the split, as index splits at the first "=". The trimmed
    // key is checked because the trimmed key is what gets stored.
    if (name.empty() || name.find('=') != std::string_view::npos || hasLineBreak(name) || name.front() == '['
        || name.front() == ';')
        throw std::invalid_argument("Not a usable INI key name: \"" + std::string(key) + "\"");
}

void checkValue(std::string_view key, std::string_view value)
{
    // A line break in the value would split the written line in two on the next load; ";" and "="
    // inside a value are harmless, as comments are recognised only at line start and only the
    // first "=" splits.
    if (hasLineBreak(value))
        throw std::invalid_argument("The value of INI key \"" + std::string(key) + "\" holds a line break");
}

// Read-modify-write cycles of two programs on one file take turns: the lock of a file of its own
// beside it, waited for within a bound (a folder this program may not write gets none: the write
// fails there with its own reason).
std::optional<FileLock> lockForWrite(const std::string& path)
{
    if (::access(folderOfPath(path).c_str(), W_OK) != 0)
        return std::nullopt;
    return FileLock::take(IniFile::lockFilePath(path), kSharedFileLockBound);
}

std::optional<int> parseInteger(std::string_view s)
{
    // The sign is removed by hand because std::from_chars into an unsigned value rejects "-", and
    // it never accepts a "0x" prefix. A second sign, as in "--5", is therefore refused.
    bool negative = false;
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    int base = 10;
    // Requiring size > 2 sends a bare "0x" down the decimal path, where from_chars stops after "0"
    // and the end check rejects it.
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
    }
    if (s.empty())
        return std::nullopt;
    uint64_t magnitude = 0;
    // A value past 64 bits sets ec, and trailing text such as "12abc" leaves end short; both give
    // nullopt.
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), magnitude, base);
    if (ec != std::errc() || end != s.data() + s.size())
        return std::nullopt;
    if (base == 16) {
        // Hexadecimal spells the 32 bits, as the old class library read it: 0xFFFFFFFF is -1.
        if (magnitude > 0xFFFFFFFFull)
            return std::nullopt;
        // Example: "0xFFFFFFFF" gives magnitude 4294967295, whose 32 bits read as int32_t -1;
        // "-0x10" gives -16.
        int32_t bits = static_cast<int32_t>(static_cast<uint32_t>(magnitude));
        return negative ? static_cast<int>(-static_cast<int64_t>(bits)) : bits;
    }
    // The negative bound is one larger: "-2147483648" gives INT_MIN, while "2147483648" is
    // refused.
    if (negative ? magnitude > 2147483648ull : magnitude > 2147483647ull)
        return std::nullopt;
    // The negation happens in 64 bits, where 2147483648 fits, before the result is narrowed to
    // int.
    return negative ? static_cast<int>(-static_cast<int64_t>(magnitude)) : static_cast<int>(magnitude);
}

std::optional<double> parseFloat(std::string_view s)
{
    std::string text(s);
    // Only the first comma becomes a point: "1,5" reads 1.5, while "1,000,5" becomes "1.000,5" and
    // fails the end check.
    size_t comma = text.find(',');
    if (comma != npos)
        text[comma] = '.';
    std::string_view t(text);
    // std::from_chars for double takes no leading "+", so it is dropped here; a leading "-" it
    // reads itself.
    if (!t.empty() && t.front() == '+')
        t.remove_prefix(1);
    if (t.empty())
        return std::nullopt;
    double value = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    // isfinite rejects "inf" and "nan", which from_chars accepts; an out-of-range text such as
    // "1e999" sets ec instead.
    if (ec != std::errc() || end != t.data() + t.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

}  // namespace

IniFile::IniFile(std::string path, MadeFor who, size_t readLimit)
    : path_(std::move(path)), who_(who), readLimit_(readLimit)
{
    // Construction does not throw for an unreadable file: the reason goes to readError_ and the
    // index stays empty.
    load();
}

void IniFile::reload() { load(); }

std::string IniFile::lockFilePath(const std::string& path) { return path + ".lck"; }

void IniFile::load()
{
    // All three are cleared first, so a reload after a failure, or of a shorter file, keeps
    // nothing of the previous read.
    lines_.clear();
    bom_.clear();
    readError_.clear();
    FileRead read = readOwnFile(path_, readLimit_);
    // On a failed read lines_ stays empty, but index still runs so that sections_ holds its
    // no-section entry and every lookup finds nothing.
    if (!read.result) {
        readError_ = read.result.error;
        index();
        return;
    }
    std::string_view bytes(read.bytes);
    // The mark is kept apart so the first line's text starts with its content ("[" or a key); save
    // puts the mark back in front.
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        bom_ = "\xEF\xBB\xBF";
        bytes.remove_prefix(3);
    }
    size_t start = 0;
    // Each line keeps its own line end, so a file mixing CR LF and LF is written back as it was.
    // Example: "a=1\nb" gives ("a=1", "\n") and ("b", ""). A final line end adds no empty last
    // line, because the loop stops once start reaches the end.
    while (start < bytes.size()) {
        size_t end = bytes.find_first_of("\r\n", start);
        if (end == npos) {
            lines_.push_back({std::string(bytes.substr(start)), ""});
            break;
        }
        // The length lineEndAt reports is both the stored line end and the step, so the next line
        // starts right after it.
        const size_t eolLength = lineEndAt(bytes, end);
        lines_.push_back({std::string(bytes.substr(start, end - start)), std::string(bytes.substr(end, eolLength))});
        start = end + eolLength;
    }
    index();
}

void IniFile::index()
{
    // Section headers and entry lines are indexes into lines_, so index must run again after any
    // change to lines_.
    sections_.clear();
    sections_.push_back({"", npos, 0, {}});  // lines before the first header belong to no section
    for (size_t i = 0; i < lines_.size(); ++i) {
        std::string_view line = trimBlanks(lines_[i].text);
        // Only a line whose first non-blank character is ";" is a comment; a ";" later on a line
        // stays part of the value.
        if (line.empty() || line.front() == ';')
            continue;
        if (line.front() == '[') {
            // A "[" line without "]" is no header and falls through to the key test, so "[a=b" is
            // read as key "[a".
            size_t close = line.find(']');
            if (close != std::string_view::npos) {
                // Each header closes the section before it at this line.
                sections_.back().end = i;
                // Text after "]" is ignored: "[ Main ] x" names section "Main".
                sections_.push_back({std::string(trimBlanks(line.substr(1, close - 1))), i, 0, {}});
                continue;
            }
        }
        size_t eq = line.find('=');
        if (eq == std::string_view::npos)
            continue;
        std::string_view key = trimBlanks(line.substr(0, eq));
        // Lines with no "=", or with an empty key such as "=5", stay in lines_ but are not
        // indexed.
        if (!key.empty())
            sections_.back().entries.push_back({std::string(key), std::string(trimBlanks(line.substr(eq + 1))), i});
    }
    sections_.back().end = lines_.size();
}

std::string IniFile::newline() const
{
    // The first line end found decides for new lines, so a CR LF file gets CR LF lines; a file
    // with none (empty, or one line without an end) gets "\n".
    for (const Line& line : lines_)
        if (!line.eol.empty())
            return line.eol;
    return "\n";
}

const IniFile::Section* IniFile::findSection(std::string_view name) const
{
    std::string_view wanted = trimBlanks(name);
    // Skipping the no-section entry means keys before the first header cannot be read or written.
    // Of two equal sections, the first in file order is found.
    for (const Section& s : sections_)
        if (s.header != npos && equalsNoCase(s.name, wanted))
            return &s;
    return nullptr;
}

const IniFile::Entry* IniFile::findEntry(std::string_view section, std::string_view key) const
{
    const Section* s = findSection(section);
    if (!s)
        return nullptr;
    std::string_view wanted = trimBlanks(key);
    // Only the first section of that name is searched, and its first matching entry wins.
    for (const Entry& e : s->entries)
        if (equalsNoCase(e.key, wanted))
            return &e;
    return nullptr;
}

std::string IniFile::readString(std::string_view section, std::string_view key, std::string_view def) const
{
    const Entry* e = findEntry(section, key);
    return e ? e->value : std::string(def);
}

int IniFile::readInteger(std::string_view section, std::string_view key, int def) const
{
    const Entry* e = findEntry(section, key);
    if (!e)
        return def;
    // A value that is present but cannot be parsed gives def, the same as a missing key.
    return parseInteger(e->value).value_or(def);
}

bool IniFile::readBool(std::string_view section, std::string_view key, bool def) const
{
    // def passes through as 1 or 0, so a missing or non-numeric value returns def, and "0x0" or
    // "-0" read false.
    return readInteger(section, key, def ? 1 : 0) != 0;
}

double IniFile::readFloat(std::string_view section, std::string_view key, double def) const
{
    const Entry* e = findEntry(section, key);
    if (!e)
        return def;
    return parseFloat(e->value).value_or(def);
}

bool IniFile::sectionExists(std::string_view section) const { return findSection(section) != nullptr; }

bool IniFile::valueExists(std::string_view section, std::string_view key) const
{
    return findEntry(section, key) != nullptr;
}

std::vector<std::string> IniFile::sections() const
{
    std::vector<std::string> out;
    for (const Section& s : sections_) {
        if (s.header == npos)
            continue;
        bool seen = false;
        // The linear check keeps file order and the first spelling: "[Main]" followed by "[MAIN]"
        // gives only "Main".
        for (const std::string& name : out)
            seen = seen || equalsNoCase(name, s.name);
        if (!seen)
            out.push_back(s.name);
    }
    return out;
}

std::vector<std::string> IniFile::keys(std::string_view section) const
{
    std::vector<std::string> out;
    for (const auto& [key, value] : readSectionValues(section))
        out.push_back(key);
    return out;
}

std::vector<std::pair<std::string, std::string>> IniFile::readSectionValues(std::string_view section) const
{
    std::vector<std::pair<std::string, std::string>> out;
    const Section* s = findSection(section);
    if (!s)
        return out;
    for (const Entry& e : s->entries) {
        // The first entry of a key wins, matching what findEntry returns to readString.
        bool seen = false;
        for (const auto& kv : out)
            seen = seen || equalsNoCase(kv.first, e.key);
        if (!seen)
            out.emplace_back(e.key, e.value);
    }
    return out;
}

void IniFile::insertLine(size_t at, std::string text)
{
    std::string eol = newline();
    // A last line without a line end gets one before a line is put after it, or the two would join
    // on save. Example: "[a]\nx=1" with no final line end, plus "y=2", gives "[a]\nx=1\ny=2\n".
    if (at > 0 && lines_[at - 1].eol.empty())
        lines_[at - 1].eol = eol;
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), Line{std::move(text), eol});
}

void IniFile::refreshForWrite()
{
    // A clean read returns here; only a failed read tries to move aside what stands at the name.
    load();
    if (readError_.empty())
        return;
    // Not the programs' own file: what it holds or leads to is no part of the new one. Another
    // program may have set it aside first; what stands at the name now is read.
    if (std::optional<std::string> said = setAsideIfNotOwn(path_)) {
        writeProgramLog(*said);
        setAside_ = std::move(*said);
    }
    // The second load reads what is at the name after the move; if that read still fails, no write
    // happens.
    load();
    if (!readError_.empty())
        throw FileError(readError_);
}

void IniFile::save()
{
    // The byte-order mark goes first, then each line with its own line end, so untouched lines
    // come back unchanged.
    std::string content = bom_;
    for (const Line& line : lines_)
        content.append(line.text).append(line.eol);
    FsResult written = writeFileAtomic(path_, content, who_);
    if (!written) {
        load();  // back to what the disk holds
        throw FileError(written.error);
    }
    // The edit shifted line numbers, so the index is rebuilt once the write has succeeded.
    index();
}

void IniFile::writeString(std::string_view section, std::string_view key, std::string_view value)
{
    // Arguments are checked before the lock is taken, so a bad name throws without touching the
    // file or the lock file.
    checkSectionName(section);
    checkKeyName(key);
    checkValue(key, value);
    // The lock lives until this function returns and covers the reload, the edit and save as one
    // turn; nullopt (a folder that cannot be written) means no lock.
    const std::optional<FileLock> lock = lockForWrite(path_);
    // Reloading under the lock picks up other programs' changes, and it throws on an unreadable
    // file before any edit.
    refreshForWrite();

    // The value's blanks are trimmed as a read would trim them, so the written value reads back
    // the same.
    std::string newValue(trimBlanks(value));
    if (const Entry* e = findEntry(section, key)) {
        // Keep the line up to the "=" and the blanks after it as the file had them.
        std::string& text = lines_[e->line].text;
        // The first "=" of the raw line is the one index split at, because trimming only drops
        // blanks in front. Example: "Name = old" keeps "Name = " and becomes "Name = new".
        size_t valueStart = text.find('=') + 1;
        while (valueStart < text.size() && (text[valueStart] == ' ' || text[valueStart] == '\t'))
            ++valueStart;
        text = text.substr(0, valueStart) + newValue;
    } else if (const Section* s = findSection(section)) {
        // The new key goes after the section's last non-blank, non-comment line, so blank lines
        // and comments that close the section stay after it. Example: header at 3, "a=1" at 4, a
        // blank at 5, "; x" at 6, end 7: at is 5.
        size_t at = s->header + 1;
        for (size_t i = s->header + 1; i < s->end; ++i) {
            std::string_view line = trimBlanks(lines_[i].text);
            if (!line.empty() && line.front() != ';')
                at = i + 1;
        }
        insertLine(at, std::string(trimBlanks(key)) + "=" + newValue);
    } else {
        // The second insertLine reads lines_.size() again, so the key lands under the header just
        // added.
        insertLine(lines_.size(), "[" + std::string(trimBlanks(section)) + "]");
        insertLine(lines_.size(), std::string(trimBlanks(key)) + "=" + newValue);
    }
    save();
}

void IniFile::writeInteger(std::string_view section, std::string_view key, int value)
{
    writeString(section, key, std::to_string(value));
}

void IniFile::writeBool(std::string_view section, std::string_view key, bool value)
{
    writeString(section, key, value ? "1" : "0");
}

void IniFile::writeFloat(std::string_view section, std::string_view key, double value)
{
    char buffer[64];
    // to_chars without a format writes the shortest text that reads back to the same double, with
    // "." as point: 0.1 gives "0.1" and 1e300 gives "1e+300", both of which parseFloat reads.
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (ec != std::errc())
        throw std::invalid_argument("The number for INI key \"" + std::string(key) + "\" cannot be written");
    writeString(section, key, std::string_view(buffer, static_cast<size_t>(end - buffer)));
}

void IniFile::deleteKey(std::string_view section, std::string_view key)
{
    // Unlike the writes, this does not check names; a name that could not be stored simply finds
    // nothing.
    const std::optional<FileLock> lock = lockForWrite(path_);
    refreshForWrite();
    // Only the first section of that name is searched, as findSection returns it; a later section
    // of the same name keeps its key.
    const Section* s = findSection(section);
    if (!s)
        return;
    std::string_view wanted = trimBlanks(key);
    std::vector<size_t> doomed;
    for (const Entry& e : s->entries)
        if (equalsNoCase(e.key, wanted))
            doomed.push_back(e.line);
    // With nothing to remove there is no save, and the file is not written.
    if (doomed.empty())
        return;
    for (auto it = doomed.rbegin(); it != doomed.rend(); ++it)
        lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(*it));
    save();
}

void IniFile::eraseSection(std::string_view section)
{
    const std::optional<FileLock> lock = lockForWrite(path_);
    refreshForWrite();
    std::string_view wanted = trimBlanks(section);
    bool any = false;
    // Walking from the last section keeps the header and end of earlier sections valid while later
    // ranges are erased. Each range runs up to the next header, so comments and blank lines inside
    // the section go with it.
    for (auto it = sections_.rbegin(); it != sections_.rend(); ++it) {
        if (it->header == npos || !equalsNoCase(it->name, wanted))
            continue;
        lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(it->header),
                     lines_.begin() + static_cast<std::ptrdiff_t>(it->end));
        any = true;
    }
    if (any)
        save();
}

}  // namespace klv
