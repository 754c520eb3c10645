#include "platform/log/rotatinglogfile.h"

#include "platform/fs/diskfull.h"
#include "platform/fs/fswords.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace klv {

namespace {

int64_t steadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void setError(std::string* error, const std::string& text)
{
    if (error)
        *error = text;
}

std::string quoted(const std::string& path) { return "\"" + path + "\""; }

std::string reason(int err) { return isDiskFullErrno(err) ? kDiskFullText : std::strerror(err); }

std::string turnedOverName(const std::string& path, int n) { return n == 0 ? path : path + "." + std::to_string(n); }

}  // namespace

RotatingLogFile::RotatingLogFile(std::string path, Bounds bounds) : path_(std::move(path)), bounds_(bounds) {}

bool RotatingLogFile::open(std::string* error)
{
    if (file_)
        return true;
    RegularFile file = RegularFile::open(path_, OpenFor::Append);
    if (!file.isOpen()) {
        setError(error, file.error());
        return false;
    }
    struct stat st {};
    if (::fstat(file.fd(), &st) != 0) {
        setError(error, fsText("@cRead", {quoted(path_)}) + ": " + reason(errno));
        return false;
    }
    size_ = static_cast<uint64_t>(st.st_size);
    device_ = st.st_dev;
    inode_ = st.st_ino;
    lookedAtName_ = steadyMs();
    file_.emplace(std::move(file));
    return true;
}

void RotatingLogFile::close()
{
    if (file_)
        file_->close();
    file_.reset();
}

// Someone may have moved the file away (a rotation of their own) or removed it: the lines would
// go where nobody finds them.
bool RotatingLogFile::reopenIfMoved(std::string* error)
{
    const int64_t now = steadyMs();
    if (file_ && now - lookedAtName_ < bounds_.lookAgain.count())
        return true;
    lookedAtName_ = now;
    struct stat st {};
    if (file_ && ::stat(path_.c_str(), &st) == 0 && st.st_dev == device_ && st.st_ino == inode_)
        return true;
    close();
    return open(error);
}

bool RotatingLogFile::turnOver(std::string* error)
{
    close();
    if (bounds_.keptFiles <= 0) {
        if (::unlink(path_.c_str()) != 0 && errno != ENOENT) {
            setError(error, fsText("@cDelete", {quoted(path_)}) + ": " + reason(errno));
            return false;
        }
    } else {
        // The oldest goes by being replaced.
        for (int n = bounds_.keptFiles; n >= 1; --n) {
            const std::string from = turnedOverName(path_, n - 1);
            const std::string to = turnedOverName(path_, n);
            if (std::rename(from.c_str(), to.c_str()) != 0 && errno != ENOENT) {
                // A folder laid at a copy's name takes no file: the copy that would go there is
                // dropped as the oldest is, so that the log goes on within its bound.
                const int err = errno;
                if ((err == EISDIR || err == ENOTEMPTY || err == EEXIST) && ::unlink(from.c_str()) == 0)
                    continue;
                errno = err;
                setError(error, fsText("@cRename", {quoted(from), quoted(to)}) + ": " + reason(errno));
                return false;
            }
        }
    }
    lineOpen_ = false;
    return open(error);
}

bool RotatingLogFile::append(std::string_view line, std::string* error)
{
    if (!reopenIfMoved(error))
        return false;
    std::string bytes;
    bytes.reserve(line.size() + 2);
    if (lineOpen_)
        bytes.push_back('\n');
    bytes.append(line);
    bytes.push_back('\n');
    // Another writer at the name (a second copy of the program) or a tool that emptied the file
    // in place changes what it holds: it is turned over by that, not by what this one wrote.
    if (struct stat st{}; ::fstat(file_->fd(), &st) == 0)
        size_ = static_cast<uint64_t>(st.st_size);
    if (size_ > 0 && size_ + bytes.size() > bounds_.fileBytes) {
        const bool ended = lineOpen_;
        // The other writer may have turned it over already: then the line goes to its new file.
        close();
        if (!open(error))
            return false;
        if (size_ > 0 && size_ + bytes.size() > bounds_.fileBytes && !turnOver(error))
            return false;
        // The line cut short stays in the file turned over; the new one starts clean.
        if (ended)
            bytes.erase(0, 1);
    }
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(file_->fd(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int err = n < 0 ? errno : ENOSPC;
            size_ += done;
            // A line cut short is ended by the next one written, so that the two stay apart.
            if (done > 0)
                lineOpen_ = bytes[done - 1] != '\n';
            setError(error, fsText("@cWrite", {quoted(path_)}) + ": " + reason(err));
            return false;
        }
        done += static_cast<size_t>(n);
    }
    size_ += done;
    lineOpen_ = false;
    return true;
}

}  // namespace klv
