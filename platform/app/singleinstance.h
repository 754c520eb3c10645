#pragma once
// One running copy of a program per installation and user: a lock on a file in the
// installation's program folder, which every copy of that installation sees whatever its
// environment (a temporary folder of its own, a private /tmp of a service), and which the system
// releases when the process ends, however it ends. A second start of the same installation by
// the same user finds it held and ends; installations side by side (other program folders) and
// other users each run their own copy. The lock file is open to those who may write the program
// folder only: a user who may merely read it cannot hold it and keep every start away.

#include "platform/fs/filelock.h"

#include <QString>

#include <memory>
#include <optional>
#include <string>

namespace klv {

class SingleInstance {
public:
    // key: the program's title; installation: its program folder.
    SingleInstance(const QString& key, const QString& installation);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // True when this is the only running copy; it then holds the lock until destroyed. False
    // also when the lock file cannot be made (error() says why): two copies must never run.
    bool acquire();
    QString lockFilePath() const { return lockPath_; }
    // Once acquire found the lock held: empty when the lock file is one only those who may write
    // the program folder can open (another copy holds it); otherwise why it is not trusted (a
    // reader of the folder may hold it), in words (filelock.h).
    std::string untrustedText() const;
    const std::string& error() const { return error_; }

private:
    QString lockPath_;
    std::optional<FileLock> lock_;
    std::string error_;
};

// The name of a program's lock file: the key's letters and digits (the rest "-") and the user's
// id, so that two users of one machine each run their own copy.
QString instanceName(const QString& key);

}  // namespace klv
