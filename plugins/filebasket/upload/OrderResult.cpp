#include "OrderResult.h"

#include "FileCodes.h"
#include "FileOrderVocabulary.h"
#include "FileStatisticStore.h"

#include <MessageIdentifiers.h>
#include <VexBusinessData.h>

#include <QDebug>
#include <QStringList>
#include <QVector>

namespace filebasket {

OrderResult *OrderResult::getInstance()
{
    static OrderResult instance;
    return &instance;
}

OrderResult::OrderResult(FileStatisticStore *store, ResultFileSet::Clock clock)
    : ResultWriter(store,
        { { FILE_ORDER_RESULT, HEADER_ORDER_RESULT }, { FILE_MARGIN_ORDER_RESULT, HEADER_MARGIN_ORDER_RESULT },
            { FILE_ALGO_RESULT, HEADER_ALGO_RESULT }, { FILE_ALGO_CMD_RESULT, HEADER_ALGO_CMD_RESULT } },
        std::move(clock))
{
}

OrderResult::~OrderResult()
{
    // The writer thread calls writeReplies of this class: it ends before the class goes.
    stop();
}

void OrderResult::setRowListener(RowListener listener)
{
    m_rowListener = std::move(listener);
}

QByteArray OrderResult::rowOf(const OrderResultRecord &r, int accountTypeForCmd)
{
    QStringList fields;
    switch (r.type) {
    case ResultTypeAlgoCreate:
        fields << resultField(r.fileName) << resultField(r.algoName) << resultField(r.custId)
               << resultField(r.fundAccount) << QString::number(r.clientOrderId) << resultField(r.orderId)
               << resultField(r.taskName) << QString::number(r.status) << resultField(r.assetProp)
               << QString::number(r.errorCode) << resultField(r.errorInfo);
        break;
    case ResultTypeAlgoCmd:
        fields << resultField(r.fileName) << resultField(r.algoName) << resultField(r.custId)
               << resultField(r.fundAccount) << QString::number(r.clientOrderId) << QString::number(r.origTaskNo)
               << QString::number(accountTypeForCmd) << QString::number(r.errorCode) << resultField(r.errorInfo);
        break;
    default:
        fields << resultField(r.fileName) << resultField(r.custId) << resultField(r.fundAccount)
               << QString::number(r.clientOrderId) << resultField(r.securityCode) << QString::number(r.marketId)
               << resultField(r.orderId) << QString::number(r.status) << resultField(r.execType)
               << QString::number(r.errorCode) << resultField(r.errorInfo);
        if (r.type == ResultTypeMarginOrder)
            fields << QStringLiteral("7");
        break;
    }
    return (fields.join(QLatin1Char(',')) + QLatin1Char('\n')).toUtf8();
}

bool OrderResult::Write(const OrderResultRecord &record)
{
    switch (record.type) {
    case ResultTypeMarginOrder:
        return m_files.append(MarginOrderFile, rowOf(record, 0), "OrderResult::Write");
    case ResultTypeAlgoCreate:
        return m_files.append(AlgoFile, rowOf(record, 0), "OrderResult::Write");
    case ResultTypeAlgoCmd:
        return m_files.append(AlgoCmdFile,
            rowOf(record, VexBusinessData::GetInstance()->GetFundAccountType(record.fundAccount)),
            "OrderResult::Write");
    default:
        return m_files.append(OrderFile, rowOf(record, 0), "OrderResult::Write");
    }
}

// One write per file for the whole batch: the rows are on disk as soon as the batch is, and a burst of replies
// costs one system call instead of one per row.
void OrderResult::writeReplies(const QList<QVariantMap> &replies)
{
    qDebug() << "OrderResult::dealOrderResult start";
    struct Answer
    {
        int errorCode;
        QString fundAccount;
        QString clientSeqId;
        bool margin;
    };
    QVector<Answer> answers;
    answers.reserve(replies.size());
    QByteArray rows[2];
    rows[0].reserve(replies.size() * 96);
    Match found;
    for (const QVariantMap &reply : replies) {
        if (!match(reply, found))
            continue;
        const QString &clientSeqId = found.clientSeqId;
        const QString &fundAccount = found.fundAccount;
        const int accountType = found.accountType;
        const int orderStatus = found.orderStatus;
        OrderResultRecord record;
        record.fileName = found.fileName;
        record.clientOrderId = reply.value(KEY_ORDER_NO).toULongLong();
        record.custId = reply.value(KEY_CUST_ID).toString();
        record.fundAccount = fundAccount;
        record.securityCode = reply.value(KEY_SECURITY_CODE).toString();
        record.marketId = int32_t(reply.value(KEY_MARKET_CODE).toLongLong());
        record.orderId = reply.value(KEY_ENTRUST_NO).toString();
        record.status = orderStatusToFileCode(orderStatus);
        record.execType = QString(QLatin1Char(orderStatusToExecType(orderStatus)));
        record.errorCode = int32_t(reply.value(KEY_ERROR_CODE).toLongLong());
        record.errorInfo = reply.value(KEY_ERROR_MESSAGE).toString();
        record.type = accountType;
        const bool margin = accountType == TSFundAccountType_CREDIT;
        rows[margin ? 1 : 0] += rowOf(record, 0);
        answers.append({ record.errorCode, fundAccount, clientSeqId, margin });
    }
    bool written[2] = { true, true };
    if (!rows[0].isEmpty())
        written[0] = m_files.appendRows(OrderFile, rows[0], "OrderResult::dealOrderResult");
    if (!rows[1].isEmpty())
        written[1] = m_files.appendRows(MarginOrderFile, rows[1], "OrderResult::dealOrderResult");
    for (const Answer &answer : answers) {
        m_store->OrderProcessed(answer.errorCode, answer.fundAccount, answer.clientSeqId, FileKindOrder);
        if (m_rowListener)
            m_rowListener(answer.clientSeqId, written[answer.margin ? 1 : 0]);
    }
    qDebug() << "OrderResult::dealOrderResult end";
}

} // namespace filebasket
