#include "platform/fs/atomicfile.h"

#include "platform/fs/filemodes.h"
#include "platform/fs/fswords.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace klv {

namespace {

constexpr size_t kBufferSize = 1 << 16;

std::string quotedPath(std::string_view path) { return "\"" + std::string(path) + "\""; }

}  // namespace

AtomicFile::AtomicFile(std::string_view path, MadeFor who) : target_(path)
{
    if (target_.empty()) {
        fail(fsText("@cNoFileName"));
        return;
    }
    // The name is looked at, never followed: a link laid there is replaced by the file, and what
    // it pointed to stays as it was.
    struct stat st;
    const bool named = ::lstat(target_.c_str(), &st) == 0;
    if (named && S_ISDIR(st.st_mode)) {
        fail(fsText("@cIsFolder"));
        return;
    }
    const std::string folder = folderOfPath(target_);
    struct stat dir {};
    if (::stat(folder.c_str(), &dir) != 0) {
        fail(std::strerror(errno));
        return;
    }
    // A file of the programs' own that is replaced keeps out those it kept out; what is not
    // theirs (a second name of another file, a stranger's) says nothing of who may read.
    const bool existed = named && S_ISREG(st.st_mode) && notOwnFileText(st, dir).empty();
    const mode_t mode = existed ? remadeFileMode(dir, who, st.st_mode & 0777) : madeFileMode(dir, who);

    const size_t slash = target_.rfind('/');
    const std::string base = target_.substr(slash == std::string::npos ? 0 : slash + 1);
    temp_ = folder + "/." + base + ".XXXXXX";
    fd_ = ::mkostemp(temp_.data(), O_CLOEXEC);
    if (fd_ < 0) {
        temp_.clear();
        fail(std::strerror(errno));
        return;
    }
    if (!giveMadeRule(fd_, dir, mode, who)) {
        fail(std::strerror(errno));
        discard();
        return;
    }
    // Root rewriting someone else's file keeps its owner; for other users this cannot differ.
    if (existed && ::geteuid() == 0 && (st.st_uid != 0 || st.st_gid != 0) && ::fchown(fd_, st.st_uid, st.st_gid) != 0) {
        fail(std::strerror(errno));
        discard();
        return;
    }
    buffer_.reserve(kBufferSize);
}

AtomicFile::~AtomicFile() { discard(); }

bool AtomicFile::fail(const std::string& why)
{
    if (error_.empty())
        error_ = fsText("@cWrite", {quotedPath(target_)}) + ": " + why;
    return false;
}

bool AtomicFile::write(std::string_view bytes)
{
    if (fd_ < 0 || !error_.empty())
        return fail(fsText("@cNotOpen"));
    if (buffer_.size() + bytes.size() > kBufferSize && !flush())
        return false;
    if (bytes.size() >= kBufferSize) {
        buffer_.assign(bytes);
        return flush();
    }
    buffer_.append(bytes);
    return true;
}

bool AtomicFile::flush()
{
    size_t done = 0;
    while (done < buffer_.size()) {
        ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            buffer_.clear();
            return fail(std::strerror(errno));
        }
        done += static_cast<size_t>(n);
    }
    buffer_.clear();
    return true;
}

FsResult AtomicFile::commit(FileSync sync)
{
    if (fd_ < 0 || !error_.empty() || !flush() || (sync == FileSync::Durable && ::fsync(fd_) != 0)) {
        if (error_.empty())
            fail(std::strerror(errno));
        discard();
        return FsResult::failure(error_);
    }
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 || ::rename(temp_.c_str(), target_.c_str()) != 0) {
        fail(std::strerror(errno));
        ::unlink(temp_.c_str());
        temp_.clear();
        return FsResult::failure(error_);
    }
    temp_.clear();
    return FsResult::success();
}

void AtomicFile::discard()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    if (!temp_.empty())
        ::unlink(temp_.c_str());
    temp_.clear();
    buffer_.clear();
}

}  // namespace klv
