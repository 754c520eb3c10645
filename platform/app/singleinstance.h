#pragma once
// One running copy of a program per user and machine: a lock file and a local server under the
// same name. A second start finds either and ends.

#include <QLocalServer>
#include <QLockFile>
#include <QString>

#include <memory>

namespace klv {

class SingleInstance {
public:
    // key: the instance name (the program's title); the files live in the temporary folder.
    explicit SingleInstance(const QString& key);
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

// The name a key gets in the file system: letters and digits kept, the rest "-", the user's id
// appended, so that two users of one machine each run their own copy.
QString instanceName(const QString& key);

}  // namespace klv
