#pragma once

// The cancel-side result files of the reply directory (ordinary and credit accounts): rows of rejected cancel
// lines and unreadable cancel files written at once, cancel replies queued and written by the writer thread.

#include "FileOrderRecords.h"
#include "ResultFiles.h"

#include <QVariantMap>

#include <functional>

namespace filebasket {

class FileStatisticStore;

class CancelResult
{
public:
    using ReplyListener = std::function<void(const QVariantMap &)>;

    static CancelResult *getInstance();

    explicit CancelResult(FileStatisticStore *store = nullptr, ResultFileSet::Clock clock = {});
    ~CancelResult();
    CancelResult(const CancelResult &) = delete;
    CancelResult &operator=(const CancelResult &) = delete;

    bool open(const QString &replyDir);
    // Appends the row to the file of its type (0 ordinary, 7 credit); false when nothing was written.
    bool Write(const CancelResultRecord &record);
    void addCancelReply(const QVariantMap &reply);
    void setReplyListener(ReplyListener listener);
    void start();
    void stop();
    bool dealCancelOrderResult();

    enum FileIndex { CancelFile, MarginCancelFile };
    QString filePath(FileIndex index) const { return m_files.path(index); }

    static QByteArray rowOf(const CancelResultRecord &record);

private:
    void writeReplies(const QList<QVariantMap> &replies);

    FileStatisticStore *m_store;
    ResultFileSet m_files;
    ReplyListener m_listener;
    WriteThread m_writer;
};

} // namespace filebasket
