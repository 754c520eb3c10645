#pragma once
// Reading the directory's answer page: the subscriber's name between the markers of WEB.INI,
// cleaned of tags and entities, and the address of a frame page the answer sends on to.

#include "plugins/lookup/core/websettings.h"

#include <optional>
#include <string>

namespace klv::lookup {

// The name between the markers: after the first start marker, after the first name marker
// behind it (when there is one), up to the first end marker (empty without one); then tags
// stripped and entities replaced. A single blank when the page has no start marker.
std::string extractName(const std::string& page, const WebSettings& settings);
// Removes every "<...>", every control character, doubled blanks, blanks at both ends and one
// leading "(".
std::string stripTags(std::string text);
// The directory's entities of accented letters ("&aacute;", "&otilde;" for ő ...), case kept.
std::string decodeEntities(std::string text);

// A page that only frames the answer ("VS_MainFrame" without a number span, or "mainFrame"):
// the address of the frame, taken from the first "http:" after the word, at most 255
// characters, up to a quote followed by ">". nullopt for a page that is the answer itself.
std::optional<std::string> framePageAddress(const std::string& page);
// True when address lies on the host (and port) of base, so that a page can't send the look-up
// elsewhere.
bool sameHost(const std::string& address, const std::string& base);

}  // namespace klv::lookup
