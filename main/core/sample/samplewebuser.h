// The sample installation's user of the web query server: "minta" may query the outgoing and
// incoming calls of every unit of the sample's site, with its extensions chosen and the sample's
// month as its last period, so that the first query shows the sample's calls. Its password is
// the sample's, named in the README; it is kept as the salted digest of every web user. The
// server's options answer this machine only, on a port that needs no special right, unless
// they name an address or a port already.
#pragma once

#include <string>

namespace klv {

class SampleCalendar;
struct SysRecord;

inline constexpr const char* kSampleWebLogin = "minta";
inline constexpr const char* kSampleWebPassword = "minta-jelszo";
inline constexpr const char* kSampleWebName = "Minta felhasználó";
inline constexpr const char* kSampleWebAddress = "127.0.0.1";
inline constexpr const char* kSampleWebPort = "8080";

// Makes the web server's tables in the shared data folder and adds the user with its rights,
// its site's node and its preferences; the units are those of the site's tables. Throws DbError.
void addSampleWebUser(const std::string& sharedFolder, const SysRecord& site, const std::string& siteFolder,
                      const SampleCalendar& calendar);

// The address of the server's pages as its options file beside the programs has them, after
// giving it the sample's address and port when it names neither.
std::string setSampleWebServer(const std::string& exeDir);

}  // namespace klv
