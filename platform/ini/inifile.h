#pragma once
// INI files as the old platform's private-profile functions kept them.
//
// Reading: section and key names match without regard to ASCII case; a key's value is the text
// after its first "=", with blanks around key and value trimmed and nothing else touched (no
// quotes, no escapes; "\" is an ordinary character). Of two equal keys in a section the first
// counts, and of two equal sections the first. Lines starting with ";" are comments. A missing
// file reads as empty, so every read returns its default. Values are the file's bytes as they
// stand (the caller decides on the code page).
//
// An INI file is the programs' own: it is never read through a link, nor is a file with a second
// name or a stranger's (filecontent.h, readOwnFile); such a file reads as an error (readError).
//
// Writing: each write goes to the file at once (read again from disk first, so that changes
// of other programs are kept), atomically, and changes only the lines it must: comments, blank
// lines, order, the case of names and the line ends (CR LF or LF, as the file has them) stay.
// Two programs that write one file take turns by the lock of a file beside it (lockFilePath),
// waited for within a bound: one held past it throws LockHeld, naming the lock file.
// A new key is put after the last entry of its section, a new section at the end of the file,
// and a new file gets LF line ends. A failed write throws FileError. A write that finds at the
// file's name what is not the programs' own file (a link, a pipe, a second name of another file)
// sets it aside and makes the file anew, carrying nothing of what was there, and says so in the
// program's log; setAside() tells the words of the last such.
// The file takes its permission bits from its folder (filemodes.h): Writers for a file that holds
// a secret or a state that decides work.

#include "platform/fs/filecontent.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace klv {

class IniFile {
public:
    // who: who may open the file (filemodes.h). A file larger than readLimit is not read
    // (readError says so): a program's own small file that grew past what it can hold costs no
    // time.
    explicit IniFile(std::string path, MadeFor who = MadeFor::Readers, size_t readLimit = kReadLimit);

    const std::string& path() const { return path_; }
    // The lock file of the writes of the file at path: its name + ".lck".
    static std::string lockFilePath(const std::string& path);
    // Reads the file again from disk (reads are otherwise served from the last read or write).
    void reload();
    // Why the last read of the file failed (no rights, a folder ...); empty when it did not.
    // While it is set, reads give defaults and writes throw instead of overwriting the file.
    const std::string& readError() const { return readError_; }
    // The words of the last write's setting aside of what was at the name, naming it; empty when
    // none.
    const std::string& setAside() const { return setAside_; }

    std::string readString(std::string_view section, std::string_view key, std::string_view def = {}) const;
    // Decimal or "0x" hexadecimal within 32 bits; anything else gives def.
    int readInteger(std::string_view section, std::string_view key, int def = 0) const;
    // An integer value, non-zero is true; a missing or non-numeric value gives def.
    bool readBool(std::string_view section, std::string_view key, bool def = false) const;
    // "." or "," as the decimal point; anything else gives def.
    double readFloat(std::string_view section, std::string_view key, double def = 0.0) const;

    bool sectionExists(std::string_view section) const;
    bool valueExists(std::string_view section, std::string_view key) const;
    // Section names in file order, each once, as the file spells them.
    std::vector<std::string> sections() const;
    // Key names of a section in file order, each once, as the file spells them.
    std::vector<std::string> keys(std::string_view section) const;
    // (key, value) of each key of a section, in file order, as readString gives them.
    std::vector<std::pair<std::string, std::string>> readSectionValues(std::string_view section) const;

    // A value that holds a line break, a key that is empty, holds "=" or a line break or starts
    // with "[" or ";", or a section name that is empty or holds "]" or a line break cannot be
    // stored in the file and throws std::invalid_argument.
    void writeString(std::string_view section, std::string_view key, std::string_view value);
    void writeInteger(std::string_view section, std::string_view key, int value);
    void writeBool(std::string_view section, std::string_view key, bool value);     // "1" / "0"
    void writeFloat(std::string_view section, std::string_view key, double value);  // "." as point
    // Removes every line of the key in its section; a missing key is no error.
    void deleteKey(std::string_view section, std::string_view key);
    // Removes the section (every section of that name) with its lines; missing is no error.
    void eraseSection(std::string_view section);

private:
    struct Line {
        std::string text;  // without its line end
        std::string eol;   // "\r\n", "\n", "\r" or "" (last line without one)
    };
    struct Entry {
        std::string key;  // as spelled in the file, trimmed
        std::string value;
        size_t line;
    };
    struct Section {
        std::string name;  // as spelled in the file, trimmed
        size_t header;     // line of "[name]"; npos for lines before the first section
        size_t end;        // one past its last line
        std::vector<Entry> entries;
    };

    void load();
    void index();
    void save();
    // Reads the file again and fails loudly when it cannot be read, before any write.
    void refreshForWrite();
    std::string newline() const;
    const Section* findSection(std::string_view name) const;
    const Entry* findEntry(std::string_view section, std::string_view key) const;
    void insertLine(size_t at, std::string text);

    std::string path_;
    MadeFor who_;
    size_t readLimit_;
    std::string readError_;
    std::string setAside_;
    std::string bom_;  // a UTF-8 byte-order mark in front of the first line, kept as it was
    std::vector<Line> lines_;
    std::vector<Section> sections_;
};

}  // namespace klv
