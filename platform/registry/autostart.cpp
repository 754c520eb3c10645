/*
 * Reads and writes one desktop-entry file per autostart name. write builds the entry text with
 * desktopEntryText, which quotes the whole command as a single Exec argument, and stores it with
 * writeFileAtomic. readCommand reads the Exec value back through IniFile and commandOfExec, which
 * first undoes the string-value escape, then the quoting, then drops field codes. Every look-up
 * goes through entryPath, which matches "<name>.desktop" without regard to case. Every public call
 * checks the name with usableName first.
 */
#include "platform/registry/autostart.h"

#include "platform/fs/filecontent.h"
#include "platform/fs/paths.h"
#include "platform/ini/inifile.h"

#include <stdexcept>
#include <vector>

namespace klv::autostart {

namespace {

constexpr const char* kSection = "Desktop Entry";

bool usableName(std::string_view name)
{
    // The NUL needs the explicit length 4, because a plain literal would end at it. A "/" would
    // point into another folder, and a line break would break the entry's text.
    return !name.empty() && name != "." && name != ".."
        && name.find_first_of(std::string_view("/\r\n\0", 4)) == std::string_view::npos;
}

void checkName(std::string_view name)
{
    if (!usableName(name))
        throw std::invalid_argument("Not a usable autostart name: \"" + std::string(name) + "\"");
}

// The escapes of a string value of a desktop entry.
std::string escapeString(std::string_view s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        // Only a blank at the start becomes "\s": " a b" gives "\sa b", and other blanks stay as
        // they are.
        case ' ':
            out += i == 0 ? "\\s" : " ";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string unescapeString(std::string_view s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept.
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        char c = s[++i];
        switch (c) {
        case 's':
            out += ' ';
            break;
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case 'r':
            out += '\r';
            break;
        case '\\':
            out += '\\';
            break;
        // An unknown escape keeps both characters: "\q" stays "\q".
        default:
            out += '\\';
            out += c;
        }
    }
    return out;
}

// "%%" is a literal "%"; other field codes stand for launch arguments that an entry of ours
// never has, so they are dropped.
std::string dropFieldCodes(std::string_view s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // For example "50%%" gives "50%" and "a%fb" gives "ab"; a single "%" at the end is
        // dropped.
        if (s[i] != '%') {
            out += s[i];
        } else if (i + 1 < s.size()) {
            if (s[i + 1] == '%')
                out += '%';
            ++i;
        }
    }
    return out;
}

std::optional<std::string> entryPath(std::string_view folder, std::string_view name)
{
    return paths::findCaseInsensitive(folder, std::string(name) + ".desktop");
}

}  // namespace

std::string quoteExecArgument(std::string_view argument)
{
    // Each character ends up inside one double-quoted argument: a$b gives "a\$b", and 50% gives
    // "50%%".
    std::string quoted = "\"";
    for (char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        if (c == '%')
            quoted += '%';
        quoted += c;
    }
    quoted += '"';
    // The string-value escape comes on top of the quoting: a "\" is written as "\\\\".
    std::string out;
    // The backslashes are doubled after quoting: C\x becomes "C\\x" when quoted and "C\\\\x" in
    // the file.
    for (char c : quoted) {
        if (c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}

std::string commandOfExec(std::string_view execValue)
{
    // The string-value escape is undone first. Arguments are then split on blanks and tabs outside
    // double quotes, and inside quotes a backslash makes the next character literal.
    std::string exec = unescapeString(execValue);
    std::vector<std::string> args;
    size_t i = 0;
    while (i < exec.size()) {
        if (exec[i] == ' ' || exec[i] == '\t') {
            ++i;
            continue;
        }
        std::string arg;
        if (exec[i] == '"') {
            for (++i; i < exec.size() && exec[i] != '"'; ++i) {
                if (exec[i] == '\\' && i + 1 < exec.size())
                    ++i;
                arg += exec[i];
            }
            // An unclosed quote runs to the end of the text; i then passes the size, which ends
            // the loop.
            ++i;  // the closing quote
        } else {
            while (i < exec.size() && exec[i] != ' ' && exec[i] != '\t')
                arg += exec[i++];
        }
        // Field codes are dropped after unquoting, so the "%%" that quoteExecArgument wrote reads
        // back as "%". A command written by write comes back as the same text, because it was
        // stored as one argument.
        args.push_back(dropFieldCodes(arg));
    }
    std::string command;
    for (const std::string& arg : args) {
        if (!command.empty())
            command += ' ';
        command += arg;
    }
    return command;
}

std::string desktopEntryText(std::string_view name, std::string_view command)
{
    return std::string("[") + kSection
        + "]\n"
          "Type=Application\n"
          "Name="
        + escapeString(name)
        + "\n"
          "Exec="
        + quoteExecArgument(command)
        + "\n"
          "X-GNOME-Autostart-enabled=true\n";
}

bool exists(std::string_view folder, std::string_view name)
{
    // An unusable name gives false instead of throwing.
    return usableName(name) && entryPath(folder, name).has_value();
}

std::optional<std::string> readCommand(std::string_view folder, std::string_view name)
{
    if (!usableName(name))
        return std::nullopt;
    auto path = entryPath(folder, name);
    if (!path)
        return std::nullopt;
    IniFile entry(*path);
    if (!entry.valueExists(kSection, "Exec"))
        return std::nullopt;
    // An entry with no Exec line reads as no command.
    return commandOfExec(entry.readString(kSection, "Exec"));
}

void write(std::string_view folder, std::string_view name, std::string_view command)
{
    checkName(name);
    // A line break would end the Exec line early, so it is refused before anything touches the
    // disk.
    if (command.find_first_of("\r\n") != std::string_view::npos)
        throw std::invalid_argument("An autostart command cannot hold a line break");
    if (FsResult made = paths::ensureFolder(folder); !made)
        throw FileError(made.error);
    // An existing entry is rewritten under its own spelling of the name; only a new entry takes
    // the name exactly as given.
    std::string path = entryPath(folder, name).value_or(paths::joinPath(folder, std::string(name) + ".desktop"));
    if (FsResult written = writeFileAtomic(path, desktopEntryText(name, command)); !written)
        throw FileError(written.error);
}

bool remove(std::string_view folder, std::string_view name)
{
    checkName(name);
    auto path = entryPath(folder, name);
    // A missing entry returns false and throws nothing.
    if (!path)
        return false;
    if (FsResult removed = paths::removeFile(*path); !removed)
        throw FileError(removed.error);
    return true;
}

}  // namespace klv::autostart
