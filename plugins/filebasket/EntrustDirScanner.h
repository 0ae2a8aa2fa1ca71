#pragma once

// The request directory of the order side: the scanner lists order, margin order and (with the algo function)
// algo request files of today, and a pool of intake workers claims each file by renaming it into the day's
// archive directory, reads the archived copy as UTF-8, validates every line, writes a result row for every
// rejected line, registers the file's lines with the statistics store and hands the accepted requests to the send
// queues. The rename is the guard against taking a file twice.

#include "FileOrderRecords.h"

#include <QDate>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace filebasket {

class EntrustOrderManager;
class FileStatisticStore;
class OrderResult;
class EntrustDirScanner;

// Where the intake's results go; null members are the process-wide objects.
struct IntakeTargets
{
    FileStatisticStore *store = nullptr;
    OrderResult *results = nullptr;
    EntrustOrderManager *sender = nullptr;
    std::function<QDate()> today;
    int workers = 0; // 0: 4, or processors / 2 + 2 above 8 processors
};

class FileDealThread : public QThread
{
public:
    explicit FileDealThread(EntrustDirScanner *scanner);

protected:
    void run() override;

private:
    EntrustDirScanner *m_scanner;
};

class EntrustDirScanner : public QThread
{
public:
    explicit EntrustDirScanner(IntakeTargets targets = {});
    ~EntrustDirScanner() override;

    void setRequestDir(const QString &dir);
    void setInterval(int ms);
    // False wakes the scanner; in mode 2 it makes one pass and pauses again.
    void setPaused(bool paused);
    void setMode(int mode);
    void setStopped(bool stopped);
    // Stops the scan thread and waits for it.
    void stopScanning();

    // One pass over the directory on the caller's thread.
    void scanOnce();
    // Files queued and not yet finished by a worker.
    int filesInWork() const;
    // Handles one file (the workers' work), on the caller's thread.
    void dealFile(const QFileInfo &file);

    static int fileKindOf(const QString &fileName);

protected:
    void run() override;

private:
    friend class FileDealThread;
    bool takeFile(QFileInfo *file, FileDealThread *worker);
    void fileDone();
    bool algoAllowed() const;
    void logOnce(const QString &name, const QString &line);

    IntakeTargets m_targets;
    mutable std::mutex m_mutex; // settings, queue, states
    std::condition_variable m_wake;
    std::condition_variable m_queueWake;
    QString m_requestDir;
    int m_interval = 1000;
    bool m_paused = true;
    int m_mode = 1;
    bool m_stopped = false;
    bool m_workersStopping = false;
    QList<QFileInfo> m_queue;
    int m_inWork = 0;
    QHash<QString, int> m_fileStates;
    QHash<QString, QPair<qint64, qint64>> m_lastSeen; // size, modification time of a file not yet taken
    QSet<QString> m_logged;
    std::vector<std::unique_ptr<FileDealThread>> m_workers;
};

} // namespace filebasket
