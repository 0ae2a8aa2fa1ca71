#include "SingleInstanceLock.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace vex {

SingleInstanceLock::SingleInstanceLock(const QString &lockFilePath)
    : m_path(lockFilePath)
{
}

SingleInstanceLock::~SingleInstanceLock()
{
    release();
}

SingleInstanceLock::Result SingleInstanceLock::tryLock()
{
    if (m_fd >= 0)
        return Acquired;
    // Close-on-exec: a program started from this one (the restart) must not inherit the lock.
    const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        m_error = QStringLiteral("cannot open %1: %2").arg(m_path, QString::fromLocal8Bit(std::strerror(errno)));
        return Unavailable;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            return HeldElsewhere;
        m_error = QStringLiteral("cannot lock %1: %2").arg(m_path, QString::fromLocal8Bit(std::strerror(error)));
        return Unavailable;
    }
    m_fd = fd;
    // The holder's process id, for whoever looks at the file; the lock itself is what counts.
    const QByteArray pid = QByteArray::number(static_cast<qint64>(::getpid())) + '\n';
    if (::ftruncate(fd, 0) == 0 && ::write(fd, pid.constData(), static_cast<size_t>(pid.size())) < 0)
        m_error = QStringLiteral("cannot write the process id to %1").arg(m_path);
    return Acquired;
}

void SingleInstanceLock::release()
{
    if (m_fd < 0)
        return;
    ::flock(m_fd, LOCK_UN);
    ::close(m_fd);
    m_fd = -1;
}

bool SingleInstanceLock::isLocked() const
{
    return m_fd >= 0;
}

QString SingleInstanceLock::filePath() const
{
    return m_path;
}

QString SingleInstanceLock::errorString() const
{
    return m_error;
}

} // namespace vex
