#pragma once
// The settings of the options dialog and its options file: the program's own path + ".ini",
// sections PROCESSING, ADMIN, ALARM, SMTP and COPY. The file holds the SMTP password (only
// scrambled), so it is readable by those who may write the program folder alone: its owner, or
// the group that shares the installation (platform/fs/filemodes.h).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace klv::batch {

enum class ImportMode { Off = 0, Daily = 1, Interval = 2 };

// SMTP authentication as the file stores it.
enum class SmtpAuth { AutoSelect = 0, CramMd5 = 1, CramSha1 = 2, Login = 3, None = 4, Plain = 5 };

inline constexpr const char* kDefaultSmtpHost = "mail.example.com";
inline constexpr int kSmtpIdMaxChars = 40;

struct BatchOptions {
    // PROCESSING
    ImportMode repetition = ImportMode::Off;
    std::string time = "00:00:00";  // time of day (daily) or interval, "hh:mm:ss"
    // ADMIN
    bool logMail = false;
    std::string logSubject = "Kalvobat felügyelet.";
    std::vector<std::string> adminAddresses;
    // ALARM
    bool alarms = false;
    bool alarmToAdmin = false;
    bool alarmFromDept = true;
    bool alarmFromTrunk = true;
    bool alarmToDept = false;
    std::string alarmSubject;
    // SMTP
    std::string smtpHost = kDefaultSmtpHost;
    std::string smtpPort = "25";
    std::string smtpFrom;
    std::string smtpReturn;
    std::string smtpId = "Kalvobat";
    SmtpAuth smtpAuth = SmtpAuth::None;
    std::string smtpUser;
    std::string smtpPassword;  // in clear in memory only; never logged or shown
    // COPY
    bool copyActive = false;
    std::string copyFile = "havi.dbf";

    bool operator==(const BatchOptions&) const = default;
};

// programPath + ".ini".
std::string optionsFilePath(const std::string& programPath);

// Reads the file; a missing file or key gives the defaults. A stored time that is not a time
// reads "00:00:00", an authentication outside 0..5 reads None, the ID is cut to 40 characters.
// An existing file is given the mode of a file kept to the folder's writers first (it holds the
// password).
// A file that is there but cannot be read (not a file, no rights) throws FileError.
BatchOptions readBatchOptions(const std::string& path);

// Writes every key; the file is (re)written kept to the folder's writers. Throws FileError on
// failure.
void writeBatchOptions(const std::string& path, const BatchOptions& options);

// "a@x;b@y;" <-> {"a@x", "b@y"}: each address followed by ";", empty parts dropped.
std::string joinAddresses(const std::vector<std::string>& addresses);
std::vector<std::string> splitAddresses(const std::string& text);

// The port number of an SMTP port text: decimal digits (blanks around them allowed) giving 1 to
// 65535; nullopt for anything else.
std::optional<int> smtpPortNumber(std::string_view text);

// The first count characters of a UTF-8 text.
std::string firstChars(const std::string& text, size_t count);

}  // namespace klv::batch
