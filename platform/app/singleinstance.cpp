/*
 * Puts one lock file per key and user into the installation's canonical folder and holds it
 * through FileLock. acquire turns an exception from the lock into false with its message kept in
 * error_.
 */
#include "platform/app/singleinstance.h"

#include <QDir>
#include <QFileInfo>

#include <unistd.h>

namespace klv {

namespace {

// Two ways to one folder (a link) are one installation.
QString canonicalFolder(const QString& folder)
{
    const QFileInfo info(folder);
    const QString canonical = info.canonicalFilePath();
    // A folder that does not exist has no canonical path, so the cleaned absolute path is used.
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

}  // namespace

QString instanceName(const QString& key)
{
    QString name;
    // Slashes, spaces and the like become '-', so "My App" for uid 1000 gives "My-App-1000".
    for (const QChar c : key)
        name += (c.isLetterOrNumber() || c == u'.') ? c : QChar(u'-');
    return name + QStringLiteral("-%1").arg(::getuid());
}

SingleInstance::SingleInstance(const QString& key, const QString& installation)
    : lockPath_(QDir(canonicalFolder(installation)).filePath(instanceName(key) + QStringLiteral(".lock")))
{
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::acquire()
{
    try {
        // An empty result leaves lock_ empty and error_ untouched, so acquire returns false with
        // no error.
        if (auto lock = FileLock::acquire(lockPath_.toStdString()))
            lock_.emplace(std::move(*lock));
    } catch (const std::exception& e) {
        error_ = e.what();
        return false;
    }
    return lock_.has_value();
}

std::string SingleInstance::untrustedText() const { return FileLock::untrustedText(lockPath_.toStdString()); }

}  // namespace klv
