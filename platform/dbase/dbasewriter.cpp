#include "platform/dbase/dbasewriter.h"

#include "common/utf8text.h"
#include "platform/fs/fsresult.h"

#include <shapefil.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace klv {

struct DbaseWriter::Handle {
    DBFHandle h = nullptr;
    ~Handle() { close(); }
    void close()
    {
        if (h)
            DBFClose(h);
        h = nullptr;
    }
};

DbaseWriter::DbaseWriter(std::string path, std::vector<DbaseField> fields)
    : path_(std::move(path)), fields_(std::move(fields)), dbf_(std::make_unique<Handle>())
{
    // The library names its file itself from the base name: the unfinished file is a ".dbf"
    // beside the target.
    const std::filesystem::path target(path_);
    temp_ =
        (target.parent_path() / ("." + target.stem().string() + "-" + std::to_string(::getpid()) + ".dbf")).string();
    ::unlink(temp_.c_str());
    dbf_->h = DBFCreateEx(temp_.c_str(), "LDID/0");
    if (!dbf_->h)
        throw FileError(path_ + ": " + std::strerror(errno ? errno : EIO));
    for (DbaseField& f : fields_) {
        for (char& c : f.name)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        f.name = f.name.substr(0, 10);
        if (f.type == 'D')
            f.width = 8, f.decimals = 0;
        else if (f.type == 'L')
            f.width = 1, f.decimals = 0;
        else if (f.type == 'N')
            f.width = std::clamp(f.width, 1, 20), f.decimals = std::clamp(f.decimals, 0, std::max(0, f.width - 2));
        else
            f.type = 'C', f.width = std::clamp(f.width, 1, 254), f.decimals = 0;
        if (DBFAddNativeFieldType(dbf_->h, f.name.c_str(), f.type, f.width, f.decimals) < 0)
            throw FileError(path_ + ": the field " + f.name + " cannot be stored");
    }
}

DbaseWriter::~DbaseWriter()
{
    dbf_->close();
    if (!committed_)
        ::unlink(temp_.c_str());
}

void DbaseWriter::check(int ok, int field)
{
    if (!ok)
        throw FileError(path_ + ": the value of " + fields_.at(static_cast<size_t>(field)).name + " in row "
                        + std::to_string(rows_) + " does not fit its field");
}

void DbaseWriter::addRow()
{
    ++rows_;
    for (int i = 0; i < static_cast<int>(fields_.size()); ++i)
        check(DBFWriteNULLAttribute(dbf_->h, rows_ - 1, i), i);
}

void DbaseWriter::setText(int field, std::string_view utf8)
{
    const std::string text = cutUtf8Bytes(utf8, static_cast<size_t>(fields_.at(static_cast<size_t>(field)).width));
    check(DBFWriteStringAttribute(dbf_->h, rows_ - 1, field, text.c_str()), field);
}

void DbaseWriter::setNumber(int field, double value)
{
    if (!std::isfinite(value)) {
        setNull(field);
        return;
    }
    check(DBFWriteDoubleAttribute(dbf_->h, rows_ - 1, field, value), field);
}

void DbaseWriter::setDate(int field, const Date& date)
{
    char text[16];
    std::snprintf(text, sizeof text, "%04d%02d%02d", date.year, date.month, date.day);
    // The library's typed writers take a date field for a number; the text goes in as it stands.
    check(DBFWriteAttributeDirectly(dbf_->h, rows_ - 1, field, text), field);
}

void DbaseWriter::setLogical(int field, bool value)
{
    check(DBFWriteLogicalAttribute(dbf_->h, rows_ - 1, field, value ? 'T' : 'F'), field);
}

void DbaseWriter::setNull(int field) { check(DBFWriteNULLAttribute(dbf_->h, rows_ - 1, field), field); }

void DbaseWriter::commit()
{
    dbf_->close();
    if (DBFHandle readBack = DBFOpen(temp_.c_str(), "rb")) {
        const int written = DBFGetRecordCount(readBack);
        DBFClose(readBack);
        if (written != rows_)
            throw FileError(path_ + ": the file holds " + std::to_string(written) + " of " + std::to_string(rows_)
                            + " rows");
    } else {
        throw FileError(path_ + ": the written file cannot be read back");
    }
    if (::rename(temp_.c_str(), path_.c_str()) != 0)
        throw FileError(path_ + ": " + std::strerror(errno));
    committed_ = true;
}

}  // namespace klv
