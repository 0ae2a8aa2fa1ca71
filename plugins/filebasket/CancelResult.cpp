#include "CancelResult.h"

#include "FileCodes.h"
#include "FileOrderVocabulary.h"
#include "FileStatisticStore.h"

#include <MessageIdentifiers.h>
#include <VexBusinessData.h>

#include <QDebug>
#include <QStringList>
#include <QVector>

namespace filebasket {

CancelResult *CancelResult::getInstance()
{
    static CancelResult instance;
    return &instance;
}

CancelResult::CancelResult(FileStatisticStore *store, ResultFileSet::Clock clock)
    : m_store(store ? store : FileStatisticStore::GetInstance())
    , m_files(
          { { FILE_CANCEL_RESULT, HEADER_CANCEL_RESULT }, { FILE_MARGIN_CANCEL_RESULT, HEADER_MARGIN_CANCEL_RESULT } },
          std::move(clock))
    , m_writer([this](const QList<QVariantMap> &replies) { writeReplies(replies); })
{
}

CancelResult::~CancelResult()
{
    m_writer.stopWriting();
}

bool CancelResult::open(const QString &replyDir)
{
    return m_files.open(replyDir);
}

void CancelResult::start()
{
    m_writer.startWriting();
}

void CancelResult::stop()
{
    m_writer.stopWriting();
}

void CancelResult::setReplyListener(ReplyListener listener)
{
    m_listener = std::move(listener);
}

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

bool CancelResult::Write(const CancelResultRecord &record)
{
    if (record.type == ResultTypeOrder)
        return m_files.append(CancelFile, rowOf(record), "CancelResult::Write");
    if (record.type == ResultTypeMarginOrder)
        return m_files.append(MarginCancelFile, rowOf(record), "CancelResult::Write");
    qWarning() << "CancelResult::Write: no cancel result file for type" << record.type;
    return false;
}

void CancelResult::addCancelReply(const QVariantMap &reply)
{
    m_writer.add(reply);
    if (m_listener)
        m_listener(reply);
}

bool CancelResult::dealCancelOrderResult()
{
    return m_writer.writePending();
}

// One write per file for the whole batch, as on the order side.
void CancelResult::writeReplies(const QList<QVariantMap> &replies)
{
    qDebug() << "OrderResult::dealCancelOrderResult start";
    VexBusinessData *data = VexBusinessData::GetInstance();
    struct Answer
    {
        int errorCode;
        QString fundAccount;
        QString clientSeqId;
    };
    QVector<Answer> answers;
    answers.reserve(replies.size());
    QByteArray rows[2];
    rows[0].reserve(replies.size() * 96);
    for (const QVariantMap &reply : replies) {
        const QString clientSeqId = reply.value(KEY_CLIENT_SEQ_ID).toString();
        const QString fileName = m_store->FileNameOf(clientSeqId);
        if (fileName.isEmpty())
            continue;
        const QString fundAccount = reply.value(KEY_FUND_ACCOUNT).toString();
        const int accountType = data->GetFundAccountType(fundAccount);
        if (accountType != TSFundAccountType_SPOT && accountType != TSFundAccountType_CREDIT)
            continue;
        const int orderStatus = int(reply.value(KEY_ORDER_STATUS).toLongLong());
        CancelResultRecord record;
        record.fileName = fileName;
        record.clientOrderId = reply.value(KEY_ORDER_NO).toULongLong();
        record.custId = reply.value(KEY_CUST_ID).toString();
        record.fundAccount = fundAccount;
        record.orderId = reply.value(KEY_REPLY_ENTRUST_NO).toULongLong();
        record.status = orderStatusToFileCode(orderStatus);
        record.origOrderId = reply.value(KEY_ENTRUST_NO).toString();
        record.execType = QString(QLatin1Char(orderStatusToExecType(orderStatus)));
        record.errorCode = reply.value(KEY_ERROR_CODE).toString();
        record.errorInfo = reply.value(KEY_ERROR_MESSAGE).toString();
        record.type = accountType;
        rows[accountType == TSFundAccountType_CREDIT ? 1 : 0] += rowOf(record);
        answers.append({ record.errorCode.toInt(), fundAccount, clientSeqId });
    }
    if (!rows[0].isEmpty())
        m_files.appendRows(CancelFile, rows[0], "CancelResult::dealCancelOrderResult");
    if (!rows[1].isEmpty())
        m_files.appendRows(MarginCancelFile, rows[1], "CancelResult::dealCancelOrderResult");
    for (const Answer &answer : answers)
        m_store->CancelProcessed(answer.errorCode, answer.fundAccount, answer.clientSeqId);
    qDebug() << "OrderResult::dealCancelOrderResult end";
}

} // namespace filebasket
