/*
 * Fits the listener's thread and connection bounds to the process's open-file limit. It reads that
 * limit and how many files are open now, and splits what is left between pages being built and
 * connections.
 */
#include "web/server/openfiles.h"

#include <dirent.h>
#include <sys/resource.h>

#include <algorithm>

namespace klv::web {

long raiseOpenFilesLimit()
{
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
    // The limit is read again rather than assumed, so a raise the system refused shows in the
    // result.
    return openFilesLimit();
}

long openFilesLimit()
{
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur == RLIM_INFINITY)
        return 1L << 20;
    // An unknown or unlimited limit counts as 2^20 files, and any limit is capped at 2^30.
    return static_cast<long>(std::min<rlim_t>(files.rlim_cur, 1L << 30));
}

long openFilesNow()
{
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir)
        return 0;
    long n = 0;
    while (const dirent* e = ::readdir(dir))
        n += e->d_name[0] != '.';
    ::closedir(dir);
    // Names starting with '.' are skipped, and one more is taken off for the descriptor opendir
    // itself holds; 0 when the folder cannot be read.
    return n - 1;  // the folder's own
}

ListenerLimits fitToOpenFiles(ListenerLimits limits, long files, long inUse)
{
    const long left = std::max(0L, files - inUse - kReservedFiles);
    // Example: files 1024 and inUse 20 leave 940. Threads are clamp(940/2/12 = 39, 1, 32) = 32,
    // connections are clamp((940 - 384)/2 = 278, 1, 512) = 278, and maxFiles is 556 + 384 = 940.
    limits.threads = static_cast<int>(std::clamp<long>(left / 2 / kBuildFiles, 1, std::max(1, limits.threads)));
    limits.maxConnections = static_cast<int>(
        std::clamp<long>((left - long{limits.threads} * kBuildFiles) / 2, 1, std::max(1, limits.maxConnections)));
    limits.maxFiles = limits.maxConnections * 2 + limits.threads * kBuildFiles;
    return limits;
}

}  // namespace klv::web
