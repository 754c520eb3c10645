#include "platform/app/singleinstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>

#include <unistd.h>

namespace klv {

namespace {

// A folder that does not exist (yet) has no canonical path; its clean absolute path stands in.
QString canonicalFolder(const QString& folder)
{
    const QFileInfo info(folder);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

}  // namespace

QString instanceName(const QString& key, const QString& installation)
{
    QString name;
    for (const QChar c : key)
        name += (c.isLetterOrNumber() || c == u'.') ? c : QChar(u'-');
    // A digest keeps the name short: a local socket's path has room for about 100 bytes.
    const QByteArray digest =
        QCryptographicHash::hash(canonicalFolder(installation).toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    return name + u'-' + QString::fromLatin1(digest) + QStringLiteral("-%1").arg(::getuid());
}

SingleInstance::SingleInstance(const QString& key, const QString& installation)
    : lockPath_(QDir(QDir::tempPath()).filePath(instanceName(key, installation) + QStringLiteral(".lock"))),
      serverName_(instanceName(key, installation))
{
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::acquire()
{
    auto lock = std::make_unique<QLockFile>(lockPath_);
    // A lock whose owner has died is taken over; a live owner keeps it however old it is.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0))
        return false;
    // A clean-up of the temporary folder may have taken a running copy's lock file; its server
    // still answers.
    QLocalSocket probe;
    probe.connectToServer(serverName_);
    if (probe.waitForConnected(200))
        return false;
    auto server = std::make_unique<QLocalServer>();
    server->setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(serverName_);
    server->listen(serverName_);
    lock_ = std::move(lock);
    server_ = std::move(server);
    return true;
}

}  // namespace klv
