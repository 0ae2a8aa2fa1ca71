#pragma once

// The cancel-side result files of the reply directory (ordinary and credit accounts): rows of rejected cancel
// lines and unreadable cancel files written at once, cancel replies queued and written by the writer thread.

#include "FileOrderRecords.h"
#include "ResultWriter.h"

namespace filebasket {

class CancelResult : public ResultWriter
{
public:
    static CancelResult *getInstance();

    explicit CancelResult(FileStatisticStore *store = nullptr, ResultFileSet::Clock clock = {});
    ~CancelResult() override;

    // Appends the row to the file of its type (0 ordinary, 7 credit); false when nothing was written. answerKey: as
    // for OrderResult::Write.
    bool Write(const CancelResultRecord &record, const QString &answerKey = QString());
    void addCancelReply(const QVariantMap &reply) { addReply(reply); }
    bool dealCancelOrderResult() { return writePending(); }

    enum FileIndex { CancelFile, MarginCancelFile };
    QString filePath(FileIndex index) const { return m_files.path(index); }

    static QByteArray rowOf(const CancelResultRecord &record);

private:
    void writeReplies(const QList<QVariantMap> &replies) override;
};

} // namespace filebasket
