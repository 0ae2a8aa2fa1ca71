#pragma once

// The demo market's journal: each change of its kept state as one line of JSON, appended to a file beside the state
// file and made durable (fdatasync) before an answer that tells of it goes out. The market hands over a line for
// every operation that changed something, in the order of the changes; whoever is about to send answers commits up
// to the last line handed over when they were made, and one write and sync serves every line pending by then, so
// that a burst of orders costs a sync per batch of answers, not per order.
//
// The snapshot (the state file) names the last line it holds; a later snapshot makes the journal files before it
// redundant, and they are removed. Files are "<state file>.journal.<generation>", read in the order of their
// generations. A line cut short by a kill in the middle of a write was never committed, so never answered: reading
// leaves it out.

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVector>

#include <atomic>
#include <mutex>

namespace demo {

class DemoJournal
{
public:
    explicit DemoJournal(const QString &stateFile);
    ~DemoJournal();
    DemoJournal(const DemoJournal &) = delete;
    DemoJournal &operator=(const DemoJournal &) = delete;

    // Opens a new file of a generation above every one present; false with a reason when it cannot be made.
    bool open(QString *error);

    // Takes the line of change `lsn` (numbers grow by one from line to line; no newline). Cheap: the line waits in
    // memory for the next commit.
    void append(quint64 lsn, const QByteArray &line);
    quint64 appended() const { return m_appended.load(); }
    quint64 durable() const { return m_durable.load(); }
    // Writes and syncs every line taken so far, unless line `upTo` is durable already; blocks while another thread
    // does so. False (and the lines kept for the next attempt) when the file cannot be written.
    bool commit(quint64 upTo);
    // Bytes written since the last rotate(): what a snapshot would compact.
    qint64 bytesSinceRotation() const { return m_sinceRotation.load(); }
    // Lines taken from now on go into a new file, so that a snapshot taken now can make the present one redundant.
    void rotate();
    // Removes the files whose lines all lie at or below `lsn` (a snapshot that holds them is durable).
    void dropCovered(quint64 lsn);

    // The journal files beside `stateFile`, oldest generation first.
    static QStringList files(const QString &stateFile);
    // The lines after `after`, in order, from every file; reading stops at the first line that is not the next one
    // (a gap or a damaged line), with the reason in `stopped` (a line cut short at the very end is no reason).
    static QVector<QJsonObject> read(const QString &stateFile, quint64 after, QString *stopped);
    // Removes every journal file beside `stateFile`; false when one stays.
    static bool removeAll(const QString &stateFile);

private:
    bool openGeneration(int generation);
    void closeFile();

    QString m_stateFile;
    std::mutex m_pendingMutex; // guards m_pending and m_rotate; taken under the market's lock
    QByteArray m_pending;
    bool m_rotate = false;
    std::atomic<quint64> m_appended { 0 };
    std::atomic<quint64> m_durable { 0 };
    std::atomic<qint64> m_sinceRotation { 0 };

    std::mutex m_fileMutex; // one writer at a time; guards what follows
    int m_fd = -1;
    int m_generation = 0;
    qint64 m_size = 0;
    quint64 m_fileLast = 0; // the last line in the open file
    struct Closed
    {
        QString path;
        quint64 last;
    };
    QVector<Closed> m_closed;
};

} // namespace demo
