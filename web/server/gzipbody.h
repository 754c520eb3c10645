#pragma once
// A long page is compressed for a client that takes gzip into a temporary file of its own, a
// piece at a time, its room reserved as it grows: the page and a small buffer are all it holds in
// memory, where compressing it whole in memory would hold the page twice.

#include "web/server/outgoinganswer.h"

#include <memory>
#include <string>
#include <string_view>

namespace klv::web {

// Whether an Accept-Encoding header takes gzip (named, or "*", and not with q=0).
bool acceptsGzip(std::string_view acceptEncoding);

// The bytes compressed into a new temporary file in the folder (the system's when empty); null,
// with why, when there is no room for it or it cannot be written.
std::shared_ptr<AnswerFile> gzipIntoTemporary(std::string_view bytes, const std::string& folder,
                                              const OutgoingAnswer::Reserve& reserve, std::string& why);

}  // namespace klv::web
