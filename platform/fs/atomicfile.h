#pragma once
// A file written piece by piece that appears under its name only when complete: the bytes go
// to a temporary file in the target's folder, which commit() renames over the target. Until
// then an existing file of that name stays as it was; a writer dropped without commit() (an
// error, an exception) removes its temporary file, so no half file is ever left behind. The
// commit replaces the name: a link there is replaced by the file, never written through. The file
// takes its permission bits from its folder (filemodes.h), whatever the umask.

#include "platform/fs/filecontent.h"
#include "platform/fs/fsresult.h"

#include <string>
#include <string_view>

namespace klv {

class AtomicFile {
public:
    // Creates the temporary file; a failure leaves the writer closed and says why in error().
    // who: who may open the file (filemodes.h).
    explicit AtomicFile(std::string_view path, MadeFor who = MadeFor::Readers);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    // The target path.
    const std::string& path() const { return target_; }
    // The first failure, empty while all went well.
    const std::string& error() const { return error_; }

    // Buffered; false once anything failed (the first error is kept).
    bool write(std::string_view bytes);
    // Flushes, syncs (when durable) and renames the temporary file over the target.
    FsResult commit(FileSync sync = FileSync::Durable);
    // Drops the temporary file; the target stays as it was.
    void discard();

private:
    bool flush();
    bool fail(const std::string& why);

    std::string target_;
    std::string temp_;
    std::string buffer_;
    std::string error_;
    int fd_ = -1;
};

}  // namespace klv
