/*
 * Writes a dBase file through shapelib into a temporary .dbf beside the target, over a BlockFile
 * kept alive past the library's close so its first error can still be read. addRow starts a
 * record, the setters fill fields and mark them in set_, finishRow gives unset fields their empty
 * mark, and commit() closes, counts the records read back and renames.
 */
#include "platform/dbase/dbasewriter.h"

#include "common/clock.h"
#include "platform/dbase/blockfile.h"
#include "platform/fs/fsresult.h"
#include "platform/text/codepage.h"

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

// Closes a library handle still open (a failure before close()), which flushes through the block
// file, then deletes the kept block file.
struct DbaseWriter::Handle {
    DBFHandle h = nullptr;
    dbase::BlockFile* file = nullptr;  // kept past the library's close to tell how it ended
    ~Handle()
    {
        if (h)
            DBFClose(h);
        delete file;
    }
};

DbaseWriter::DbaseWriter(std::string path, std::vector<DbaseField> fields)
    : path_(std::move(path)), fields_(std::move(fields)), dbf_(std::make_unique<Handle>())
{
    // The library names its file itself from the base name: the unfinished file is a ".dbf"
    // beside the target.
    temp_ = unfinishedPath(path_);
    ::unlink(temp_.c_str());
    SAHooks hooks = dbase::blockFileHooks();
    // Cleared so that a failure setting no errno reports EIO instead of a stale code.
    errno = 0;
    dbf_->h = DBFCreateLL(temp_.c_str(), ("LDID/" + std::to_string(kDbaseLanguageDriver1250)).c_str(), &hooks);
    if (!dbf_->h)
        throw FileError(path_ + ": " + std::strerror(errno ? errno : EIO));
    // h->fp is the BlockFile the hooks opened; kept past DBFClose, its error stays readable to
    // close() and check().
    dbf_->file = dbase::BlockFile::of(dbf_->h->fp);
    dbf_->file->keepAfterClose();
    const Date today = Clock::today();
    DBFSetLastModifiedDate(dbf_->h, today.year - 1900, today.month, today.day);
    for (DbaseField& f : fields_) {
        for (char& c : f.name)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        f.name = f.name.substr(0, 10);
        // D and L get fixed widths; N 25.30 becomes N 20.18, and any other type becomes C within
        // 1..254.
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
    set_.assign(fields_.size(), 0);
}

std::string DbaseWriter::unfinishedPath(const std::string& path)
{
    const std::filesystem::path target(path);
    // Example: /data/list.dbf gives /data/.list-<pid>.dbf, a .dbf as the library names its files,
    // apart from other processes' writers.
    return (target.parent_path() / ("." + target.stem().string() + "-" + std::to_string(::getpid()) + ".dbf")).string();
}

DbaseWriter::~DbaseWriter()
{
    // The handle goes first so the library and block file are closed before the temporary file is
    // unlinked.
    dbf_.reset();
    if (!committed_)
        ::unlink(temp_.c_str());
}

void DbaseWriter::check(int ok, int field)
{
    // Buffered writes fail later than the call that made them, so the block file's error is
    // checked first.
    if (!dbf_->file->error().empty())
        throw FileError(dbf_->file->error());
    if (!ok)
        throw FileError(path_ + ": the value of " + fields_.at(static_cast<size_t>(field)).name + " in row "
                        + std::to_string(rows_) + " does not fit its field");
}

// An empty text field is blank as the library starts every record; the other kinds take their
// empty mark, and a row with nothing set is written all the same.
void DbaseWriter::finishRow()
{
    if (rows_ == 0)
        return;
    const bool anySet = std::find(set_.begin(), set_.end(), 1) != set_.end();
    // Example, fields C and N with nothing set: field 0 gets NULL so the record is still written,
    // and field 1 gets NULL as every unset non-text field does.
    for (int i = 0; i < static_cast<int>(fields_.size()); ++i)
        if (!set_[static_cast<size_t>(i)] && (fields_[static_cast<size_t>(i)].type != 'C' || (!anySet && i == 0)))
            check(DBFWriteNULLAttribute(dbf_->h, rows_ - 1, i), i);
}

void DbaseWriter::addRow()
{
    finishRow();
    ++rows_;
    std::fill(set_.begin(), set_.end(), 0);
}

void DbaseWriter::setText(int field, std::string_view utf8)
{
    const DbaseField& f = fields_.at(static_cast<size_t>(field));
    // Windows-1250 keeps one byte per character, so cutting the bytes at the width cuts the text
    // at width characters.
    encoded_ = encodeWindows1250(utf8);
    if (encoded_.size() > static_cast<size_t>(f.width))
        encoded_.resize(static_cast<size_t>(f.width));
    check(DBFWriteStringAttribute(dbf_->h, rows_ - 1, field, encoded_.c_str()), field);
    set_[static_cast<size_t>(field)] = 1;
}

void DbaseWriter::setNumber(int field, double value)
{
    // NaN and infinities have no dBase form and are written as an empty field.
    if (!std::isfinite(value)) {
        setNull(field);
        return;
    }
    check(DBFWriteDoubleAttribute(dbf_->h, rows_ - 1, field, value), field);
    set_.at(static_cast<size_t>(field)) = 1;
}

void DbaseWriter::setDate(int field, const Date& date)
{
    char text[16];
    // Eight digits, year then month then day, each zero-padded.
    std::snprintf(text, sizeof text, "%04d%02d%02d", date.year, date.month, date.day);
    // The library's typed writers take a date field for a number; the text goes in as it stands.
    check(DBFWriteAttributeDirectly(dbf_->h, rows_ - 1, field, text), field);
    set_.at(static_cast<size_t>(field)) = 1;
}

void DbaseWriter::setLogical(int field, bool value)
{
    check(DBFWriteLogicalAttribute(dbf_->h, rows_ - 1, field, value ? 'T' : 'F'), field);
    set_.at(static_cast<size_t>(field)) = 1;
}

void DbaseWriter::setNull(int field)
{
    check(DBFWriteNULLAttribute(dbf_->h, rows_ - 1, field), field);
    set_.at(static_cast<size_t>(field)) = 1;
}

void DbaseWriter::close()
{
    finishRow();
    // Closing flushes the last block through the kept BlockFile, whose error is read only after
    // it.
    DBFClose(dbf_->h);
    dbf_->h = nullptr;
    if (!dbf_->file->error().empty())
        throw FileError(dbf_->file->error());
}

void DbaseWriter::commit()
{
    close();
    SAHooks hooks = dbase::blockFileHooks();
    // The record count read back must match the rows added; these hooks don't keep the file, so
    // DBFClose frees it.
    if (DBFHandle readBack = DBFOpenLL(temp_.c_str(), "rb", &hooks)) {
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
