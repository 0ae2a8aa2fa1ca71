/*
 * Turns order outcomes into csv rows and appends each to the result file for its type. Rows reach
 * the files in two ways: Write appends a finished record on the caller's thread, while
 * addOrderReply queues a raw reply that writeReplies later converts and passes to Write. Both ways
 * share m_files, so open has to come before either. The statistics store links a reply to the
 * request file it came from and is told of each reply handled.
 */
#include "OrderResult.h"

#include "FileCodes.h"
#include "FileOrderVocabulary.h"
#include "FileStatisticStore.h"

#include <MessageIdentifiers.h>
#include <VexBusinessData.h>

#include <QDebug>
#include <QStringList>

namespace filebasket {

OrderResult *OrderResult::getInstance()
{
    static OrderResult instance;
    return &instance;
}

// The list of files must follow the order of FileIndex, since append picks a file by that index: 0
// orders, 1 margin orders, 2 algo creations, 3 algo commands.
OrderResult::OrderResult(FileStatisticStore *store, ResultFileSet::DateSource today)
    : m_store(store ? store : FileStatisticStore::GetInstance())
    , m_files({ { FILE_ORDER_RESULT, HEADER_ORDER_RESULT }, { FILE_MARGIN_ORDER_RESULT, HEADER_MARGIN_ORDER_RESULT },
                  { FILE_ALGO_RESULT, HEADER_ALGO_RESULT }, { FILE_ALGO_CMD_RESULT, HEADER_ALGO_CMD_RESULT } },
          std::move(today))
    , m_writer([this](const QList<QVariantMap> &replies) { writeReplies(replies); })
{
}

OrderResult::~OrderResult()
{
    // The writer's callback uses the store, the files and the listeners, so its thread must end
    // before the members go.
    m_writer.stopWriting();
}

bool OrderResult::open(const QString &replyDir)
{
    return m_files.open(replyDir);
}

void OrderResult::start()
{
    m_writer.startWriting();
}

void OrderResult::stop()
{
    m_writer.stopWriting();
}

void OrderResult::setReplyListener(ReplyListener listener)
{
    m_listener = std::move(listener);
}

void OrderResult::setRowListener(RowListener listener)
{
    m_rowListener = std::move(listener);
}

// Builds one line whose fields must match, in number and order, the header of the file that Write
// chooses for the same type. accountTypeForCmd is used for algo commands only.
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
    // Every type without a case of its own gets the plain order layout of eleven fields.
    default:
        fields << resultField(r.fileName) << resultField(r.custId) << resultField(r.fundAccount)
               << QString::number(r.clientOrderId) << resultField(r.securityCode) << QString::number(r.marketId)
               << resultField(r.orderId) << QString::number(r.status) << resultField(r.execType)
               << QString::number(r.errorCode) << resultField(r.errorInfo);
        // Fills the twelfth column, asset_prop, which only the margin header has.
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
        // A command row takes its asset_prop from the account's type, looked up here; the other
        // types pass 0, which rowOf ignores.
        return m_files.append(AlgoCmdFile,
            rowOf(record, VexBusinessData::GetInstance()->GetFundAccountType(record.fundAccount)),
            "OrderResult::Write");
    default:
        return m_files.append(OrderFile, rowOf(record, 0), "OrderResult::Write");
    }
}

void OrderResult::addOrderReply(const QVariantMap &reply)
{
    // The listener runs on the calling thread right after queueing, so it may see a reply before
    // its row is written, and a slow listener holds up the caller.
    m_writer.add(reply);
    if (m_listener)
        m_listener(reply);
}

bool OrderResult::dealOrderResult()
{
    return m_writer.writePending();
}

void OrderResult::writeReplies(const QList<QVariantMap> &replies)
{
    qDebug() << "OrderResult::dealOrderResult start";
    VexBusinessData *data = VexBusinessData::GetInstance();
    for (const QVariantMap &reply : replies) {
        const QString clientSeqId = reply.value(KEY_CLIENT_SEQ_ID).toString();
        const QString fileName = m_store->FileNameOf(clientSeqId);
        // No file name means the store does not know the sequence id as a file order; such a reply
        // gets no row, no statistics and no call to the row listener.
        if (fileName.isEmpty())
            continue;
        const QString fundAccount = reply.value(KEY_FUND_ACCOUNT).toString();
        const int accountType = data->GetFundAccountType(fundAccount);
        // Accounts that are neither spot nor credit are passed over in the same way.
        if (accountType != TSFundAccountType_SPOT && accountType != TSFundAccountType_CREDIT)
            continue;
        const int orderStatus = int(reply.value(KEY_ORDER_STATUS).toLongLong());
        OrderResultRecord record;
        record.fileName = fileName;
        record.clientOrderId = reply.value(KEY_ORDER_NO).toULongLong();
        record.custId = reply.value(KEY_CUST_ID).toString();
        record.fundAccount = fundAccount;
        record.securityCode = reply.value(KEY_SECURITY_CODE).toString();
        record.marketId = int32_t(reply.value(KEY_MARKET_CODE).toLongLong());
        record.orderId = reply.value(KEY_ENTRUST_NO).toString();
        // One status feeds two columns: the numeric code here, which is -1 for a status without
        // one, and the exec_type character below.
        record.status = orderStatusToFileCode(orderStatus);
        record.execType = QString(QLatin1Char(orderStatusToExecType(orderStatus)));
        record.errorCode = int32_t(reply.value(KEY_ERROR_CODE).toLongLong());
        record.errorInfo = reply.value(KEY_ERROR_MESSAGE).toString();
        // The account type serves as the record type, so it decides which file Write picks and
        // whether rowOf adds the margin column.
        record.type = accountType;
        const bool written = Write(record);
        // Runs even if the row could not be written; the failure shows only in the flag given to
        // the row listener, which is called last, after the statistics are updated.
        m_store->OrderProcessed(record.errorCode, fundAccount, clientSeqId, FileKindOrder);
        if (m_rowListener)
            m_rowListener(clientSeqId, written);
    }
    qDebug() << "OrderResult::dealOrderResult end";
}

} // namespace filebasket
