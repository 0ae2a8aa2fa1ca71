#pragma once

// The order-side result files of the reply directory (orders, margin orders, algo task creations, algo task
// commands): rows of rejected lines written at once, entrust replies queued and written by the writer thread.

#include "FileOrderRecords.h"
#include "ResultFiles.h"

#include <QVariantMap>

#include <functional>

namespace filebasket {

class FileStatisticStore;

class OrderResult
{
public:
    using ReplyListener = std::function<void(const QVariantMap &)>;

    static OrderResult *getInstance();

    // A writer of its own (tests, benchmarks): its statistics store (the process one when null) and its clock.
    explicit OrderResult(FileStatisticStore *store = nullptr, ResultFileSet::Clock clock = {});
    ~OrderResult();
    OrderResult(const OrderResult &) = delete;
    OrderResult &operator=(const OrderResult &) = delete;

    bool open(const QString &replyDir);
    bool Write(const OrderResultRecord &record);
    // Called on the bus thread: queues the reply for the writer and passes a copy to the listener.
    void addOrderReply(const QVariantMap &reply);
    // The form that also receives every entrust reply; set once, before replies arrive.
    void setReplyListener(ReplyListener listener);
    // Told after each reply row, on the writer's thread, with the reply's client sequence id and whether the row
    // was written (measurements, and whoever must know that a reply's row is on disk).
    using RowListener = std::function<void(const QString &clientSeqId, bool written)>;
    void setRowListener(RowListener listener);
    void start();
    void stop();
    // Writes the queued replies now, on the caller's thread; false when none was queued.
    bool dealOrderResult();

    enum FileIndex { OrderFile, MarginOrderFile, AlgoFile, AlgoCmdFile };
    QString filePath(FileIndex index) const { return m_files.path(index); }

    static QByteArray rowOf(const OrderResultRecord &record, int accountTypeForCmd);

private:
    void writeReplies(const QList<QVariantMap> &replies);

    FileStatisticStore *m_store;
    ResultFileSet m_files;
    ReplyListener m_listener;
    RowListener m_rowListener;
    WriteThread m_writer;
};

} // namespace filebasket
