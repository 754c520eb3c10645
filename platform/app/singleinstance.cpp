#include "platform/app/singleinstance.h"

#include <QDir>
#include <QLocalSocket>

#include <unistd.h>

namespace klv {

QString instanceName(const QString& key)
{
    QString name;
    for (const QChar c : key)
        name += (c.isLetterOrNumber() || c == u'.') ? c : QChar(u'-');
    return name + QStringLiteral("-%1").arg(::getuid());
}

SingleInstance::SingleInstance(const QString& key)
    : lockPath_(QDir(QDir::tempPath()).filePath(instanceName(key) + QStringLiteral(".lock"))),
      serverName_(instanceName(key))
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
