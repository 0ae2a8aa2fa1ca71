#pragma once

// The request directory of the order side: the scanner lists order, margin order and (with the algo function)
// algo request files of today, and a pool of intake workers claims each file by renaming it into the day's
// archive directory, reads the archived copy as UTF-8, validates every line, writes a result row for every
// rejected line, registers the file's lines with the statistics store and hands the accepted requests to the send
// queues. The rename is the guard against taking a file twice.

#include "FileOrderJournal.h"
#include "FileOrderRecords.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QThread>
#include <QVector>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace filebasket {

class CancelResult;
class EntrustOrderManager;
class FileStatisticStore;
struct DetailInfo;
class OrderResult;
class EntrustDirScanner;
struct OrderFileContext;

// Where the intake's results go; null members are the process-wide objects of the side.
struct IntakeTargets
{
    FileStatisticStore *store = nullptr;
    OrderResult *results = nullptr; // order side
    CancelResult *cancelResults = nullptr; // cancel side
    EntrustOrderManager *sender = nullptr; // the side's send queues
    std::function<QDate()> today;
    int workers = 0; // 0: 4, or processors / 2 + 2 above 8 processors
    // Milliseconds since the epoch, against which the files' modification times are judged quiet; empty: the wall
    // clock.
    std::function<qint64()> clock;
    // How long a file written in place must stay unmodified before it is taken (0: 2 s), and how long where its
    // last line has no line feed yet (0: 10 s): that line's last column may still be growing, and a writer's pause
    // inside a line must not make a cut line a request.
    qint64 quietMs = 0;
    qint64 cutLineQuietMs = 0;
};

// What the gateway holds under a client order number, as the queries after login left it in the store.
struct GatewayHolding
{
    bool found = false;
    QString entrustNo; // order number, or algo task number
    int orderStatus = 0; // order status, or algo task status
    int errorCode = 0;
    QString errorInfo;
    QString clientSeqId; // of the request the order came from; empty where the gateway does not keep it
    QString securityCode; // as the gateway gives it (maybe with its market's suffix); empty where it says none
};
// Every order (or algo task) the gateway holds under the client order number, in the store's order; for an algo
// command (kind 4), the task of that task number; on the cancel side the order the cancel names, by the order
// number given in place of the client order number.
using HoldingLookup = std::function<QVector<GatewayHolding>(
    bool cancelSide, int kind, const QString &fundAccount, const QString &clientOrderNo)>;

// The rows of today's result files, per request file (its base name): each client order number's rows in file
// order, and how many times each row's text (without its line feed) is there, so that a refused line finds its own
// row even where another line of the file has the same client order number.
struct FileRows
{
    struct Row
    {
        int errorCode = 0;
        QString orderId; // empty or "0" when the row names no order
        int status = 0; // the row's order status code
        QString errorInfo;
    };
    QHash<QString, QList<Row>> byId;
    QHash<QByteArray, int> byText;
    // Algo result files: the rows' texts with their task_client_id left empty, for lines whose number each reading
    // draws afresh (a line without task_client_no), so that only their file and line tell them.
    QHash<QByteArray, int> byTextWithoutId;
    static QByteArray withoutId(const QByteArray &row, int idColumn)
    {
        QList<QByteArray> fields = row.split(',');
        if (idColumn >= 0 && idColumn < fields.size())
            fields[idColumn].clear();
        return fields.join(',');
    }
    // Takes one row of the id: the first left, or with orderId the first that names that order; its error code
    // goes to errorCode. False when there is none.
    bool takeRow(const QString &id, int *errorCode, const QString *orderId = nullptr)
    {
        const auto found = byId.find(id);
        if (found == byId.end())
            return false;
        QList<Row> &rows = *found;
        for (int i = 0; i < rows.size(); ++i) {
            if (orderId && rows.at(i).orderId != *orderId)
                continue;
            *errorCode = rows.at(i).errorCode;
            rows.removeAt(i);
            return true;
        }
        return false;
    }
};
using RowsOnDisk = QHash<QString, FileRows>;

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
    explicit EntrustDirScanner(IntakeTargets targets = {}, bool cancelSide = false);
    ~EntrustDirScanner() override;

    void setRequestDir(const QString &dir);
    void setInterval(int ms);
    // False wakes the scanner; in mode 2 it makes one pass and pauses again. A false that comes while a pass runs is
    // never folded into it: one more pass follows.
    void setPaused(bool paused);
    void setMode(int mode);
    void setStopped(bool stopped);
    // Stops the scan thread and waits for it.
    void stopScanning();

    // One pass over the directory on the caller's thread.
    void scanOnce();
    // Files queued and not yet finished by a worker.
    int filesInWork() const;
    // Waits until no file is queued or in a worker's hands: the workers take what is queued whether the scan runs or
    // not, and once this returns nothing of the intake writes on (rows, the journal) until a scan queues a file.
    void waitForWorkers();
    // Handles one file (the workers' work), on the caller's thread.
    void dealFile(const QFileInfo &file);

    int fileKindOf(const QString &fileName) const;

    // The journal claims, accepted requests and read marks are recorded in; none by default.
    // The store's answers are journalled there too, with their times.
    void setJournal(FileOrderJournal *journal);
    FileOrderJournal::Side side() const;
    // Gives each request of a batch that was never sent its row (error -1, why) in the file it came from, and
    // counts it on the desk as answered.
    void writeUnsent(const QVector<FileRequestRecord> &records, const QString &why);

    // At start: every file of this side that today's journal holds gets the rows it still lacks (rowsOnDisk counts
    // the rows of today's result files): a rejected line of a file not read through its rejection, unless its row
    // is on disk, a request never taken by a sender "not sent", one taken but not answered the row of the order
    // the gateway holds for it, or "unknown". The gateway's order is the request's own when it carries the
    // request's client sequence number; by the client order number alone only where it carries none, is the one
    // order under that number and the number is journalled once today; one that carries another request's number
    // is never the line's. A line whose own order cannot be told apart from an order without a sequence number is
    // told so ("unmatched"), never that the gateway lacks it. A taken cancel's row says what became of the order
    // it names (cancelled, still open, done otherwise, or not at the gateway). Each row on disk answers one line
    // only: a repeated number's row that names a line's own order answers that line, the others go in line order.
    // A line whose row the answers log records as written (a reply's, or one a start wrote) is answered by that
    // row, whatever file or number it names: it is not written again, whatever the file at the path holds now (an
    // outside program may move or empty the file, or delete rows, to take them). Only rows a kill kept from being
    // written are written. Nothing is sent. The files and their requests are registered again, so the names stay
    // taken and replies find them.
    struct Recovery
    {
        int files = 0;
        int rows = 0;
        int notSent = 0;
        int fromGateway = 0;
        int unknown = 0; // the unmatched included
        int unmatched = 0;
        int answered = 0; // requests whose row was written before (on disk, or recorded in the answers log)
    };
    Recovery recover(const FileOrderJournal::Day &day, const RowsOnDisk &rowsOnDisk, const HoldingLookup &lookup);

protected:
    void run() override;

private:
    friend class FileDealThread;
    bool takeFile(QFileInfo *file, FileDealThread *worker);
    void fileDone();
    bool algoAllowed() const;
    void logOnce(const QString &name, const QString &line);
    struct LineOutcome
    {
        int index = 0;
        bool request = false; // a data line (or the whole algo create file), not the header
        bool accepted = false;
        FileRequestRecord record;
        OrderResultRecord orderRow;
        CancelResultRecord cancelRow;
        QString text; // the line (empty for an algo create file, read as a whole)
    };
    using LineVisitor = std::function<void(const LineOutcome &)>;
    // The validator of the kind, on one line; the outcome's rows and record are filled afresh.
    void validateLine(const QString &line, int index, const QFileInfo &info, int kind, LineOutcome &outcome,
        OrderFileContext *context) const;
    void validateLines(QFile &input, const QFileInfo &info, int kind, const LineVisitor &visit) const;
    // Only the first limit bytes of the file (-1: all of it). Returns false when a rejected header ended the reading.
    bool validateLines(QFile &input, const QFileInfo &info, int kind, qint64 limit, const LineVisitor &visit) const;
    // Reads the first limit bytes; returns how many lines (the header included) were read, and in readThrough
    // whether all of them were.
    int readFile(QFile &input, const QFileInfo &archived, int kind, qint64 limit, bool *readThrough);
    bool writeUnreadable(const QString &base, int kind);
    // journalled: the record carries the key the journal holds the line under, and the answers log records the
    // row for it once it is on disk.
    bool writeRow(const FileRequestRecord &record, const QString &base, int kind, int errorCode,
        const QString &errorInfo, const GatewayHolding *holding, bool journalled = true);
    bool writeNotSent(
        const FileRequestRecord &record, const QFileInfo &info, int kind, const QString &why, bool journalled = true);
    // While a recovery runs: the answer of each order or cancel row it writes, by the line's key, as the line's
    // detail shows it.
    QHash<QString, DetailInfo> *m_rowsWrittenNow = nullptr;
    void noteWrittenNow(
        const FileRequestRecord &record, int errorCode, const QString &errorInfo, const GatewayHolding *holding);
    // The row of an algo command taken before a stop and never answered, judged from its task's state in the day
    // read against the state before it (stateBefore, -1: unknown); its error code.
    int writeCommandOutcome(const FileRequestRecord &record, const QString &base, int stateBefore,
        const HoldingLookup &lookup, Recovery &done);
    static int resultTypeOf(int kind);
    // A taken file whose writer kept writing after it was read: each line beyond what was read gets its refusal
    // row once its line feed is there (a last line without one once the writer has been quiet for the longer
    // time), whatever the writer's pauses, until the day it was taken on is over. What was read may end inside a
    // line: what follows up to the next line feed belongs to that line, not to a line of its own.
    struct Watched
    {
        QString path;
        QByteArray nativePath;
        QString base;
        QDate day;
        int kind = 0;
        qint64 offset = 0;
        int nextLine = 0;
        // Size and modification time of the file when its last read left a tail without a line feed; -1: none.
        qint64 tailSize = -1;
        qint64 tailModified = 0;
        // Where the line at offset began, when offset is inside it; -1: offset begins a line.
        qint64 cutLineStart = -1;
        bool cutLineWasRead = false; // the intake read it (otherwise a growth row refused it already)
        // Watched again at a start: the lines whose rows a run before wrote. They are not written twice; the desk
        // counts those lines again where its statistics of the file were made afresh.
        QSet<int> rowedBefore;
        bool countRowedBefore = true;
    };
    void watchGrowth(Watched watched);
    // At start: a taken file of the day watched again from where its reading ended (readTo, what the recovery read
    // of it now), with the growth rows its result file holds already or the journal records as written.
    void watchAgain(const QFileInfo &archived, int kind, qint64 readTo, int linesRead, const FileRows &rows,
        const FileOrderJournal::File &journalled, bool countRowedBefore);
    void rowsOfGrowth(qint64 now);
    QString queueKey(const FileRequestRecord &record) const;
    // The request directory's events: a file renamed in arrived whole, so the first scan that finds it takes it
    // (any write to it after the rename sends it back to the scans' settle rule). Returns true when a file was
    // renamed in since the last call.
    bool readDirEvents(const QString &dirPath);
    // The timed scan's pause, cut short by a file renamed in or by a change of the settings.
    void waitForNextScan(qint64 ms);
    void wakeWaiter();

    const bool m_cancelSide;
    IntakeTargets m_targets;
    FileOrderJournal *m_journal = nullptr;
    mutable std::mutex m_mutex; // settings, queue, states
    std::condition_variable m_wake;
    std::condition_variable m_queueWake;
    std::condition_variable m_idleWake; // a worker finished a file
    QString m_requestDir;
    int m_interval = 1000;
    bool m_paused = true;
    quint64 m_triggers = 0; // the calls that cleared m_paused: the presses of mode 2
    int m_mode = 1;
    bool m_stopped = false;
    bool m_workersStopping = false;
    QList<QFileInfo> m_queue;
    int m_inWork = 0;
    QHash<QString, int> m_fileStates;
    QHash<QString, QPair<qint64, qint64>> m_lastSeen; // size, modification time of a file not yet taken
    QSet<QString> m_logged;
    QSet<QString> m_changing; // files a scan saw change: taken only once quiet
    std::mutex m_notifyMutex; // the directory events
    int m_notifyFd = -1;
    int m_notifyWatch = -1;
    QString m_notifyDir;
    int m_wakeFd = -1;
    QSet<QString> m_renamedIn; // names renamed into the request directory and not written since (m_mutex)
    std::mutex m_watchMutex;
    std::vector<Watched> m_watched;
    std::vector<std::unique_ptr<FileDealThread>> m_workers;
};

// The cancel side's request directory: "cancel_*_*.csv" and "margincancel_*_*.csv", claimed and read the same way,
// rows to the cancel result files, requests to the cancel send queues.
class EntrustCancelOrderDirScanner : public EntrustDirScanner
{
public:
    explicit EntrustCancelOrderDirScanner(IntakeTargets targets = {})
        : EntrustDirScanner(std::move(targets), true)
    {
    }
};

} // namespace filebasket
