#pragma once

// What the order-side and cancel-side result writers share: the statistics store the replies are matched against,
// the day files of their side, the listener that also receives every reply, and the thread that writes queued
// replies a batch at a time. A side gives its files and turns a batch of replies into rows.

#include "ResultFiles.h"

#include <QList>
#include <QVariantMap>

#include <functional>
#include <utility>
#include <vector>

namespace filebasket {

class FileStatisticStore;

class ResultWriter
{
public:
    using ReplyListener = std::function<void(const QVariantMap &)>;

    ResultWriter(const ResultWriter &) = delete;
    ResultWriter &operator=(const ResultWriter &) = delete;

    bool open(const QString &replyDir) { return m_files.open(replyDir); }
    // The form that also receives every reply; set once, before replies arrive.
    void setReplyListener(ReplyListener listener) { m_listener = std::move(listener); }
    void start() { m_writer.startWriting(); }
    void stop() { m_writer.stopWriting(); }

protected:
    // files: name template and header line of each file of the side, in the side's index order. An empty clock
    // reads the wall clock; a null store is the process one.
    ResultWriter(FileStatisticStore *store, std::vector<std::pair<QString, QString>> files, ResultFileSet::Clock clock);
    // The side's destructor calls stop() first: the writer thread calls the side's writeReplies.
    virtual ~ResultWriter();

    // Called on the bus thread: queues the reply for the writer and passes a copy to the listener.
    void addReply(const QVariantMap &reply);
    // Writes the queued replies now, on the caller's thread; false when none was queued.
    bool writePending() { return m_writer.writePending(); }
    virtual void writeReplies(const QList<QVariantMap> &replies) = 0;

    // A reply that belongs in a result file: one of a request of a file, for an ordinary or credit account.
    struct Match
    {
        QString clientSeqId;
        QString fileName;
        QString fundAccount;
        int accountType = 0;
        int orderStatus = 0;
    };
    bool match(const QVariantMap &reply, Match &out) const;

    FileStatisticStore *m_store;
    ResultFileSet m_files;

private:
    ReplyListener m_listener;
    WriteThread m_writer;
};

} // namespace filebasket
