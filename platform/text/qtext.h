// UTF-8 text of the system as a QString for Qt.
#pragma once

#include <QString>

#include <string_view>

namespace klv {

inline QString qs(std::string_view utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

}  // namespace klv
