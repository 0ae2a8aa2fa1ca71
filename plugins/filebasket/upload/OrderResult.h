#pragma once

// The order-side result files of the reply directory (orders, margin orders, algo task creations, algo task
// commands): rows of rejected lines written at once, entrust replies queued and written by the writer thread.

#include "FileOrderRecords.h"
#include "ResultWriter.h"

#include <functional>

namespace filebasket {

class OrderResult : public ResultWriter
{
public:
    static OrderResult *getInstance();

    // A writer of its own (tests, benchmarks): its statistics store (the process one when null) and its clock.
    explicit OrderResult(FileStatisticStore *store = nullptr, ResultFileSet::Clock clock = {});
    ~OrderResult() override;

    // answerKey: the journalled line the row answers; once the row is on disk (in its file, or kept back in the
    // spill) the answers log records it, so that no start writes that line a row again, whatever becomes of the
    // file (the replies' rows are recorded as they are written).
    bool Write(const OrderResultRecord &record, const QString &answerKey = QString());
    // Called on the bus thread: queues the reply for the writer and passes a copy to the listener.
    void addOrderReply(const QVariantMap &reply) { addReply(reply); }
    // Told after each reply row, on the writer's thread, with the reply's client sequence id and whether the row
    // was written (measurements, and whoever must know that a reply's row is on disk).
    using RowListener = std::function<void(const QString &clientSeqId, bool written)>;
    void setRowListener(RowListener listener);
    // Writes the queued replies now, on the caller's thread; false when none was queued.
    bool dealOrderResult() { return writePending(); }

    enum FileIndex { OrderFile, MarginOrderFile, AlgoFile, AlgoCmdFile };
    QString filePath(FileIndex index) const { return m_files.path(index); }

    static QByteArray rowOf(const OrderResultRecord &record, int accountTypeForCmd);

private:
    void writeReplies(const QList<QVariantMap> &replies) override;

    RowListener m_rowListener;
};

} // namespace filebasket
