/*
 * Formats cancel outcomes as CSV rows and appends them to one of two files, chosen by account
 * type. Write handles a single record directly, while writeReplies turns a batch of replies into
 * at most one append per file. In both, rows reported as kept are passed to the row recorder, if
 * one is set, under their answer key. The batch then reports each matched reply to the statistic
 * store, after the files have been dealt with.
 */
#include "CancelResult.h"

#include "FileCodes.h"
#include "FileOrderVocabulary.h"
#include "FileStatisticStore.h"

#include <MessageIdentifiers.h>
#include <VexBusinessData.h>

#include <QDebug>
#include <QStringList>
#include <QVector>

#include <algorithm>

namespace filebasket {

CancelResult *CancelResult::getInstance()
{
    static CancelResult instance;
    return &instance;
}

// The files are listed in the order of FileIndex, because those enum values are used as indexes
// into m_files. Swapping one without the other would send rows to the wrong file.
CancelResult::CancelResult(FileStatisticStore *store, ResultFileSet::Clock clock)
    : ResultWriter(store,
        { { FILE_CANCEL_RESULT, HEADER_CANCEL_RESULT }, { FILE_MARGIN_CANCEL_RESULT, HEADER_MARGIN_CANCEL_RESULT } },
        std::move(clock))
{
}

CancelResult::~CancelResult()
{
    // The writer thread calls writeReplies of this class: it ends before the class goes.
    stop();
}

// Produces ten fields, or eleven for a margin record, whose extra last field is the constant 7.
// The row ends in a newline, which both callers cut off before handing it to the recorder.
QByteArray CancelResult::rowOf(const CancelResultRecord &r)
{
    QStringList fields;
    fields << resultField(r.fileName) << resultField(r.custId) << resultField(r.fundAccount)
           << QString::number(r.clientOrderId) << QString::number(r.orderId) << QString::number(r.status)
           << resultField(r.origOrderId) << resultField(r.execType) << resultField(r.errorCode)
           << resultField(r.errorInfo);
    if (r.type == ResultTypeMarginOrder)
        fields << QStringLiteral("7");
    return (fields.join(QLatin1Char(',')) + QLatin1Char('\n')).toUtf8();
}

// The result tells whether the append wrote; kept is a separate answer and alone decides, with a
// recorder and a key present, whether the row is recorded.
bool CancelResult::Write(const CancelResultRecord &record, const QString &answerKey)
{
    if (record.type != ResultTypeOrder && record.type != ResultTypeMarginOrder) {
        qWarning() << "CancelResult::Write: no cancel result file for type" << record.type;
        return false;
    }
    const int index = record.type == ResultTypeOrder ? CancelFile : MarginCancelFile;
    QByteArray row = rowOf(record);
    bool kept = false;
    const bool written = m_files.append(index, row, "CancelResult::Write", &kept);
    if (!written)
        retryWithheld();
    if (kept && m_rowRecorder && !answerKey.isEmpty()) {
        // Only the recorder's copy loses its newline; the file has already received the full row.
        row.chop(1);
        m_rowRecorder({ { answerKey, index, record.errorCode.toInt(), row } });
    }
    return written;
}

// One write per file for the whole batch, as on the order side.
void CancelResult::writeReplies(const QList<QVariantMap> &replies)
{
    qDebug() << "OrderResult::dealCancelOrderResult start";
    struct Answer
    {
        // Holds what CancelProcessed needs until the batch has been written, because found is
        // reused for each reply.
        int errorCode;
        QString fundAccount;
        QString clientSeqId;
    };
    QVector<Answer> answers;
    answers.reserve(replies.size());
    QByteArray rows[2];
    rows[0].reserve(replies.size() * 96);
    QVector<FileOrderJournal::AnswerRow> answerRows;
    Match found;
    // A reply without a match is skipped entirely: no row, no recording and no count in the store.
    for (const QVariantMap &reply : replies) {
        if (!match(reply, found))
            continue;
        const QString &clientSeqId = found.clientSeqId;
        const QString &fundAccount = found.fundAccount;
        const int accountType = found.accountType;
        const int orderStatus = found.orderStatus;
        CancelResultRecord record;
        record.fileName = found.fileName;
        record.clientOrderId = reply.value(KEY_ORDER_NO).toULongLong();
        record.custId = reply.value(KEY_CUST_ID).toString();
        record.fundAccount = fundAccount;
        record.orderId = reply.value(KEY_REPLY_ENTRUST_NO).toULongLong();
        record.status = orderStatusToFileCode(orderStatus);
        record.origOrderId = reply.value(KEY_ENTRUST_NO).toString();
        record.execType = QString(QLatin1Char(orderStatusToExecType(orderStatus)));
        record.errorCode = reply.value(KEY_ERROR_CODE).toString();
        record.errorInfo = reply.value(KEY_ERROR_MESSAGE).toString();
        // Has to be set before rowOf, which reads the type to decide on the extra column.
        record.type = accountType;
        const bool margin = accountType == TSFundAccountType_CREDIT;
        const QByteArray row = rowOf(record);
        // Rows are gathered per file: two ordinary replies and one credit reply give two lines in
        // rows[0], one in rows[1], and two appends in total. Types other than credit go to the
        // ordinary file.
        rows[margin ? 1 : 0] += row;
        answers.append({ record.errorCode.toInt(), fundAccount, clientSeqId });
        if (m_rowRecorder)
            answerRows.append(
                { clientSeqId, margin ? MarginCancelFile : CancelFile, record.errorCode.toInt(), row.chopped(1) });
    }
    // Both start true since a file without rows in this batch is not asked, and its untouched flag
    // must not trigger the filter below.
    bool kept[2] = { true, true };
    if (!rows[0].isEmpty())
        m_files.appendRows(CancelFile, rows[0], "CancelResult::dealCancelOrderResult", &kept[0]);
    if (!rows[1].isEmpty())
        m_files.appendRows(MarginCancelFile, rows[1], "CancelResult::dealCancelOrderResult", &kept[1]);
    if (m_rowRecorder) {
        // Only rows a kill cannot lose: a start writes a row for a line without one.
        if (!kept[0] || !kept[1])
            answerRows.erase(std::remove_if(answerRows.begin(), answerRows.end(),
                                 [&kept](const FileOrderJournal::AnswerRow &row) {
                                     // Maps the row's file back to its flag, so a failure in one
                                     // file drops that file's rows and leaves those of the other.
                                     return !kept[row.file == MarginCancelFile ? 1 : 0];
                                 }),
                answerRows.end());
        m_rowRecorder(answerRows);
    }
    // Comes after the append, so the rows have been handed to the files before the store learns of
    // the answer. It runs for every matched reply, including those whose rows were not kept.
    for (const Answer &answer : answers)
        m_store->CancelProcessed(answer.errorCode, answer.fundAccount, answer.clientSeqId);
    qDebug() << "OrderResult::dealCancelOrderResult end";
}

} // namespace filebasket
