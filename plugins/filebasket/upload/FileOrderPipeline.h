#pragma once

// The one control of the file-order pipeline: every operation applies to the order side (scanner, send queues,
// result writer) and to the cancel side at once. It holds no state of its own beyond which objects it drives.

#include "EntrustDirScanner.h"

#include <QSet>
#include <QString>
#include <QStringList>

struct TSAlgoTaskEntityField;

namespace filebasket {

class CancelResult;
class EntrustCancelOrderManager;
class EntrustOrderManager;
class FileOrderJournal;
class OrderResult;

class FileOrderPipeline
{
public:
    struct Parts
    {
        EntrustDirScanner *orderScanner = nullptr;
        EntrustOrderManager *orderSender = nullptr;
        OrderResult *orderResults = nullptr;
        EntrustDirScanner *cancelScanner = nullptr;
        EntrustOrderManager *cancelSender = nullptr;
        CancelResult *cancelResults = nullptr;
        FileOrderJournal *journal = nullptr; // none: nothing is journalled
    };

    static FileOrderPipeline *getInstance();
    // A pipeline over parts of its own (tests).
    explicit FileOrderPipeline(const Parts &parts);

    // Creates the senders (not started), sets both scanners and opens the result files; true when all opened.
    bool init(const QString &requestDir, int interval, const QString &replyDir, int threadCount, int mode);
    bool openReplyFiles(const QString &replyDir);
    void setRequestDir(const QString &dir);
    void setInterval(int ms);
    void setMode(int mode);
    // False starts scanning (in mode 2 for one pass).
    void setPaused(bool paused);
    void startAll();
    // At start, after login and the initial queries and before startAll: gives every request of today's journal
    // the result row it still lacks, sending nothing (see EntrustDirScanner::recover). The lookup answers what the
    // gateway holds; the default reads the orders and algo tasks the queries stored.
    struct Recovery
    {
        EntrustDirScanner::Recovery orders;
        EntrustDirScanner::Recovery cancels;
        int tornBytes = 0;
    };
    Recovery recover(const HoldingLookup &lookup = storedHolding);
    static QVector<GatewayHolding> storedHolding(
        bool cancelSide, int kind, const QString &fundAccount, const QString &clientOrderNo);
    // The algo task of the number as the queries and pushes left it in the store, filed under the account as the
    // answers named it (a gateway may pad it); false where it holds no such task.
    static bool storedTask(const QString &fundAccount, const QString &taskNo, TSAlgoTaskEntityField &task);
    // The algo task's state as the queries and pushes left it in the store; -1 where it holds no such task.
    static int storedTaskState(const QString &fundAccount, qint64 taskNo);
    // The rows of the given result files, per request file and client order number; withheld: for each path, the
    // rows that wait to be written to it (after its header line), counted as there. A file whose first line is no
    // header (emptied in place and written on, or its header taken out) is read as a file of the kind its name
    // says, its first line a row.
    static RowsOnDisk rowsOf(const QStringList &paths, const QVector<QByteArray> &withheld = {});
    // Stops scanners, senders and writers and waits for them; a sender ends after the batch in its hands. The intake's
    // workers finish the files queued and in their hands first, then idle: once it returns, no thread of the
    // pipeline writes to the journal until the next start.
    void stopAll();

    // Whoever can write into the request directory trades for the user: true when group or others may write.
    static bool requestDirIsShared(const QString &dir);

private:
    Parts m_parts;
    QString m_requestDir;
};

} // namespace filebasket
