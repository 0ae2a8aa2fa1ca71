// New share and bond subscription replies: the purchase (also entered as an order), the day's issues, the
// purchase quotas, the matching numbers and the winning lots.

#include "VexBizLogic.h"
#include "VexReplyChecks.h"

#include "MessageIdentifiers.h"
#include "VexBusinessData.h"

#include <QDateTime>

using vexbase::effectiveErrorCode;
using vexbase::effectiveErrorText;

namespace {

// The common keys of the new-share messages, and the error keys when the reply failed.
QVariantMap newSharesPayload(const TSCommonResponseParamsField &header, const QString &type, bool withFeatureCode)
{
    QVariantMap payload;
    payload.insert(KEY_FUND_ACCOUNT, vexbase::fieldText(header.fundAccount));
    payload.insert(KEY_CLIENT_SEQ_ID, vexbase::fieldText(header.clientSeqId));
    // The matching number replies pass false when they carry no rows, so there the key is missing
    // from the map and not present with an empty text. A reader that needs the feature code must
    // allow for both.
    if (withFeatureCode)
        payload.insert(KEY_CLIENT_FEATURE_CODE, vexbase::fieldText(header.clientFeatureCode));
    // The type travels inside the payload as well as in the postMsg call, so a caller passes the
    // same identifier to both.
    payload.insert(KEY_MSG_TYPE, type);
    return payload;
}

// Adds the code and text to a payload begun by newSharesPayload. Both come through the same
// helpers the handlers branch on, so the posted code agrees with the branch taken. It does not
// test the code itself: called for a reply whose code is 0, it writes 0.
void insertError(QVariantMap &payload, const TSCommonResponseParamsField &header)
{
    payload.insert(KEY_ERROR_CODE, effectiveErrorCode(header));
    payload.insert(KEY_ERROR_MESSAGE, effectiveErrorText(header));
}

// Builds the tail of a log line. The text opens with a full stop and a space so that it can be
// appended straight after a message or an error text.
QString headerIds(const TSCommonResponseParamsField &header)
{
    return QStringLiteral(". tradeAccount: ") + vexbase::fieldText(header.tradeAccount) + ". fundAccount: "
        + vexbase::fieldText(header.fundAccount) + ". clientSeqId: " + vexbase::fieldText(header.clientSeqId)
        + ". clientFeatureCode: " + vexbase::fieldText(header.clientFeatureCode);
}

} // namespace

// Does two things with one reply: for the two known asset kinds it builds an order record and
// files it in the store, then for every kind it posts the reply message. The order is filed first,
// so it has been handed to the store by the time the message is posted.
void VexBizLogic::onNewSharesPurchaseReply(const TSNewSharesPurchaseReplyField &reply)
{
    const TSCommonResponseParamsField &header = reply.responseParams;
    const int errorCode = effectiveErrorCode(header);
    const QString errorText = effectiveErrorText(header);
    // Kept apart from the number the order is filed under. The message reports this one unchanged,
    // even when it is empty or when the order went under a placeholder.
    const QString replyEntrustNo = text(reply.entrustNo);
    qCDebug(vexBase).noquote() << "recv NewSharesPurchase reply. errorCode: " + QString::number(errorCode)
            + ". errorMessage: " + errorText + ". fundAccount: " + text(header.fundAccount)
            + ". clientSeqId: " + text(header.clientSeqId);

    const QString assetProp = text(header.assetProp);
    // Asset kind 7 goes to the credit order store and 0 to the ordinary one. An empty or other
    // kind files no order, and its reply is still posted.
    const bool credit = assetProp == QLatin1String("7");
    if (credit || assetProp == QLatin1String("0")) {
        // Zeroed at the start because only part of the record is filled below; the fields a
        // subscription reply does not supply stay at zero or empty.
        TSEntrustEntityField order {};
        fillText(order.custId, text(header.custId), 15);
        order.marketCode = reply.marketCode;
        fillText(order.securityCode, text(reply.securityCode), 15);
        order.entrustPrice = reply.entrustPrice;
        order.entrustQuantity = reply.entrustQuantity;
        fillText(order.kalOrderNo, text(reply.kalOrderNo), 63);
        // The reply's side is not consulted: each order filed here is a subscription. The check
        // for a repeated entrust number further down relies on this value.
        order.side = TSSide_SUBSCRIBE;
        fillText(order.stockAcc, text(header.stockAcc), 63);
        // A failed purchase is filed too, so the record shows why it was refused. Code 0 gives
        // NEW; a code of 5, for example, gives EXPIRED with 5 as the reject reason and the error
        // text beside it.
        order.ordStatus = errorCode == 0 ? TSOrderStatus_NEW : TSOrderStatus_EXPIRED;
        order.rejectReasonCode = errorCode;
        fillText(order.ordRejReason, errorText, 127);
        // The clock is read once for both fields. Two reads around midnight could pair the old day
        // with a time of the new one.
        const QDateTime now = QDateTime::currentDateTime();
        order.TradingDay = now.date().toString(QStringLiteral("yyyyMMdd")).toInt();
        // Hours, minutes, seconds and milliseconds are packed as decimal digits, and a leading
        // zero is lost in the conversion: 09:30:05.123 becomes 93005123. The largest value,
        // 235959999, still fits a 32-bit integer.
        order.InsertTime = now.time().toString(QStringLiteral("HHmmsszzz")).toInt();

        VexBusinessData *store = VexBusinessData::GetInstance();
        QString entrustNo = replyEntrustNo;
        if (!entrustNo.isEmpty()) {
            // Orders are filed by customer and entrust number; a number already held by another order must not
            // merge the subscription into it (the stored order would keep its own side and lose this one).
            TSEntrustEntityField stored {};
            // Read back from the filled record and not from the header, so the lookup uses the
            // account text exactly as the order will be filed.
            const QString custId = text(order.custId);
            // The lookup must go to the same store the order is added to below; a number held on
            // the credit side says nothing about the ordinary side, and the other way round.
            const int found = credit ? store->GetKalCreditOrderByOrderID(QString(), custId, entrustNo, stored)
                                     : store->GetKalOrderByOrderID(QString(), custId, entrustNo, stored);
            // Side, market and security together tell a repeat of this subscription from a
            // different order. The result counts only when the lookup returned 1; otherwise the
            // record compared is not a found order.
            const bool sameSubscription = static_cast<int>(stored.side) == TSSide_SUBSCRIBE
                && stored.marketCode == order.marketCode && text(stored.securityCode) == text(order.securityCode);
            if (found == 1 && !sameSubscription) {
                qCWarning(vexBase).noquote()
                    << "subscription entrust no " + entrustNo + " is held by another order; filed under a placeholder";
                // Clearing the number sends the order down the same path as a reply without one.
                // If 1001 is held by a buy order, the subscription gets a placeholder; if 1001 is
                // this same subscription, arriving again, it keeps 1001.
                entrustNo.clear();
            }
        }
        // Reached with an empty number either because the reply gave none or because of the clash
        // above. The order replies and pushes take their substitute numbers from the same source.
        if (entrustNo.isEmpty())
            entrustNo = QString::number(getUnsuccessEntrustNo());
        // The number has to be in the record before it is added, since orders are filed by it.
        fillText(order.entrustNo, entrustNo, 127);
        if (credit)
            store->AddKalCreditOrder(order);
        else
            store->AddKalOrder(order);
    }

    QVariantMap payload = newSharesPayload(header, MSG_NEW_SHARES_PURCHASE_REPLY, true);
    payload.insert(KEY_REPLY_ENTRUST_NO, replyEntrustNo);
    payload.insert(KEY_SECURITY_CODE, text(reply.securityCode));
    payload.insert(KEY_MARKET_CODE, static_cast<int>(reply.marketCode));
    if (errorCode != 0)
        insertError(payload, header);
    // Posted under the client sequence id, while the ordinary order replies are posted under the
    // client order number.
    postMsg(text(header.clientSeqId), MSG_NEW_SHARES_PURCHASE_REPLY, std::move(payload));
}

// A failed reply posts its error and stores nothing. Otherwise the issues are handed to the store
// one by one, and a single message then gives their count; the issues themselves are not in the
// message.
void VexBizLogic::onQueryNewSharesInfoReply(const TSQueryNewSharesInfoReplyField &reply)
{
    const TSCommonResponseParamsField &header = reply.responseParams;
    const int errorCode = effectiveErrorCode(header);
    const int count = reply.count;
    const int securityType = static_cast<int>(reply.securityType);
    const QString fundAccount = text(header.fundAccount);
    const QString seqId = text(header.clientSeqId);
    if (errorCode != 0) {
        QVariantMap payload = newSharesPayload(header, MSG_NEW_SHARES_INFO_REPLY, true);
        insertError(payload, header);
        payload.insert(KEY_SECURITY_TYPE, securityType);
        postMsg(seqId, MSG_NEW_SHARES_INFO_REPLY, std::move(payload));
        // The payload has been moved away by this point, so the log reads the header and the
        // locals only.
        qCDebug(vexBase).noquote() << "onNewSharesInfoReply ERROR! code: " + QString::number(errorCode)
                + "info: " + effectiveErrorText(header) + "tradeAccount: " + text(header.tradeAccount) + "fundAccount: "
                + fundAccount + "clientSeqId: " + seqId + "securityType: " + QString::number(securityType);
        return;
    }

    qCDebug(vexBase).noquote() << "recv onNewSharesInfoReply reply. tradeAccount: " + text(header.tradeAccount)
            + "fundAccount: " + fundAccount + "clientSeqId: " + seqId + "securityType: " + QString::number(securityType)
            + " count: " + QString::number(count);
    VexBusinessData *store = VexBusinessData::GetInstance();
    // The array pointer is tested along with the index, so a reply without an array skips the
    // loop. A count of zero does the same, and the message below still goes out.
    for (int i = 0; reply.NewSharesInfoItem && i < count; ++i) {
        const TSNewSharesInfoField &issue = reply.NewSharesInfoItem[i];
        const int issueDate = issue.IssueDate;
        const double maxVolume = issue.MaxVolume;
        const double minVolume = issue.MinVolume;
        const double price = issue.Price;
        qCDebug(vexBase).noquote() << "recv newShareInfo reply. securityCode: " + text(issue.securityCode)
                + " issueDate: " + QString::number(issueDate) + " maxVolume: " + QString::number(maxVolume)
                + " price: " + QString::number(price) + " minVolume: " + QString::number(minVolume) + " marketCode:"
                + QString::number(static_cast<int>(issue.marketCode)) + " securityName:" + text(issue.securityName)
                + " securityType:" + QString::number(static_cast<int>(issue.securityType)) + " fundAccount "
                + text(reply.cust_id);
        // Filed under the fund account of the reply header, so one reply's issues all belong to
        // one account.
        store->UpdateVexHrNewSharesInfo(fundAccount, issue);
    }

    QVariantMap payload = newSharesPayload(header, MSG_NEW_SHARES_INFO_REPLY, true);
    payload.insert(KEY_RECORD_NUM, count);
    payload.insert(KEY_SECURITY_TYPE, securityType);
    postMsg(seqId, MSG_NEW_SHARES_INFO_REPLY, std::move(payload));
}

// Unlike the other queries here, nothing goes to the store: the quotas travel in the messages
// themselves, one message for each row.
void VexBizLogic::onQueryNewSharesPurchaseQuotaReply(const TSQueryNewSharesPurchaseQuotaReplyField &reply)
{
    const TSCommonResponseParamsField &header = reply.responseParams;
    const int errorCode = effectiveErrorCode(header);
    const int count = reply.count;
    const QString seqId = text(header.clientSeqId);
    // An empty list leaves by the error branch as well. The message then carries the error keys
    // with code 0 and has no record count.
    if (errorCode != 0 || count <= 0 || !reply.PurchaseQuotaItems) {
        qCDebug(vexBase).noquote() << "recv NewSharesPurchaseQuotaReply reply. errorCode: " + QString::number(errorCode)
                + ". errorMessage: " + effectiveErrorText(header) + headerIds(header);
        QVariantMap payload = newSharesPayload(header, MSG_NEW_SHARES_QUOTA_REPLY, true);
        insertError(payload, header);
        postMsg(seqId, MSG_NEW_SHARES_QUOTA_REPLY, std::move(payload));
        return;
    }

    qCDebug(vexBase).noquote() << "recv NewSharesPurchaseQuotaReply reply" + headerIds(header);
    QVariantMap payload = newSharesPayload(header, MSG_NEW_SHARES_QUOTA_REPLY, true);
    // The total is set once and repeated in each message, so a receiver can tell how many to
    // expect: two rows give two messages, each with a count of 2.
    payload.insert(KEY_RECORD_NUM, count);
    for (int i = 0; i < count; ++i) {
        const TSNewSharesPurchaseQuotaInfoField &quota = reply.PurchaseQuotaItems[i];
        const double appQuota = quota.appQuota;
        const double starQuota = quota.kcbPurchaseQuota;
        // The map is reused from row to row, and inserting under an existing key replaces its
        // value. Each row must therefore set all of the row keys, or it would go out with a value
        // of the row before.
        payload.insert(KEY_MARKET_CODE, static_cast<int>(quota.marketCode));
        payload.insert(KEY_QUOTA_CUST_ID, text(quota.cust_id));
        payload.insert(KEY_STOCK_ACCOUNT, text(quota.StockAccount));
        payload.insert(KEY_APP_QUOTA, appQuota);
        payload.insert(KEY_STAR_QUOTA, starQuota);
        // Passed without a move, because the next row still needs the common keys in this map.
        postMsg(seqId, MSG_NEW_SHARES_QUOTA_REPLY, payload);
    }
}

// Ends in one of three messages: the error keys when the reply failed, the record count when rows
// came, or the result keys when it succeeded without rows.
void VexBizLogic::onQueryNewSharesMatchingNoReply(const TSQueryNewSharesMatchingNoReplyField &reply)
{
    const TSCommonResponseParamsField &header = reply.responseParams;
    const int errorCode = effectiveErrorCode(header);
    const int count = reply.count;
    const QString fundAccount = text(header.fundAccount);
    const QString seqId = text(header.clientSeqId);
    if (errorCode != 0) {
        qCDebug(vexBase).noquote() << "recv NewSharesMatchingNo reply. errorCode: " + QString::number(errorCode)
                + ". errorMessage: " + effectiveErrorText(header) + headerIds(header);
        QVariantMap payload = newSharesPayload(header, MSG_NEW_SHARES_MATCHING_NO_REPLY, false);
        insertError(payload, header);
        postMsg(seqId, MSG_NEW_SHARES_MATCHING_NO_REPLY, std::move(payload));
        return;
    }

    qCDebug(vexBase).noquote() << "recv NewSharesMatchingNo reply. tradeAccount: " + text(header.tradeAccount)
            + ". fundAccount: " + fundAccount + ". clientSeqId: " + seqId + " count: " + QString::number(count);
    if (count > 0 && reply.innerSignItems) {
        VexBusinessData *store = VexBusinessData::GetInstance();
        for (int i = 0; i < count; ++i) {
            const TSNewSharesMatchingNoInfoField &item = reply.innerSignItems[i];
            const uint signNumberNum = item.signNumberNum;
            qCDebug(vexBase).noquote() << "recv newShareMatchingNo reply. signNumberNum: "
                    + QString::number(signNumberNum) + ". signNumberDate: " + text(item.signDate)
                    + ". startSignNumber:" + text(item.startSignNumber) + ". signNumberCode:" + text(item.securityCode)
                    + ". signNumberName:" + text(item.securityName) + ". custId:" + text(item.custId);
            // All rows are stored before the single message below is posted. They are filed under
            // the header's fund account, not under the customer id each row carries.
            store->UpdateVexHrNewSharesMatchingNoInfo(fundAccount, item);
        }
        QVariantMap payload = newSharesPayload(header, MSG_NEW_SHARES_MATCHING_NO_REPLY, true);
        payload.insert(KEY_RECORD_NUM, count);
        postMsg(seqId, MSG_NEW_SHARES_MATCHING_NO_REPLY, std::move(payload));
        return;
    }
    QVariantMap payload = newSharesPayload(header, MSG_NEW_SHARES_MATCHING_NO_REPLY, false);
    // Failed replies have already returned, so the code here is 0. The text is the header's own
    // message, which may explain why there are no rows.
    payload.insert(KEY_RESULT_CODE, errorCode);
    payload.insert(KEY_RESULT_TEXT, text(header.errorMessage));
    postMsg(seqId, MSG_NEW_SHARES_MATCHING_NO_REPLY, std::move(payload));
}

// Follows the same three endings as the matching numbers, except that the feature code is included
// in each of them.
void VexBizLogic::onQueryNewSharesWinningLotReply(const TSQueryNewSharesWinningLotReplyField &reply)
{
    const TSCommonResponseParamsField &header = reply.responseParams;
    const int errorCode = effectiveErrorCode(header);
    const int count = reply.count;
    const QString fundAccount = text(header.fundAccount);
    const QString seqId = text(header.clientSeqId);
    if (errorCode != 0) {
        QVariantMap payload = newSharesPayload(header, MSG_NEW_SHARES_WINNING_LOT_REPLY, true);
        insertError(payload, header);
        postMsg(seqId, MSG_NEW_SHARES_WINNING_LOT_REPLY, std::move(payload));
        qCDebug(vexBase).noquote() << "recv NewSharesWinningLot reply. errorMessage: " + effectiveErrorText(header)
                + ". errorCode: " + QString::number(errorCode) + headerIds(header);
        return;
    }

    qCDebug(vexBase).noquote() << "recv NewSharesWinningLot reply. tradeAccount: " + text(header.tradeAccount)
            + ". fundAccount: " + fundAccount + ". clientSeqId: " + seqId + " count: " + QString::number(count);
    // Both conditions are needed before the array is read. If either fails, control falls through
    // to the reply without rows at the end.
    if (count > 0 && reply.innerWinningLotItems) {
        VexBusinessData *store = VexBusinessData::GetInstance();
        for (int i = 0; i < count; ++i) {
            const TSNewWinningLotInfoField &item = reply.innerWinningLotItems[i];
            const double price = item.optBusinessPrice;
            const double balance = item.businessBalance;
            const uint amount = item.biddAmount;
            const uint number = item.biddNum;
            qCDebug(vexBase).noquote() << "recv newShareWinningLot reply. securityCode: " + text(item.securityCode)
                    + ". securityName: " + text(item.securityName) + ". date: " + text(item.date) + ". stockAccount: "
                    + text(item.stock_account) + ". marketCode: " + QString::number(static_cast<int>(item.MarketCode))
                    + ". optBusinessPrice:" + QString::number(price) + ". businessBalance:" + QString::number(balance)
                    + ". bidAmount:" + QString::number(amount) + ". bidNum:" + QString::number(number)
                    + ". deductionDate:" + text(item.deductionDate);
            store->UpdateVexHrNewSharesWinningLotInfo(fundAccount, item);
        }
        QVariantMap payload = newSharesPayload(header, MSG_NEW_SHARES_WINNING_LOT_REPLY, true);
        payload.insert(KEY_RECORD_NUM, count);
        postMsg(seqId, MSG_NEW_SHARES_WINNING_LOT_REPLY, std::move(payload));
        return;
    }
    // Success without winning lots: the result keys take the place of the record count, so a
    // receiver tells this case by the missing count and not by a count of 0.
    QVariantMap payload = newSharesPayload(header, MSG_NEW_SHARES_WINNING_LOT_REPLY, true);
    payload.insert(KEY_RESULT_CODE, errorCode);
    payload.insert(KEY_RESULT_TEXT, text(header.errorMessage));
    postMsg(seqId, MSG_NEW_SHARES_WINNING_LOT_REPLY, std::move(payload));
}
