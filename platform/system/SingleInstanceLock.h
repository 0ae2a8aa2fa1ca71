#pragma once

#include <QString>

namespace vex {

// Lets one program run per folder: an exclusive lock on a lock file. The system drops the lock when the
// holder ends in any way, crash and kill included, so a stale file never blocks the next start.
class SingleInstanceLock
{
public:
    enum Result {
        Acquired,
        HeldElsewhere, // another process (or another lock object) holds it
        Unavailable // the lock file cannot be created or opened; see errorString()
    };

    explicit SingleInstanceLock(const QString &lockFilePath);
    ~SingleInstanceLock();

    Result tryLock();
    // Gives the lock up, for example before a restart starts the next process.
    void release();
    bool isLocked() const;
    QString filePath() const;
    QString errorString() const;

    SingleInstanceLock(const SingleInstanceLock &) = delete;
    SingleInstanceLock &operator=(const SingleInstanceLock &) = delete;

private:
    QString m_path;
    QString m_error;
    int m_fd = -1;
};

} // namespace vex
