// Bank-securities transfer and fund allocation replies: logged and handed to the transfer desk, nothing kept.
//
// The replies carry no password (the transfer requests do, and are never logged), so the full header may go to
// the log here.

#include "VexBizLogic.h"
#include "VexReplyChecks.h"

#include "MessageIdentifiers.h"

using vexbase::effectiveErrorCode;
using vexbase::effectiveErrorText;
using vexbase::headerText;

namespace {

template <typename Item> QList<Item> copyItems(const Item *items, qint64 count)
{
    QList<Item> list;
    for (qint64 i = 0; items && i < count; ++i)
        list.append(items[i]);
    return list;
}

QVariantMap bankPayload(const TSCommonResponseParamsField &header)
{
    QVariantMap payload;
    payload.insert(KEY_ERROR_CODE, effectiveErrorCode(header));
    payload.insert(KEY_ERROR_MESSAGE, effectiveErrorText(header));
    payload.insert(KEY_FUND_ACCOUNT, vexbase::fieldText(header.fundAccount));
    return payload;
}

QVariantMap transferPayload(const TSCommonResponseParamsField &header, const QString &type)
{
    QVariantMap payload;
    payload.insert(KEY_FUND_ACCOUNT, vexbase::fieldText(header.fundAccount));
    payload.insert(KEY_CLIENT_SEQ_ID, vexbase::fieldText(header.clientSeqId));
    payload.insert(KEY_CLIENT_FEATURE_CODE, vexbase::fieldText(header.clientFeatureCode));
    payload.insert(KEY_MSG_TYPE, type);
    return payload;
}

} // namespace

void VexBizLogic::onBankSecTransferReply(const TSBankSecTransferReplyField &reply)
{
    const TSCommonResponseParamsField &header = reply.responseParams;
    forgetInFlight(InFlightKind::BankTransfer, text(header.clientSeqId));
    qCDebug(vexBase).noquote() << "recv onBankSecTransferReply: " + headerText(header) + " kalOrderNo "
            + text(reply.kalOrderNo);
    QVariantMap payload = bankPayload(header);
    payload.insert(KEY_ORDER_NO, text(reply.kalOrderNo));
    postMsg(text(header.clientSeqId), MSG_BANK_TRANSFER_REPLY, std::move(payload));
}

void VexBizLogic::onBankSecTransferCustBankQueryReply(const TSBankSecTransferCustBankQueryReplyField &reply)
{
    const TSCommonResponseParamsField &header = reply.responseParams;
    qCDebug(vexBase).noquote() << "recv onBankSecTransferCustBankQueryReply: " + headerText(header);
    QVariantMap payload = bankPayload(header);
    payload.insert(KEY_BANK_ACCOUNT_LIST, QVariant::fromValue(copyItems(reply.bankAccount, reply.count)));
    postMsg(text(header.clientSeqId), MSG_BANK_TRANSFER_CUST_BANK_REPLY, std::move(payload));
}

void VexBizLogic::onBankSecTransferQueryReply(const TSBankSecTransferQueryReplyField &reply)
{
    const TSCommonResponseParamsField &header = reply.responseParams;
    const int count = reply.count;
    qCDebug(vexBase).noquote() << "recv onBankSecTransferHistoryQueryReply: " + headerText(header)
            + " recordNum: " + QString::number(count);
    QVariantMap payload = bankPayload(header);
    payload.insert(KEY_CLIENT_SEQ_ID, text(header.clientSeqId));
    payload.insert(KEY_BANK_TRANSFER_RECORD_LIST, QVariant::fromValue(copyItems(reply.transferRecord, count)));
    postMsg(text(header.clientSeqId), MSG_BANK_TRANSFER_QUERY_REPLY, std::move(payload));
}

void VexBizLogic::onTransferReply(const TSTransferReplyField &reply)
{
    const TSCommonResponseParamsField &header = reply.responseParams;
    forgetInFlight(InFlightKind::Transfer, text(header.clientSeqId));
    const int errorCode = effectiveErrorCode(header);
    QVariantMap payload = transferPayload(header, MSG_TRANSFER_REPLY);
    if (errorCode != 0) {
        qCDebug(vexBase).noquote() << "recv transfer reply. error code: " + QString::number(errorCode)
                + ". info: " + effectiveErrorText(header);
        payload.insert(KEY_ERROR_CODE, errorCode);
        payload.insert(KEY_ERROR_MESSAGE, effectiveErrorText(header));
    } else {
        qCDebug(vexBase).noquote() << "recv transfer reply. tradeAccount: " + text(header.tradeAccount)
                + ". fundAccount: " + text(header.fundAccount) + ". clientSeqId: " + text(header.clientSeqId);
    }
    postMsg(text(header.clientSeqId), MSG_TRANSFER_REPLY, std::move(payload));
}

void VexBizLogic::onTransferQueryReply(const TSTransferQueryReplyField &reply)
{
    const TSCommonResponseParamsField &header = reply.responseParams;
    const int errorCode = effectiveErrorCode(header);
    // The count is unsigned on the wire; a value above the int range is no real list.
    const qint64 count = static_cast<quint32>(reply.count);
    QVariantMap payload = transferPayload(header, MSG_TRANSFER_QUERY_REPLY);
    if (errorCode != 0) {
        qCDebug(vexBase).noquote() << "recv transfer query reply, error code: " + QString::number(errorCode)
                + ". info: " + effectiveErrorText(header);
        payload.insert(KEY_ERROR_CODE, errorCode);
        payload.insert(KEY_ERROR_MESSAGE, effectiveErrorText(header));
    } else {
        qCDebug(vexBase).noquote() << "recv transfer query reply. tradeAccount: " + text(header.tradeAccount)
                + ".fundAccount: " + text(header.fundAccount) + ".clientSeqId: " + text(header.clientSeqId)
                + ".clientFeatureCode: " + text(header.clientFeatureCode) + ".recordNum: " + QString::number(count);
        const QList<TSTransferRecordField> records = copyItems(reply.record, count);
        payload.insert(KEY_RECORD_NUM, static_cast<int>(records.size()));
        payload.insert(KEY_TRANSFER_RECORD_LIST, QVariant::fromValue(records));
    }
    postMsg(text(header.clientSeqId), MSG_TRANSFER_QUERY_REPLY, std::move(payload));
}
