#pragma once

#include <SingleInstanceLock.h>

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QTimer>

#include <memory>

#include <sys/types.h>

// Stops this install's client and keeps it out: takes the client's single-instance lock ("HalvaneKal.lock" in the
// program folder) and holds it until release(). While another process holds the lock, the clients of this install
// (same user, /proc/<pid>/exe being this folder's HalvaneKal, the lock file open) get SIGTERM, after the term
// wait SIGKILL, and after the kill wait the stop fails. Clients of other installs and of other users are never
// touched. Runs on the GUI thread; every wait is a timer.
class ClientStopper : public QObject
{
    Q_OBJECT

public:
    explicit ClientStopper(const QString &programDir, QObject *parent = nullptr);
    ~ClientStopper() override;

    // How often the lock is tried, how long a client has after SIGTERM and after SIGKILL.
    void setIntervals(int pollMs, int termWaitMs, int killWaitMs);

    void start();
    // Gives the client lock up (after the installation).
    void release();
    bool holdsLock() const;

    // The client's single-instance lock file of the install in `programDir`.
    static QString lockPath(const QString &programDir);
    // The processes of this user running `programDir`/HalvaneKal that hold its lock file open.
    static QList<pid_t> findClients(const QString &programDir);

signals:
    void stopped();
    void failed(const QString &reason);

private:
    void poll();

    QString m_programDir;
    std::unique_ptr<vex::SingleInstanceLock> m_lock;
    QTimer m_timer;
    QElapsedTimer m_clock;
    int m_termWaitMs = 5000;
    int m_killWaitMs = 5000;
    bool m_termSent = false;
    bool m_killSent = false;
    qint64 m_killAt = 0;
};
