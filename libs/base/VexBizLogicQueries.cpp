/*
 * Turns the gateway client's answers to order and execution queries into store updates, events and
 * reply messages. The two order handlers share storeOrderPage, which raises each order to the
 * execution totals already held before filing it; the execution handler works the other way round,
 * filing the deal and then letting updateEntrustAmountByDeal pull its order up. The two paged
 * handlers also drive KalDataInit: the paging position moves first, the records are stored next,
 * and only then is the page reported as arrived. The counter query takes no part in paging and
 * marks its orders as reported instead.
 */
#include "AnswerFieldsQt.h"
#include "KalDataInit.h"
#include "MessageIdentifiers.h"
#include "VexBizLogic.h"
#include "VexBusinessData.h"

#include <QDebug>
#include <RecordTextQt.h>

// Order and execution query replies: every record is reconciled and stored like a push, an event goes out per
// record that changed the store, then the reply (and page) messages for the requester. A failed query leaves
// only a log line.

namespace {

// N is deduced from the array itself, so only a fixed-size char member binds here; a bare pointer
// is rejected at compile time.
template <std::size_t N> QString recordText(const char (&member)[N])
{
    return RecordText::toQString(member);
}

QString replyKind(const TSCommonResponseParamsField &header)
{
    // An answer without an asset property counts as kind "0", so storeOrderPage files its orders
    // with AddKalOrder. Other values pass through unchanged: "7" leads to AddKalCreditOrder, and a
    // value such as "3" is stored by neither.
    const QString kind = recordText(header.assetProp);
    return kind.isEmpty() ? QStringLiteral("0") : kind;
}

// The key of the post-login worker's paging positions: per market for accounts of partition type 2.
QString positionKey(const QString &fundAccount, TSMarketCodeEnum market)
{
    // If the store writes nothing here, 1 remains and the key is the account alone.
    int partition = 1;
    VexBusinessData::GetInstance()->getFundAccountProp(fundAccount, &partition);
    // With account 1001 and a market whose enum value is 2, partition type 2 gives the key
    // "1001_2"; other types give "1001". Position, refusal and arrival calls must all build the
    // key this way, or the worker would see them as different reads.
    if (partition == 2)
        return fundAccount + QLatin1Char('_') + QString::number(static_cast<int>(market));
    return fundAccount;
}

// The records of a page; none when the gateway client handed no array.
template <typename Item> int recordCount(const Item *items, int32_t count)
{
    // A negative count becomes 0 as well, so the loops and the count - 1 indexing in the handlers
    // only touch records that exist.
    return items && count > 0 ? count : 0;
}

QVariantMap queryReplyPayload(const TSCommonResponseParamsField &header, const QString &identifier)
{
    // Base of both reply messages of a paged query: the handler posts it as it is, then extends it
    // with addPageKeys and posts it again under another message type.
    QVariantMap payload;
    payload.insert(KEY_FUND_ACCOUNT, recordText(header.fundAccount));
    payload.insert(KEY_MSG_TYPE, identifier);
    return payload;
}

void addPageKeys(QVariantMap &payload, int32_t returnNum, int32_t number, const char (&index)[128])
{
    payload.insert(KEY_RECORD_NUM, returnNum);
    payload.insert(KEY_PAGE_NUMBER, number);
    payload.insert(KEY_PAGE_INDEX, recordText(index));
}

} // namespace

QStringList VexBizLogic::storeOrderPage(const TSQueryEntrustReplyField &reply, const QString &kind)
{
    // Collects the numbers of the whole page in page order, including records that are skipped or
    // change nothing in the store, because the callers use the list to tell which orders the
    // answer named.
    QStringList entrustNos;
    const TSCommonResponseParamsField &header = reply.responseParams;
    const int count = recordCount(reply.innerEntrustResponse, reply.count);
    const QString source = text(header.tradeAccount) + QLatin1Char('.') + AnswerFields::trimmedText(header.fundAccount);
    // Any kind but "7" gets the OMS identifier, yet only "0" can reach the event with it: for
    // other kinds stored stays 0 and the loop moves on.
    const QString identifier = kind == QLatin1String("7") ? EVT_CREDIT_ENTRUST_UPDATED : EVT_OMS_ENTRUST_UPDATED;
    VexBusinessData *store = VexBusinessData::GetInstance();
    for (int i = 0; i < count; ++i) {
        const TSEntrustEntityField &item = reply.innerEntrustResponse[i];
        entrustNos.append(text(item.entrustNo));
        qCDebug(vexBase).noquote() << "query entrust record. fundAccount:" << text(header.fundAccount)
                                   << "tradeAccount:" << text(header.tradeAccount)
                                   << "clientSeqId:" << text(header.clientSeqId) << "entrustNo:" << text(item.entrustNo)
                                   << "SequenceNo:" << text(item.SequenceNo)
                                   << "status:" << static_cast<int>(item.ordStatus)
                                   << "security:" << text(item.securityCode)
                                   << "market:" << static_cast<int>(item.marketCode) << "algoTaskNo:" << item.algoTaskNo
                                   << "orderSource:" << static_cast<int>(item.orderSource);
        // The reply is const and shared with the caller, which still reads it afterwards; trimming
        // and reconciling therefore work on a copy.
        TSEntrustEntityField order = item;
        // Filed under the account as it means, where its pushes file it: a gateway may pad it.
        AnswerFields::trimMember(order.custId);
        if (order.custId[0] == '\0')
            continue; // no account: nothing to file it under
        // Needs the trimmed custId, by which the totals are looked up, and must precede the store
        // call so that the raised figures are what is saved. An order for 1000 with cumQty 300,
        // while the held deals total 500, is stored with cumQty 500 and leftQty 500; totals of 300
        // or less leave it alone.
        updateEntrustAmount(order);
        int stored = 0;
        if (kind == QLatin1String("0"))
            stored = store->AddKalOrder(order);
        else if (kind == QLatin1String("7"))
            stored = store->AddKalCreditOrder(order);
        // A record that the store reports as no change ends here, so reading the same page again
        // does not repeat its events.
        if (stored < 1)
            continue;
        QVariantMap payload;
        payload.insert(KEY_CUST_ID, text(order.custId));
        payload.insert(KEY_FUND_ACCOUNT, text(order.custId));
        payload.insert(KEY_ORDER_NO, text(item.kalOrderNo));
        payload.insert(KEY_ENTRUST_NO, text(item.entrustNo));
        payload.insert(KEY_MSG_TYPE, identifier);
        payload.insert(KEY_ASSET_PROP, kind);
        payload.insert(KEY_ALGO_TASK_NO, static_cast<qulonglong>(item.algoTaskNo));
        postEvent(source, identifier, std::move(payload));
    }
    return entrustNos;
}

void VexBizLogic::onQueryEntrustReply(const TSQueryEntrustReplyField &reply)
{
    guarded("onQueryEntrustReply", [&] {
        const TSCommonResponseParamsField &header = reply.responseParams;
        // Matched with the read that asked as the live path matches an answer: a gateway may pad them.
        const QString fundAccount = AnswerFields::trimmedText(header.fundAccount);
        const QString seqId = AnswerFields::trimmedText(header.clientSeqId);
        if (header.errorCode != 0) {
            qCCritical(vexBase).noquote()
                << "recv query entrust, fundAccount: " << fundAccount << text(header.errorMessage);
            // The first argument tells orders (true) from executions (false). The key and the
            // sequence id are formed as on the success path, so the worker can match a refusal to
            // its read just as it matches a page.
            KalDataInit::GetInstance()->pageRefused(true, positionKey(fundAccount, reply.marketCode), seqId);
            return;
        }
        const int count = recordCount(reply.innerEntrustResponse, reply.count);
        qCDebug(vexBase).noquote() << "recv query entrust. fundAccount:" << fundAccount
                                   << "tradeAccount:" << text(header.tradeAccount) << "recordNum:" << count;
        if (count >= 1) {
            const QString key = positionKey(fundAccount, reply.marketCode);
            KalDataInit *worker = KalDataInit::GetInstance();
            // Answers to other readers pass through here too. Only the one whose id the worker
            // holds for this key may move its position; otherwise its paging would jump to
            // wherever another read ended. An empty page leaves the position where it was.
            if (seqId == worker->entrustQuerySeqId(key))
                worker->setEntrustPosition(key, text(reply.innerEntrustResponse[count - 1].SequenceNo));
        }
        const QStringList entrustNos = storeOrderPage(reply, replyKind(header));

        // After the store has the page: the last page of a day's read may settle what the drop left pending.
        KalDataInit::GetInstance()->entrustPageArrived(positionKey(fundAccount, reply.marketCode), seqId, entrustNos,
            count >= 1 && reply.innerEntrustResponse[count - 1].SequenceNo[0] != '\0'
                ? text(reply.innerEntrustResponse[count - 1].SequenceNo)
                : text(reply.index));
        QVariantMap payload = queryReplyPayload(header, MSG_ENTRUST_QUERY_REPLY);
        // Passed without std::move because the same map is extended and posted a second time
        // below.
        postMsg(seqId, MSG_ENTRUST_QUERY_REPLY, payload);
        addPageKeys(payload, reply.returnNum, reply.number, reply.index);
        // Replaces the type set by queryReplyPayload, since insert overwrites the value of an
        // existing key.
        payload.insert(KEY_MSG_TYPE, MSG_ENTRUST_QUERY_PAGE_REPLY);
        postMsg(seqId, MSG_ENTRUST_QUERY_PAGE_REPLY, std::move(payload));
    });
}

void VexBizLogic::onQueryCounterEntrustReply(const TSQueryEntrustReplyField &reply)
{
    guarded("onQueryCounterEntrustReply", [&] {
        const TSCommonResponseParamsField &header = reply.responseParams;
        const QString fundAccount = text(header.fundAccount);
        if (header.errorCode != 0) {
            qCCritical(vexBase).noquote()
                << "recv query counter entrust, fundAccount: " << fundAccount << text(header.errorMessage);
            return;
        }
        qCDebug(vexBase).noquote() << "recv query counter entrust. fundAccount:" << fundAccount
                                   << "tradeAccount:" << text(header.tradeAccount)
                                   << "recordNum:" << recordCount(reply.innerEntrustResponse, reply.count);
        const QStringList entrustNos = storeOrderPage(reply, replyKind(header));
        // The counter lists these orders: a day's read in progress must not take them out.
        const QString meant = AnswerFields::trimmedText(fundAccount);
        // storeOrderPage lists a number for each record, even a blank one, which names no order
        // and is passed over here.
        for (const QString &entrustNo : entrustNos) {
            if (!entrustNo.isEmpty())
                KalDataInit::noteOrderReported(meant, entrustNo);
        }

        QVariantMap payload;
        payload.insert(KEY_FUND_ACCOUNT, fundAccount);
        payload.insert(KEY_STOCK_ACCOUNT, text(header.stockAcc));
        payload.insert(KEY_CLIENT_SEQ_ID, text(header.clientSeqId));
        // Always 0 at this point: an answer with any other code has returned above.
        payload.insert(KEY_ERROR_CODE, header.errorCode);
        payload.insert(KEY_ERROR_MESSAGE, text(header.errorMessage));
        payload.insert(KEY_ENTRUST_NO_LIST, entrustNos);
        payload.insert(KEY_ENTRUST_NO, text(reply.entrustNo));
        payload.insert(KEY_SECURITY_CODE, text(reply.securityCode));
        payload.insert(KEY_MARKET_CODE, static_cast<int>(reply.marketCode));
        payload.insert(KEY_ORDER_STATUS, static_cast<int>(reply.ordStatus));
        payload.insert(KEY_MSG_TYPE, MSG_COUNTER_ENTRUST_QUERY_REPLY);
        postMsg(text(header.clientSeqId), MSG_COUNTER_ENTRUST_QUERY_REPLY, std::move(payload));
    });
}

void VexBizLogic::onQueryExecutionReply(const TSQueryExecutionReplyField &reply)
{
    guarded("onQueryExecutionReply", [&] {
        const TSCommonResponseParamsField &header = reply.responseParams;
        // Matched with the read that asked as the live path matches an answer: a gateway may pad them.
        const QString fundAccount = AnswerFields::trimmedText(header.fundAccount);
        const QString seqId = AnswerFields::trimmedText(header.clientSeqId);
        if (header.errorCode != 0) {
            qCCritical(vexBase).noquote()
                << "recv query execution, fundAccount: " << fundAccount << text(header.errorMessage);
            KalDataInit::GetInstance()->pageRefused(false, positionKey(fundAccount, reply.marketCode), seqId);
            return;
        }
        const int count = recordCount(reply.innerExecutionResponse, reply.count);
        qCDebug(vexBase).noquote() << "recv query execution. fundAccount:" << fundAccount
                                   << "tradeAccount:" << text(header.tradeAccount) << "recordNum:" << count;
        VexBusinessData *store = VexBusinessData::GetInstance();
        const TSFundAccountType type = store->GetFundAccountType(fundAccount);
        const QString kind = replyKind(header);
        if (count >= 1) {
            const QString key = positionKey(fundAccount, reply.marketCode);
            KalDataInit *worker = KalDataInit::GetInstance();
            if (seqId == worker->executionQuerySeqId(key))
                worker->setExecutionPosition(key, text(reply.innerExecutionResponse[count - 1].SequenceNo));
        }
        // The store and the event follow the account type that the store knows, whereas the order
        // handlers go by the header's asset property. For types other than 7 and 0 the deal is not
        // filed; kind only labels the payload.
        const bool credit = static_cast<int>(type) == 7;
        const bool spot = static_cast<int>(type) == 0;
        const QString identifier = credit ? EVT_CREDIT_DEAL_UPDATED : EVT_OMS_DEAL_UPDATED;
        for (int i = 0; i < count; ++i) {
            // Filed under the account as it means, where its pushes file it: a gateway may pad it.
            TSExecutionEntityField unpadded;
            // unpadded is handed in as room for a trimmed copy, so it must live as long as deal,
            // which may refer to it.
            const TSExecutionEntityField &deal
                = AnswerFields::withAccountTrimmed(reply.innerExecutionResponse[i], unpadded);
            qCDebug(vexBase).noquote() << "query execution record. fundAccount:" << fundAccount
                                       << "entrustNo:" << text(deal.entrustNo) << "dealNo:" << text(deal.dealNo)
                                       << "SequenceNo:" << text(deal.SequenceNo);
            // Skipping here also leaves out the order reconciliation below.
            if (deal.custId[0] == '\0' || deal.dealNo[0] == '\0')
                continue; // no key to file it under
            int stored = 0;
            if (credit)
                stored = store->AddKalCreditDeal(deal);
            else if (spot)
                stored = store->AddKalDeal(deal);
            // A known execution adds nothing to the totals, so its order stays as it is.
            updateEntrustAmountByDeal(deal, type);
            // If the deal raised its order, updateEntrustAmountByDeal has already posted that
            // order's event, so it precedes the deal's own.
            if (stored < 1 || !(credit || spot))
                continue;
            QVariantMap payload;
            payload.insert(KEY_FUND_ACCOUNT, text(deal.custId));
            payload.insert(KEY_CUST_ID, text(deal.custId));
            payload.insert(KEY_ORDER_NO, text(deal.kalOrderNo));
            payload.insert(KEY_ENTRUST_NO, text(deal.entrustNo));
            payload.insert(KEY_DEAL_NO, text(deal.dealNo));
            payload.insert(KEY_MSG_TYPE, identifier);
            payload.insert(KEY_ASSET_PROP, kind);
            postEvent(fundAccount + QLatin1Char('.') + text(deal.custId), identifier, std::move(payload));
        }

        // The last argument is the final record's SequenceNo, or the reply's own index when the
        // page is empty or that number is blank. With 50 records it is taken from element 49.
        KalDataInit::GetInstance()->executionPageArrived(positionKey(fundAccount, reply.marketCode), seqId, count,
            count >= 1 && reply.innerExecutionResponse[count - 1].SequenceNo[0] != '\0'
                ? text(reply.innerExecutionResponse[count - 1].SequenceNo)
                : text(reply.index));
        QVariantMap payload = queryReplyPayload(header, MSG_EXECUTION_QUERY_REPLY);
        postMsg(seqId, MSG_EXECUTION_QUERY_REPLY, payload);
        addPageKeys(payload, reply.returnNum, reply.number, reply.index);
        payload.insert(KEY_MSG_TYPE, MSG_EXECUTION_QUERY_PAGE_REPLY);
        postMsg(seqId, MSG_EXECUTION_QUERY_PAGE_REPLY, std::move(payload));
    });
}
