/*
 * Reads and writes the options dialog's settings as an ini file beside the program, and keeps that
 * file's mode limited to the folder's writers. readBatchOptions first calls keepToWriters, then
 * reads each section with its default, replacing out-of-range or unparsable values with safe
 * defaults. writeBatchOptions writes every key through an IniFile made for writers, scrambling the
 * password. The small helpers convert the address list, check the port text and cut UTF-8 text to
 * a character count.
 */
#include "batch/core/batchoptions.h"

#include "batch/core/importschedule.h"
#include "batch/core/passscramble.h"
#include "platform/fs/filecontent.h"
#include "platform/fs/fileopener.h"
#include "platform/fs/fsresult.h"
#include "platform/ini/inifile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace klv::batch {

namespace {

constexpr const char* P = "PROCESSING";
constexpr const char* A = "ADMIN";
constexpr const char* L = "ALARM";
constexpr const char* S = "SMTP";
constexpr const char* C = "COPY";

// The options file holds the SMTP password: it is for those who may write the program folder
// (its owner, or the group that shares the installation) and nobody else. One of an earlier
// version (open to readers, or kept to its owner in a group's folder) gets that mode before it is
// read; one of another user of the group that readers may read is made anew by this one.
void keepToWriters(const std::string& path)
{
    struct stat st {};
    struct stat folder {};
    // lstat does not follow a link, so a link, pipe or anything not a regular file is left alone;
    // the wanted mode is derived from the folder holding the file.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || ::stat(folderOfPath(path).c_str(), &folder) != 0)
        return;
    const unsigned wanted = madeFileMode(folder, MadeFor::Writers);
    if ((st.st_mode & 07777) == wanted)
        return;
    // The owner can change the mode in place; fchmod acts on the file that was opened with
    // O_NOFOLLOW, not on whatever the path names afterwards.
    if (st.st_uid == ::geteuid()) {
        std::string why;
        const int fd = openRegularFile(path, O_RDONLY | O_NOFOLLOW, MadeFor::Writers, &why);
        if (fd < 0)
            throw FileError(path + ": " + why);
        const int changed = ::fchmod(fd, wanted);
        // errno is saved before close, which may overwrite it, so the reported reason is that of
        // fchmod.
        const int err = errno;
        ::close(fd);
        if (changed != 0)
            throw FileError(path + ": " + std::strerror(err));
        return;
    }
    // Only group and other bits beyond the wanted mode matter: with wanted 0660, a 0664 file
    // leaves 0004 and is rewritten, while a narrower 0600 file leaves 0 and stays as it is.
    if ((st.st_mode & 0077u & ~wanted) == 0)
        return;
    // Another user's file cannot be chmodded, so its bytes are copied into a new file of this user
    // written atomically with the writers' mode.
    const FileRead read = readOwnFile(path);
    if (!read.result)
        throw FileError(read.result.error);
    if (const FsResult written = writeFileAtomic(path, read.bytes, MadeFor::Writers); !written)
        throw FileError(written.error);
}

}  // namespace

std::string optionsFilePath(const std::string& programPath) { return programPath + ".ini"; }

std::string joinAddresses(const std::vector<std::string>& addresses)
{
    std::string out;
    for (const std::string& a : addresses)
        out += a + ";";
    return out;
}

// Walks from one ';' to the next; "a;;b;" gives "a", an empty part that is dropped, "b", and a
// last empty part at the end that is also dropped; an empty text gives no addresses.
std::vector<std::string> splitAddresses(const std::string& text)
{
    std::vector<std::string> out;
    size_t start = 0;
    // The <= lets the loop see the empty part after a trailing ';' and then stop at npos.
    while (start <= text.size()) {
        const size_t end = text.find(';', start);
        const std::string part = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!part.empty())
            out.push_back(part);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return out;
}

// Counts characters, not bytes: each step passes one lead byte and then its continuation bytes
// (10xxxxxx), so "éa" cut to 1 keeps both bytes of "é".
std::string firstChars(const std::string& text, size_t count)
{
    size_t pos = 0;
    for (size_t n = 0; n < count && pos < text.size(); ++n) {
        ++pos;
        while (pos < text.size() && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80)
            ++pos;
    }
    return text.substr(0, pos);
}

std::optional<int> smtpPortNumber(std::string_view text)
{
    // A text of blanks only, or an empty one, has no port.
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return std::nullopt;
    const std::string_view digits = text.substr(first, text.find_last_not_of(' ') - first + 1);
    // More than five digits is rejected before the sum is built, so the int cannot overflow;
    // "00000" reaches the range check as 0 and is refused.
    if (digits.size() > 5)
        return std::nullopt;
    int port = 0;
    for (const char c : digits) {
        // Any inner blank or sign is refused too: only the leading and trailing blanks were
        // trimmed off.
        if (c < '0' || c > '9')
            return std::nullopt;
        port = port * 10 + (c - '0');
    }
    if (port < 1 || port > 65535)
        return std::nullopt;
    return port;
}

BatchOptions readBatchOptions(const std::string& path)
{
    keepToWriters(path);
    const IniFile ini(path);
    // An options file that is there but cannot be read is said, not taken for the defaults.
    if (!ini.readError().empty())
        throw FileError(ini.readError());
    BatchOptions o;
    const int mode = ini.readInteger(P, "Repetition", 0);
    // A stored mode outside 0..2 falls back to Off instead of casting to an unnamed enum value.
    o.repetition = mode >= 0 && mode <= 2 ? static_cast<ImportMode>(mode) : ImportMode::Off;
    o.time = ini.readString(P, "Time", "00:00:00");
    if (!parseTimeText(o.time))
        o.time = "00:00:00";

    o.logMail = ini.readBool(A, "Remote", false);
    o.logSubject = ini.readString(A, "Subject", o.logSubject);
    o.adminAddresses = splitAddresses(ini.readString(A, "Addr", ""));

    o.alarms = ini.readBool(L, "Remote", false);
    // Addr is read first because the default of toAdmin is whether any admin address is set.
    o.alarmToAdmin = ini.readBool(L, "toAdmin", !o.adminAddresses.empty());
    o.alarmFromDept = ini.readBool(L, "fromDept", true);
    o.alarmFromTrunk = ini.readBool(L, "fromTrunk", true);
    o.alarmToDept = ini.readBool(L, "toDept", false);
    o.alarmSubject = ini.readString(L, "Subject", "");

    o.smtpHost = ini.readString(S, "Host", kDefaultSmtpHost);
    o.smtpPort = ini.readString(S, "Port", "25");
    o.smtpFrom = ini.readString(S, "From", "");
    o.smtpReturn = ini.readString(S, "Return", "");
    o.smtpId = firstChars(ini.readString(S, "ID", "Kalvobat"), kSmtpIdMaxChars);
    // The default 4 is SmtpAuth::None, matching the struct's default.
    const int auth = ini.readInteger(S, "AuthType", 4);
    o.smtpAuth = auth >= 0 && auth <= 5 ? static_cast<SmtpAuth>(auth) : SmtpAuth::None;
    o.smtpUser = ini.readString(S, "User", "");
    // The file holds the password scrambled; only the in-memory copy is in clear.
    o.smtpPassword = UnscramblePassword(ini.readString(S, "Pass", ""));

    o.copyActive = ini.readBool(C, "Active", false);
    o.copyFile = ini.readString(C, "File", "havi.dbf");
    return o;
}

void writeBatchOptions(const std::string& path, const BatchOptions& o)
{
    // IniFile is opened with the writers' mode, so a newly made file gets the same mode
    // keepToWriters would give it.
    IniFile ini(path, MadeFor::Writers);
    ini.writeInteger(P, "Repetition", static_cast<int>(o.repetition));
    ini.writeString(P, "Time", o.time);

    ini.writeBool(A, "Remote", o.logMail);
    ini.writeString(A, "Subject", o.logSubject);
    ini.writeString(A, "Addr", joinAddresses(o.adminAddresses));

    ini.writeBool(L, "Remote", o.alarms);
    ini.writeBool(L, "toAdmin", o.alarmToAdmin);
    ini.writeBool(L, "fromDept", o.alarmFromDept);
    ini.writeBool(L, "fromTrunk", o.alarmFromTrunk);
    ini.writeBool(L, "toDept", o.alarmToDept);
    ini.writeString(L, "Subject", o.alarmSubject);

    ini.writeString(S, "Host", o.smtpHost);
    ini.writeString(S, "Port", o.smtpPort);
    ini.writeString(S, "From", o.smtpFrom);
    ini.writeString(S, "Return", o.smtpReturn);
    // The ID is cut again on writing, so a longer ID set in memory never reaches the file.
    ini.writeString(S, "ID", firstChars(o.smtpId, kSmtpIdMaxChars));
    ini.writeInteger(S, "AuthType", static_cast<int>(o.smtpAuth));
    ini.writeString(S, "User", o.smtpUser);
    ini.writeString(S, "Pass", ScramblePassword(o.smtpPassword));

    ini.writeBool(C, "Active", o.copyActive);
    ini.writeString(C, "File", o.copyFile);
}

}  // namespace klv::batch
