#pragma once
// One running copy of a program per installation and user: a lock file and a local server under
// one name. A second start of the same installation finds either and ends; installations side
// by side (other program folders) each run their own copy.

#include <QLocalServer>
#include <QLockFile>
#include <QString>

#include <memory>

namespace klv {

class SingleInstance {
public:
    // key: the program's title; installation: its program folder. The lock file and the
    // server's socket live in the temporary folder.
    SingleInstance(const QString& key, const QString& installation);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // True when this is the only running copy; it then holds the lock until destroyed.
    bool acquire();
    QString lockFilePath() const { return lockPath_; }
    QString serverName() const { return serverName_; }

private:
    QString lockPath_;
    QString serverName_;
    std::unique_ptr<QLockFile> lock_;
    std::unique_ptr<QLocalServer> server_;
};

// The name a program's copy gets in the file system: the key's letters and digits (the rest
// "-"), a digest of the installation folder's canonical path (links resolved, so that two ways
// to one folder are one installation) and the user's id, so that two users of one machine each
// run their own copy.
QString instanceName(const QString& key, const QString& installation);

}  // namespace klv
