#pragma once

// What the order-side and cancel-side result writers share: the statistics store the replies are matched against,
// the day files of their side, the listener that also receives every reply, and the thread that writes queued
// replies a batch at a time. A side gives its files and turns a batch of replies into rows.

#include "FileOrderJournal.h"
#include "ResultFiles.h"

#include <QHash>

#include <QList>
#include <QVariantMap>

#include <algorithm>
#include <array>
#include <functional>
#include <utility>
#include <vector>

namespace filebasket {

class FileStatisticStore;

// The values of a fixed set of keys of a reply, read in one walk over its sorted keys: a reply has a dozen keys,
// and a look-up of each costs more than the rest of its row.
template <int N> class ReplyFields
{
public:
    explicit ReplyFields(const std::array<QString, N> &keys)
        : m_keys(keys)
    {
        for (int i = 0; i < N; ++i)
            m_order[std::size_t(i)] = i;
        std::sort(m_order.begin(), m_order.end(),
            [this](int a, int b) { return compare(m_keys[std::size_t(a)], m_keys[std::size_t(b)]) < 0; });
    }
    // The values of the last read, to be taken again by use() while their reply lives.
    using Values = std::array<const QVariant *, N>;
    const Values &values() const { return m_values; }
    void use(const Values &values) { m_values = values; }
    // The values stay those of reply, which must outlive their use.
    void read(const QVariantMap &reply)
    {
        m_values.fill(nullptr);
        auto it = reply.cbegin();
        int wanted = 0;
        while (it != reply.cend() && wanted < N) {
            const int slot = m_order[std::size_t(wanted)];
            const int order = compare(it.key(), m_keys[std::size_t(slot)]);
            if (order == 0) {
                m_values[std::size_t(slot)] = &it.value();
                ++it;
                ++wanted;
            } else if (order < 0) {
                ++it;
            } else {
                ++wanted;
            }
        }
    }
    // The value of the index-th key as given, an invalid variant when the reply has none.
    const QVariant &value(int index) const
    {
        static const QVariant none;
        const QVariant *found = m_values[std::size_t(index)];
        return found ? *found : none;
    }

private:
    // The order of QString's operator<, by UTF-16 code units, without a call per character run.
    static int compare(const QString &a, const QString &b)
    {
        const int n = qMin(a.size(), b.size());
        const QChar *x = a.constData();
        const QChar *y = b.constData();
        for (int i = 0; i < n; ++i) {
            if (x[i] != y[i])
                return x[i].unicode() < y[i].unicode() ? -1 : 1;
        }
        return a.size() - b.size();
    }

    std::array<QString, N> m_keys;
    std::array<int, N> m_order {};
    Values m_values {};
};

class ResultWriter
{
public:
    using ReplyListener = std::function<void(const QVariantMap &)>;

    ResultWriter(const ResultWriter &) = delete;
    ResultWriter &operator=(const ResultWriter &) = delete;

    bool open(const QString &replyDir) { return m_files.open(replyDir); }
    // Where rows of replies that wait for their file are kept (see ResultFileSet::setSpillPath); before open.
    void setSpillPath(const QString &path) { m_files.setSpillPath(path); }
    // The form that also receives every reply; set once, before replies arrive.
    void setReplyListener(ReplyListener listener) { m_listener = std::move(listener); }
    // Told, on the writer's thread, the row each reply of a batch was given (keyed by its client sequence id) once
    // it is on disk, so that no start writes the line a row again; set once, before replies arrive.
    void setAnswerRowRecorder(FileOrderJournal::AnswerRowRecorder recorder) { m_rowRecorder = std::move(recorder); }
    // The rows of file index (the side's index) that wait to be written, after its header line; empty when none.
    QByteArray withheldRows(int index) const { return m_files.withheldRows(index); }
    // The header line of file index (the side's index), with its line feed; empty for no such file.
    QByteArray header(int index) const
    {
        return index >= 0 && index < m_files.count() ? m_files.header(index) : QByteArray();
    }
    // The lock of the side's files (see ResultFile::Locker), and how long a last line without its line feed must
    // stay as it is before it is cut (see ResultFile::kTornTailSettleMs); tests set them.
    void setLocker(const ResultFile::Locker &locker) { m_files.setLocker(locker); }
    void setTornTailSettle(int ms) { m_files.setTornTailTiming(ms); }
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
    // A row written outside the writer's batches that was kept back is written by the writer's retries.
    void retryWithheld() { m_writer.retrySoon(); }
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
    FileOrderJournal::AnswerRowRecorder m_rowRecorder;

private:
    ReplyListener m_listener;
    WriteThread m_writer;
};

} // namespace filebasket
