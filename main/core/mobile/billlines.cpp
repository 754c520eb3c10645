#include "main/core/mobile/billlines.h"

#include "platform/fs/fsresult.h"
#include "platform/text/codepage.h"

#include <filesystem>
#include <stdexcept>

namespace klv::mobile {

BillLineReader::BillLineReader(const std::string& path)
    : in_(path, std::ios::binary), path_(path), text_(textOf()), lines_(text_)
{
    if (!in_)
        throw FileError("Az állomány nem nyitható meg: " + path);
    std::error_code ec;
    const auto bytes = std::filesystem::file_size(path, ec);
    size_ = ec ? 0 : static_cast<uint64_t>(bytes);
}

std::streambuf* BillLineReader::textOf()
{
    std::filebuf* file = in_.rdbuf();
    if (!in_)
        return file;
    char head[4096];
    const std::streamsize got = file->sgetn(head, sizeof head);
    if (file->pubseekpos(0, std::ios::in) != std::streampos(0))
        throw FileError("Olvasási hiba: " + path_);
    if (startsAsUtf16Le(std::string_view(head, static_cast<size_t>(got > 0 ? got : 0))))
        utf16_ = std::make_unique<Utf16LeToUtf8Buffer>(*file);
    return utf16_ ? static_cast<std::streambuf*>(utf16_.get()) : file;
}

bool BillLineReader::next(std::string& line)
{
    try {
        if (!lines_.next(raw_))
            return false;
    } catch (const std::runtime_error&) {
        throw FileError("Olvasási hiba: " + path_);
    }
    if (lines_.lineNumber() == 1 && raw_.starts_with("\xEF\xBB\xBF"))
        raw_.erase(0, 3);
    line = toUtf8Text(raw_);
    return true;
}

int BillLineReader::percent() const
{
    if (size_ == 0)
        return 100;
    const uint64_t read = utf16_ ? utf16_->bytesTaken() : lines_.position();
    const uint64_t p = read * 100 / size_;
    return static_cast<int>(p > 100 ? 100 : p);
}

}  // namespace klv::mobile
