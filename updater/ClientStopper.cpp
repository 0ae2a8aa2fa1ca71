/*
 * Takes the lock that a running client holds, and ends the processes holding it if it is taken.
 * start() tries the lock at once and otherwise leaves the work to a timer. Each poll() tries the
 * lock first and only then moves one step along SIGTERM, SIGKILL and giving up, timed by the clock
 * that start() sets going. The lock alone decides the outcome: whether a signal was delivered is
 * not looked at.
 */
#include "ClientStopper.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kClient = QStringLiteral("HalvaneKal");
const QString kClientLock = QStringLiteral("HalvaneKal.lock");

// The file a /proc link names; a replaced program shows as "<path> (deleted)".
QString linkTarget(const QString &link)
{
    QString target = QFile::symLinkTarget(link);
    // The suffix is ten characters long. Without the cut, a client whose program file was replaced
    // while it ran would no longer match its own path in findClients().
    if (target.endsWith(QLatin1String(" (deleted)")))
        target.chop(10);
    return target;
}

bool holdsOpen(const QString &pid, const QString &file)
{
    // QDir::System also lists links whose target does not exist as a path, such as those of
    // sockets, pipes and deleted files. A folder that cannot be read gives an empty list and so
    // false.
    const QFileInfoList fds
        = QDir(QStringLiteral("/proc/") + pid + QStringLiteral("/fd")).entryInfoList(QDir::AllEntries | QDir::System);
    for (const QFileInfo &fd : fds) {
        if (linkTarget(fd.filePath()) == file)
            return true;
    }
    return false;
}

} // namespace

QString ClientStopper::lockPath(const QString &programDir)
{
    return programDir + QLatin1Char('/') + kClientLock;
}

ClientStopper::ClientStopper(const QString &programDir, QObject *parent)
    : QObject(parent)
    , m_programDir(QFileInfo(programDir).canonicalFilePath())
{
    m_timer.setInterval(200);
    connect(&m_timer, &QTimer::timeout, this, &ClientStopper::poll);
}

ClientStopper::~ClientStopper() = default;

void ClientStopper::setIntervals(int pollMs, int termWaitMs, int killWaitMs)
{
    // An interval of 0 would fire on every pass of the event loop, so 1 ms is the least; negative
    // waits count as 0.
    m_timer.setInterval(qMax(1, pollMs));
    m_termWaitMs = qMax(0, termWaitMs);
    m_killWaitMs = qMax(0, killWaitMs);
}

QList<pid_t> ClientStopper::findClients(const QString &programDir)
{
    // The links in /proc have symbolic links resolved, so the folder has to be canonical too, or
    // an install reached through a link would never match.
    const QString folder = QFileInfo(programDir).canonicalFilePath();
    const QString program = folder + QLatin1Char('/') + kClient;
    const QString lock = folder + QLatin1Char('/') + kClientLock;
    const uid_t me = ::getuid();
    QList<pid_t> result;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool number = false;
        const pid_t pid = pid_t(entry.toInt(&number));
        if (!number || pid == ::getpid())
            continue;
        struct stat status
        {
        };
        if (::stat(QFile::encodeName(QStringLiteral("/proc/") + entry).constData(), &status) != 0
            || status.st_uid != me)
            continue;
        if (linkTarget(QStringLiteral("/proc/") + entry + QStringLiteral("/exe")) != program)
            continue;
        // Last, because it reads the process's whole descriptor folder. A process of the same
        // program that does not have the lock file open is left out.
        if (holdsOpen(entry, lock))
            result << pid;
    }
    return result;
}

void ClientStopper::start()
{
    m_termSent = false;
    m_killSent = false;
    m_lock = std::make_unique<vex::SingleInstanceLock>(lockPath(m_programDir));
    m_clock.start();
    // With the lock free, stopped() is emitted inside this call, so receivers have to be connected
    // before start().
    poll();
    if (!holdsLock())
        m_timer.start();
}

void ClientStopper::release()
{
    m_timer.stop();
    if (m_lock)
        m_lock->release();
}

bool ClientStopper::holdsLock() const
{
    return m_lock && m_lock->isLocked();
}

void ClientStopper::poll()
{
    switch (m_lock->tryLock()) {
    case vex::SingleInstanceLock::Acquired:
        m_timer.stop();
        qDebug() << "the client is not running; its lock is held until the installation ends";
        emit stopped();
        return;
    case vex::SingleInstanceLock::Unavailable:
        m_timer.stop();
        emit failed(QStringLiteral("cannot take the client's lock: %1").arg(m_lock->errorString()));
        return;
    case vex::SingleInstanceLock::HeldElsewhere:
        break;
    }
    const qint64 elapsed = m_clock.elapsed();
    if (!m_termSent) {
        m_termSent = true;
        for (pid_t pid : findClients(m_programDir)) {
            qDebug() << "stopping the client, process" << pid;
            ::kill(pid, SIGTERM);
        }
        return;
    }
    // With the defaults, SIGTERM goes out on the first poll, SIGKILL on the first poll at 5000 ms
    // or later, and the failure at least 5000 ms after that. The processes are looked up again,
    // since those found for SIGTERM may have ended by now.
    if (!m_killSent && elapsed >= m_termWaitMs) {
        m_killSent = true;
        m_killAt = elapsed;
        for (pid_t pid : findClients(m_programDir)) {
            qWarning() << "the client, process" << pid << "did not end; killing it";
            ::kill(pid, SIGKILL);
        }
        return;
    }
    if (m_killSent && elapsed - m_killAt >= m_killWaitMs) {
        m_timer.stop();
        emit failed(QStringLiteral("the client still runs (its lock is held)"));
    }
}
