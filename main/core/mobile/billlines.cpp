#include "main/core/mobile/billlines.h"

#include "platform/fs/fsresult.h"
#include "platform/text/codepage.h"

#include <filesystem>

namespace klv::mobile {

BillLineReader::BillLineReader(const std::string& path) : in_(path, std::ios::binary), path_(path)
{
    if (!in_)
        throw FileError("Az állomány nem nyitható meg: " + path);
    std::error_code ec;
    const auto bytes = std::filesystem::file_size(path, ec);
    size_ = ec ? 0 : static_cast<uint64_t>(bytes);
}

bool BillLineReader::next(std::string& line)
{
    raw_.clear();
    bool any = false;
    char c = 0;
    while (in_.get(c)) {
        any = true;
        ++position_;
        if (c == '\n')
            break;
        if (raw_.size() < kMaxLineBytes)
            raw_.push_back(c);
    }
    if (in_.bad())
        throw FileError("Olvasási hiba: " + path_);
    if (!any)
        return false;
    if (!raw_.empty() && raw_.back() == '\r')
        raw_.pop_back();
    line = toUtf8Text(raw_);
    return true;
}

int BillLineReader::percent() const
{
    if (size_ == 0)
        return 100;
    const uint64_t p = position_ * 100 / size_;
    return static_cast<int>(p > 100 ? 100 : p);
}

}  // namespace klv::mobile
