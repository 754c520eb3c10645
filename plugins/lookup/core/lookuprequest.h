#pragma once
// One number's request to the directory: the number split into area and subscriber number, and
// the address (and body) made of the settings around them.

#include "plugins/lookup/core/websettings.h"

#include <string>

namespace klv::lookup {

struct SplitNumber {
    std::string area;
    std::string subscriber;
};

// "06" + "1" + digits: area "1", the subscriber from the fourth character; "06" + two area
// digits: the area and the subscriber from the fifth character (at most 16 characters each);
// any other number: the caller's area code and the whole number.
SplitNumber splitNumber(const std::string& number, const std::string& ownArea);

struct LookupRequest {
    std::string url;
    std::string body;  // empty for a GET
    bool post = false;
};

// GET: URL + PrmKorz + area + PrmSzam + subscriber + URL_rest; any other method posts the part
// after URL as the body. Area and subscriber are percent-encoded, so that a number can't
// change the request's shape; the settings' own texts go in as written.
LookupRequest makeRequest(const WebSettings& settings, const SplitNumber& number);

}  // namespace klv::lookup
