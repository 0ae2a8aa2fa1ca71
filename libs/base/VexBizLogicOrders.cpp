#include "AnswerFieldsQt.h"
#include "KalDataInit.h"
#include "MessageIdentifiers.h"
#include "RecentTexts.h"
#include "StoredOrder.h"
#include "VexBizLogic.h"
#include "VexBusinessData.h"
#include "VexComUtils.h"
#include "VexReplyChecks.h"

#include <QDate>
#include <QDebug>
#include <QHash>
#include <QMutexLocker>
#include <QTime>
#include <RecordTextQt.h>

#include <cstring>
#include <string_view>

// The order road: order entry and cancel, their replies, and the order and execution pushes. An order or
// cancel is pending from its send until the first of its reply and a push answers it; that one announces it.

namespace {

struct EntrustAnnouncement
{
    QString assetProp;
    QString custId;
    QString fundAccount;
    QString clientSeqId;
    int errorCode = 0;
    QString errorMessage;
    int fromPush = 0;
};

template <std::size_t N> QString recordText(const char (&member)[N])
{
    return RecordText::toQString(member);
}

QVariantMap entrustReplyPayload(
    const TSEntrustEntityField &order, const EntrustAnnouncement &announcement, const QString &identifier)
{
    QVariantMap payload;
    payload.insert(KEY_ASSET_PROP, announcement.assetProp);
    payload.insert(KEY_CUST_ID, announcement.custId);
    payload.insert(KEY_FUND_ACCOUNT, announcement.fundAccount);
    payload.insert(KEY_ORDER_NO, recordText(order.kalOrderNo));
    payload.insert(KEY_CLIENT_SEQ_ID, announcement.clientSeqId);
    payload.insert(KEY_ENTRUST_NO, recordText(order.entrustNo));
    payload.insert(KEY_ORDER_SOURCE, static_cast<int>(order.orderSource));
    payload.insert(KEY_ORDER_STATUS, static_cast<int>(order.ordStatus));
    payload.insert(KEY_ERROR_CODE, announcement.errorCode);
    payload.insert(KEY_ERROR_MESSAGE, announcement.errorMessage);
    payload.insert(KEY_MARKET_CODE, static_cast<int>(order.marketCode));
    payload.insert(KEY_SECURITY_CODE, recordText(order.securityCode));
    payload.insert(KEY_FROM_PUSH, announcement.fromPush);
    payload.insert(KEY_MSG_TYPE, identifier);
    return payload;
}

// The order record an order reply stands for.
TSEntrustEntityField orderFromReply(const TSSingleEntrustReplyField &reply)
{
    const TSCommonResponseParamsField &header = reply.responseParams;
    TSEntrustEntityField order {};
    RecordText::fill(order.custId, header.custId, sizeof header.custId, 15);
    order.marketCode = reply.marketCode;
    RecordText::fill(order.securityCode, reply.securityCode, sizeof reply.securityCode, 15);
    order.side = reply.side;
    order.orderType = reply.orderType;
    order.entrustQuantity = reply.entrustQuantity;
    order.entrustPrice = reply.entrustPrice;
    RecordText::fill(order.timeInForce, reply.timeInForce, sizeof reply.timeInForce, 15);
    RecordText::fill(order.entrustNo, reply.entrustNo, sizeof reply.entrustNo, 127);
    RecordText::fill(order.stockAcc, header.stockAcc, sizeof header.stockAcc, 63);
    order.ordStatus = reply.ordStatus;
    order.businessType = reply.businessType;
    order.leftQty = reply.leftQty;
    order.cumQty = reply.cumQty;
    RecordText::fill(order.SequenceNo, reply.SequenceNo, sizeof reply.SequenceNo, 127);
    order.rejectReasonCode = reply.rejectReasonCode;
    RecordText::fill(order.ordRejReason, reply.ordRejReason, sizeof reply.ordRejReason, 127);
    order.orderSource = reply.orderSource;
    RecordText::fill(order.kalOrderNo, reply.kalOrderNo, sizeof reply.kalOrderNo, 63);
    order.algoTaskNo = reply.algoTaskNo;
    RecordText::fill(order.remark, reply.remark, sizeof reply.remark, 127);
    order.OrderRef = reply.OrderRef;
    order.TradingDay = reply.initDate;
    order.InsertTime = static_cast<int32_t>(static_cast<uint32_t>(reply.transactTime & 0xffffffffu));
    return order;
}

// The order an answer (a reply or a push) names, as it gives it; an empty field says nothing.
struct AnsweredOrder
{
    std::string_view orderNo;
    std::string_view account;
    std::size_t accountRoom = 0; // bytes the answer's account field holds: a longer account arrives cut to them
    std::string_view security;
};

template <std::size_t N> std::string_view viewOf(const char (&member)[N])
{
    return std::string_view(member, strnlen(member, N));
}

// A record's text as a key of the settle's indexes, without a gateway's padding.
template <std::size_t N> QString keyOf(const char (&member)[N])
{
    const std::string_view key = AnswerFields::trimmed(viewOf(member));
    return QString::fromUtf8(key.data(), int(key.size()));
}

// The key of an order's pending cancels: its account and its entrust number, without a gateway's padding.
QString cancelKey(const QString &fundAccount, const QString &entrustNo)
{
    return AnswerFields::trimmedText(fundAccount) + QLatin1Char('.') + AnswerFields::trimmedText(entrustNo);
}

// Whether the answer is the one of this request. The client sequence id is made of the fund account, the
// millisecond and a counter, so another terminal of the same account draws the same ids at the same moment, and
// the gateway pushes every order of the account to every session: the id alone does not tell whose order an answer
// is. The client order number, the account and the security do, compared as they mean (a gateway pads them, or
// writes the security with its market's suffix); where the answer leaves one out (older gateways echo only the
// id), the id decides.
bool answersRequest(const TSSingleEntrustField &request, const AnsweredOrder &answer)
{
    return AnswerFields::sameOrUnsaid(viewOf(request.kalOrderNo), answer.orderNo)
        && AnswerFields::sameOrUnsaid(viewOf(request.requestParams.fundAccount), answer.account, answer.accountRoom)
        && AnswerFields::sameSecurityOrUnsaid(
            viewOf(request.securityCode), answer.security, static_cast<int>(request.marketCode));
}

AnsweredOrder answeredBy(const TSSingleEntrustReplyField &reply)
{
    return { viewOf(reply.kalOrderNo), viewOf(reply.responseParams.fundAccount),
        sizeof reply.responseParams.fundAccount - 1, viewOf(reply.securityCode) };
}

AnsweredOrder answeredBy(const TSEntrustEntityField &order)
{
    return { viewOf(order.kalOrderNo), viewOf(order.custId), sizeof order.custId - 1, viewOf(order.securityCode) };
}

enum class Claim { NotPending, Taken, OtherOrder };

// Under the pending mutex: takes the pending order of the id when the answer is its own. An answer naming another
// order (one entered at another terminal under the same id) leaves the entry for its own answer.
template <typename InFlight>
Claim claimPending(std::set<QString> &pending, InFlight &inFlight, const QString &seqId, const AnsweredOrder &answer)
{
    const auto entry = pending.find(seqId);
    if (entry == pending.end())
        return Claim::NotPending;
    const auto kept = inFlight.find(seqId);
    if (kept != inFlight.end() && !answersRequest(kept->second.request, answer))
        return Claim::OtherOrder;
    pending.erase(entry);
    if (kept != inFlight.end())
        inFlight.erase(kept);
    return Claim::Taken;
}

// A push of another terminal's order is ordinary; a reply, which comes to the session that asked, naming another
// order than its request is not, and is told louder.
void logOtherOrder(bool reply, const QString &seqId, const AnsweredOrder &answer)
{
    const auto textOf = [](std::string_view view) { return QString::fromUtf8(view.data(), int(view.size())); };
    const QString told = QStringLiteral("clientSeqId: %1 kalOrderNo: %2 account: %3 security: %4")
                             .arg(seqId, textOf(answer.orderNo), textOf(answer.account), textOf(answer.security));
    if (reply)
        qCWarning(vexBase).noquote() << "entrust reply names another order than its pending request, kept pending."
                                     << told;
    else
        qCInfo(vexBase).noquote() << "entrust push of another terminal's order under a pending id, kept pending."
                                  << told;
}

int timeOfDay()
{
    const QTime t = QTime::currentTime();
    return ((t.hour() * 100 + t.minute()) * 100 + t.second()) * 1000 + t.msec();
}

} // namespace

TSSingleEntrustReplyField VexBizLogic::refusedEntrust(const TSSingleEntrustField &request, const QString &why, int code)
{
    TSSingleEntrustReplyField reply {};
    reply.responseParams = refusalHeader(request.requestParams, why);
    reply.responseParams.errorCode = code;
    // Filed under its account like a refusal of the gateway, so the order views list it as refused.
    if (reply.responseParams.custId[0] == '\0')
        RecordText::fill(reply.responseParams.custId, request.requestParams.fundAccount,
            sizeof request.requestParams.fundAccount, 15);
    reply.initDate
        = request.initDate != 0 ? request.initDate : QDate::currentDate().toString(QStringLiteral("yyyyMMdd")).toInt();
    reply.marketCode = request.marketCode;
    RecordText::fill(reply.securityCode, request.securityCode, sizeof request.securityCode);
    reply.businessType = request.businessType;
    reply.transactTime = timeOfDay();
    RecordText::fill(reply.timeInForce, request.timeInForce, sizeof request.timeInForce);
    reply.ordStatus = TSOrderStatus_REJECTED;
    reply.entrustPrice = request.entrustPrice;
    reply.entrustQuantity = request.entrustQuantity;
    reply.orderType = request.orderType;
    reply.side = request.side;
    reply.rejectReasonCode = code;
    fillText(reply.ordRejReason, why);
    reply.orderSource = request.orderSource;
    RecordText::fill(reply.kalOrderNo, request.kalOrderNo, sizeof request.kalOrderNo);
    reply.algoTaskNo = request.algoTaskNo;
    RecordText::fill(reply.remark, request.remark, sizeof request.remark);
    return reply;
}

TSSingleCancellationReplyField VexBizLogic::refusedCancel(const TSSingleCancellationField &request, const QString &why)
{
    TSSingleCancellationReplyField reply {};
    reply.responseParams = refusalHeader(request.requestParams, why);
    RecordText::fill(reply.origEntrustNo, request.origEntrustNo, sizeof request.origEntrustNo);
    RecordText::fill(reply.kalOrderNo, request.kalOrderNo, sizeof request.kalOrderNo);
    return reply;
}

// ---- Sending ------------------------------------------------------------------------------------------------

void VexBizLogic::sendEntrustReq(const TSSingleEntrustField &request)
{
    // The caller's record is completed in place: the pages match the answer by the id left in it.
    TSCommonRequestParamsField &common = const_cast<TSCommonRequestParamsField &>(request.requestParams);
    fillAssetProp(common.assetProp, common.fundAccount);
    if (common.clientSeqId[0] == '\0')
        fillText(common.clientSeqId, QString::number(VexComUtils::GetInstance()->GetClientSeqID()), 31);
    const QString seqId = text(common.clientSeqId);
    qCDebug(vexBase).noquote() << "send entrust. fundAccount:" << text(common.fundAccount)
                               << "stockAcc:" << text(common.stockAcc) << "security:" << text(request.securityCode)
                               << "market:" << static_cast<int>(request.marketCode) << "qty:" << request.entrustQuantity
                               << "price:" << request.entrustPrice << "kalOrderNo:" << text(request.kalOrderNo)
                               << "clientSeqId:" << seqId;
    {
        // Pending before the hand-over, so an answer that arrives at once finds it.
        QMutexLocker lock(&pendingMutex);
        pendingEntrusts.insert(seqId);
        inFlightEntrusts[seqId] = InFlightEntrust { linkGeneration.load(), request };
    }
    try {
        // An order that cannot go out (the link down, or dropped by the transport) is refused on the road of any
        // refusal, so the desk sees it refused and nothing stays pending.
        sendOrRefuse(
            "entrust", common, QStringLiteral("委托"), [&] { api().sendEntrustReq(request); },
            [&](const QString &why) { onSingleEntrustReply(refusedEntrust(request, why)); });
    } catch (...) {
        QMutexLocker lock(&pendingMutex);
        pendingEntrusts.erase(seqId);
        inFlightEntrusts.erase(seqId);
        throw;
    }
}

void VexBizLogic::sendSingleCancellationReq(const TSSingleCancellationField &request)
{
    TSCommonRequestParamsField &common = const_cast<TSCommonRequestParamsField &>(request.requestParams);
    fillAssetProp(common.assetProp, common.fundAccount);
    if (common.clientSeqId[0] == '\0')
        fillText(common.clientSeqId, QString::number(VexComUtils::GetInstance()->GetClientSeqID()), 31);
    const QString seqId = text(common.clientSeqId);
    const QString key = cancelKey(text(common.fundAccount), text(request.origEntrustNo));
    qCDebug(vexBase).noquote() << "send cancel. fundAccount:" << text(common.fundAccount)
                               << "stockAcc:" << text(common.stockAcc)
                               << "origEntrustNo:" << text(request.origEntrustNo)
                               << "market:" << static_cast<int>(request.marketCode)
                               << "kalOrderNo:" << text(request.kalOrderNo) << "clientSeqId:" << seqId;
    {
        QMutexLocker lock(&pendingMutex);
        pendingCancels[key][seqId] = text(request.kalOrderNo);
        inFlightCancels[seqId] = InFlightCancel { linkGeneration.load(), request };
    }
    try {
        sendOrRefuse(
            "cancel", common, QStringLiteral("撤单"), [&] { api().sendSingleCancellationReq(request); },
            [&](const QString &why) { onSingleCancellationReply(refusedCancel(request, why)); });
    } catch (...) {
        QMutexLocker lock(&pendingMutex);
        inFlightCancels.erase(seqId);
        const auto it = pendingCancels.find(key);
        if (it != pendingCancels.end()) {
            it->second.erase(seqId);
            if (it->second.empty())
                pendingCancels.erase(it);
        }
        throw;
    }
}

// ---- Replies ------------------------------------------------------------------------------------------------

void VexBizLogic::onSingleEntrustReply(const TSSingleEntrustReplyField &reply)
{
    guarded("onSingleEntrustReply", [&] {
        const TSCommonResponseParamsField &header = reply.responseParams;
        QString assetProp = text(header.assetProp);
        if (assetProp.isEmpty())
            assetProp = QStringLiteral("0");
        const QString seqId = keyOf(header.clientSeqId); // a gateway may pad it
        if (header.errorCode != 0) {
            qCCritical(vexBase).noquote()
                << "entrust reply error. kalOrderNo:" << text(reply.kalOrderNo) << "clientSeqId:" << seqId
                << "errorCode:" << header.errorCode << "errorMessage:" << text(header.errorMessage);
        } else {
            qCDebug(vexBase).noquote() << "entrust reply. fundAccount:" << text(header.fundAccount)
                                       << "kalOrderNo:" << text(reply.kalOrderNo) << "clientSeqId:" << seqId
                                       << "entrustNo:" << text(reply.entrustNo)
                                       << "status:" << static_cast<int>(reply.ordStatus) << "kind:" << assetProp
                                       << "orderSource:" << static_cast<int>(reply.orderSource);
        }

        TSEntrustEntityField order = orderFromReply(reply);
        if (order.entrustNo[0] == '\0')
            fillText(order.entrustNo, QString::number(getUnsuccessEntrustNo()));
        // Filed under the account as it means, as its pushes are: a gateway may pad it.
        AnswerFields::trimMember(order.custId);
        TSEntrustEntityField reconciled = order;
        updateEntrustAmount(reconciled);
        // An order without an account would be filed under an empty key: it is announced but not stored.
        int stored = 0;
        if (reconciled.custId[0] != '\0') {
            if (assetProp == QLatin1String("7"))
                stored = VexBusinessData::GetInstance()->AddKalCreditOrder(reconciled);
            else if (assetProp == QLatin1String("0"))
                stored = VexBusinessData::GetInstance()->AddKalOrder(reconciled);
        }

        if (reply.entrustNo[0] != '\0' && reconciled.custId[0] != '\0')
            KalDataInit::noteOrderReported(text(reconciled.custId), text(reconciled.entrustNo));
        const AnsweredOrder answered = answeredBy(reply);
        Claim claim = Claim::NotPending;
        {
            QMutexLocker lock(&pendingMutex);
            claim = claimPending(pendingEntrusts, inFlightEntrusts, seqId, answered);
        }
        if (claim == Claim::OtherOrder)
            logOtherOrder(true, seqId, answered);
        const bool pending = claim == Claim::Taken;
        const bool kindKnown = assetProp == QLatin1String("0") || assetProp == QLatin1String("7");
        // A stored reply is a change of the order like a push's, and the pushes that follow find it unchanged: the
        // order event is posted here (after the reply's announcement), once, whoever sent the order.
        const auto orderEvent = [&] {
            if (stored >= 1 && kindKnown)
                postOrderEvent(reconciled,
                    assetProp == QLatin1String("7") ? TSFundAccountType_CREDIT : TSFundAccountType_SPOT, true);
        };
        if (!pending || !kindKnown) {
            orderEvent();
            return;
        }

        EntrustAnnouncement announcement;
        announcement.assetProp = assetProp;
        announcement.custId = text(header.custId);
        announcement.fundAccount = text(header.fundAccount);
        announcement.clientSeqId = seqId;
        announcement.errorCode = reply.rejectReasonCode;
        announcement.errorMessage = text(reply.ordRejReason);
        // A rejection the gateway reports only in the header must not read as success.
        if (reply.rejectReasonCode == 0 && header.errorCode != 0) {
            announcement.errorCode = header.errorCode;
            announcement.errorMessage = text(header.errorMessage);
        }
        const QString identifier = assetProp == QLatin1String("7") ? MSG_CREDIT_ENTRUST_REPLY : MSG_OMS_ENTRUST_REPLY;
        postMsg(text(reply.kalOrderNo), identifier, entrustReplyPayload(order, announcement, identifier));
        orderEvent();
    });
}

void VexBizLogic::onSingleCancellationReply(const TSSingleCancellationReplyField &reply)
{
    guarded("onSingleCancellationReply", [&] {
        const TSCommonResponseParamsField &header = reply.responseParams;
        const QString fundAccount = text(header.fundAccount);
        const QString seqId = keyOf(header.clientSeqId); // a gateway may pad it
        const QString origEntrustNo = text(reply.origEntrustNo);
        const QString assetProp = text(header.assetProp);
        if (header.errorCode != 0) {
            qCCritical(vexBase).noquote()
                << "cancel reply error. client seqid" << seqId << "kalOrderNo:" << text(reply.kalOrderNo)
                << "fundAccount:" << fundAccount << "errorMessage:" << text(header.errorMessage);
        } else {
            qCInfo(vexBase).noquote() << "cancel reply. fundAccount:" << fundAccount
                                      << "entrustNo:" << text(reply.entrustNo) << "origEntrustNo:" << origEntrustNo
                                      << "kalOrderNo:" << text(reply.kalOrderNo) << "clientSeqId:" << seqId;
        }
        {
            QMutexLocker lock(&pendingMutex);
            inFlightCancels.erase(seqId);
            const auto it = pendingCancels.find(cancelKey(fundAccount, origEntrustNo));
            if (it != pendingCancels.end()) {
                it->second.erase(seqId);
                if (it->second.empty())
                    pendingCancels.erase(it);
            }
        }

        const bool credit = assetProp == QLatin1String("7");
        if (!credit && assetProp != QLatin1String("0"))
            return;
        TSEntrustEntityField order {};
        storedOrderOfAccount(credit, fundAccount, origEntrustNo, order);

        const QString identifier = credit ? MSG_CREDIT_CANCEL_REPLY : MSG_OMS_CANCEL_REPLY;
        QVariantMap payload;
        payload.insert(KEY_ASSET_PROP, assetProp);
        payload.insert(KEY_CUST_ID, text(header.custId));
        payload.insert(KEY_FUND_ACCOUNT, fundAccount);
        payload.insert(KEY_ORDER_NO, text(reply.kalOrderNo));
        payload.insert(KEY_CLIENT_SEQ_ID, seqId);
        payload.insert(KEY_REPLY_ENTRUST_NO, text(reply.entrustNo));
        payload.insert(KEY_ENTRUST_NO, origEntrustNo);
        payload.insert(KEY_ORDER_STATUS, static_cast<int>(order.ordStatus));
        payload.insert(KEY_ERROR_CODE, header.errorCode);
        payload.insert(KEY_ERROR_MESSAGE, text(header.errorMessage));
        payload.insert(KEY_STOCK_ACCOUNT, text(header.stockAcc));
        payload.insert(KEY_MSG_TYPE, identifier);
        postMsg(text(reply.kalOrderNo), identifier, std::move(payload));
    });
}

// ---- Settling what a drop of the link left unanswered ------------------------------------------------------

void VexBizLogic::settleInFlight(const QString &fundAccount)
{
    guarded("settleInFlight", [&] {
        const quint64 current = linkGeneration.load();
        settleTransfersInFlight(fundAccount, current);
        std::vector<std::pair<QString, TSSingleEntrustField>> orders;
        std::vector<std::pair<QString, TSSingleCancellationField>> cancels;
        {
            QMutexLocker lock(&pendingMutex);
            for (const auto &entry : inFlightEntrusts)
                if (entry.second.link < current && text(entry.second.request.requestParams.fundAccount) == fundAccount)
                    orders.emplace_back(entry.first, entry.second.request);
            for (const auto &entry : inFlightCancels)
                if (entry.second.link < current && text(entry.second.request.requestParams.fundAccount) == fundAccount)
                    cancels.emplace_back(entry.first, entry.second.request);
        }
        if (orders.empty() && cancels.empty())
            return;

        VexBusinessData *store = VexBusinessData::GetInstance();
        // The session files the day's records without a gateway's padding, but the store takes any spelling its
        // callers give: each spelling is read, and an order filed under two of them is one, in its later state.
        QList<TSEntrustEntityField> held;
        for (const bool creditSide : { false, true }) {
            QHash<QString, int> heldAt; // by entrust number
            for (const QString &account : AnswerFields::accountsMeaning(
                     fundAccount, store->GetKalOrderAccounts(creditSide), sizeof TSEntrustEntityField::custId - 1)) {
                QList<TSEntrustEntityField> orders;
                if (creditSide)
                    store->GetKalCreditOrdersByAccount(QString(), account, orders);
                else
                    store->GetKalOrdersByAccount(QString(), account, orders);
                for (const TSEntrustEntityField &order : qAsConst(orders)) {
                    const QString number = keyOf(order.entrustNo);
                    const auto same = number.isEmpty() ? heldAt.end() : heldAt.find(number);
                    if (same == heldAt.end()) {
                        if (!number.isEmpty())
                            heldAt.insert(number, held.size());
                        held.append(order);
                    } else if (VexBusinessData::isNewerOrderState(order, held.at(same.value()))) {
                        held[same.value()] = order;
                    }
                }
            }
        }
        QMultiHash<QString, int> bySeqId, byOrderNo;
        QHash<QString, int> byEntrustNo;
        for (int i = 0; i < held.size(); ++i) {
            const TSEntrustEntityField &order = held.at(i);
            const QString seqId = keyOf(order.clientSeqId);
            if (!seqId.isEmpty())
                bySeqId.insert(seqId, i);
            const QString orderNo = keyOf(order.kalOrderNo);
            if (!orderNo.isEmpty())
                byOrderNo.insert(orderNo, i);
            byEntrustNo.insert(keyOf(order.entrustNo), i);
        }
        qCInfo(vexBase).noquote() << "settling after the link was lost. fundAccount:" << fundAccount
                                  << "orders:" << orders.size() << "cancels:" << cancels.size()
                                  << "held:" << held.size();

        const bool credit7 = static_cast<int>(store->GetFundAccountType(fundAccount)) == 7;
        for (const auto &entry : orders) {
            const QString &seqId = entry.first;
            const TSSingleEntrustField &request = entry.second;
            const QString orderNo = keyOf(request.kalOrderNo);
            // Another terminal of the account may hold an order under the same id or number: only one naming
            // this request's order is its.
            // Found under the number alone, an order that carries an id of another request is that request's.
            const auto heldAs = [&](const QMultiHash<QString, int> &index, const QString &key, bool underNumber) {
                for (auto it = index.constFind(key); it != index.cend() && it.key() == key; ++it) {
                    const TSEntrustEntityField &order = held.at(it.value());
                    if (underNumber) {
                        const QString itsId = keyOf(order.clientSeqId);
                        if (!itsId.isEmpty() && itsId != seqId)
                            continue;
                    }
                    if (answersRequest(request, answeredBy(order)))
                        return it.value();
                }
                return -1;
            };
            int at = heldAs(bySeqId, seqId, false);
            if (at < 0 && !orderNo.isEmpty())
                at = heldAs(byOrderNo, orderNo, true);
            if (at < 0) {
                // Without an id of its own in the gateway's records the order cannot be told apart: left pending.
                if (orderNo.isEmpty() && bySeqId.isEmpty()) {
                    qCWarning(vexBase).noquote()
                        << "order sent before the drop cannot be matched. clientSeqId:" << seqId;
                    continue;
                }
                // What the gateway holds under the id or the number names another order, or this one in a way
                // not recognised: the request may have arrived, so it is never told as not sent.
                if (bySeqId.contains(seqId) || (!orderNo.isEmpty() && byOrderNo.contains(orderNo))) {
                    qCWarning(vexBase).noquote()
                        << "order sent before the drop: the gateway holds another order under its id or number."
                        << "clientSeqId:" << seqId << "kalOrderNo:" << orderNo;
                    onSingleEntrustReply(refusedEntrust(
                        request, vexbase::linkLostUnknownText(QStringLiteral("委托")), vexbase::kLinkLostUnknownCode));
                    continue;
                }
                onSingleEntrustReply(refusedEntrust(request, vexbase::linkLostOrderText()));
                continue;
            }
            {
                QMutexLocker lock(&pendingMutex);
                inFlightEntrusts.erase(seqId);
                if (pendingEntrusts.erase(seqId) == 0)
                    continue;
            }
            const TSEntrustEntityField &order = held.at(at);
            QString kind = text(request.requestParams.assetProp);
            if (kind != QLatin1String("7") && kind != QLatin1String("0"))
                kind = credit7 ? QStringLiteral("7") : QStringLiteral("0");
            EntrustAnnouncement announcement;
            announcement.assetProp = kind;
            announcement.custId = fundAccount;
            announcement.fundAccount = fundAccount;
            announcement.clientSeqId = seqId;
            announcement.errorCode = order.rejectReasonCode;
            announcement.errorMessage = text(order.ordRejReason);
            announcement.fromPush = 1;
            const QString identifier = kind == QLatin1String("7") ? MSG_CREDIT_ENTRUST_REPLY : MSG_OMS_ENTRUST_REPLY;
            postMsg(text(order.kalOrderNo), identifier, entrustReplyPayload(order, announcement, identifier));
        }

        for (const auto &entry : cancels) {
            const QString &seqId = entry.first;
            const TSSingleCancellationField &request = entry.second;
            const int at = byEntrustNo.value(keyOf(request.origEntrustNo), -1);
            const int status = at < 0 ? 0 : static_cast<int>(held.at(at).ordStatus);
            if (status != 17 && status != 18) {
                onSingleCancellationReply(refusedCancel(request, vexbase::linkLostCancelText()));
                continue;
            }
            {
                QMutexLocker lock(&pendingMutex);
                inFlightCancels.erase(seqId);
                const auto it = pendingCancels.find(cancelKey(fundAccount, text(request.origEntrustNo)));
                if (it == pendingCancels.end() || it->second.erase(seqId) == 0)
                    continue;
                if (it->second.empty())
                    pendingCancels.erase(it);
            }
            QString kind = text(request.requestParams.assetProp);
            if (kind != QLatin1String("7") && kind != QLatin1String("0"))
                kind = credit7 ? QStringLiteral("7") : QStringLiteral("0");
            const QString identifier = kind == QLatin1String("7") ? MSG_CREDIT_CANCEL_REPLY : MSG_OMS_CANCEL_REPLY;
            const TSEntrustEntityField &order = held.at(at);
            QVariantMap payload;
            payload.insert(KEY_ASSET_PROP, kind);
            payload.insert(KEY_CUST_ID, fundAccount);
            payload.insert(KEY_FUND_ACCOUNT, fundAccount);
            payload.insert(KEY_STOCK_ACCOUNT, text(order.stockAcc));
            payload.insert(KEY_ORDER_NO, text(request.kalOrderNo));
            payload.insert(KEY_CLIENT_SEQ_ID, seqId);
            payload.insert(KEY_ENTRUST_NO, text(order.entrustNo));
            payload.insert(KEY_ORDER_STATUS, status);
            payload.insert(KEY_ERROR_CODE, 0);
            payload.insert(KEY_MSG_TYPE, identifier);
            postMsg(text(order.kalOrderNo), identifier, std::move(payload));
        }
    });
}

// ---- Orders the gateway no longer reports ----------------------------------------------------------------

int VexBizLogic::dropUnreportedOrders(const QString &fundAccount, const QSet<QString> &reported)
{
    int removed = 0;
    guarded("dropUnreportedOrders", [&] {
        VexBusinessData *store = VexBusinessData::GetInstance();
        const bool credit = static_cast<int>(store->GetFundAccountType(fundAccount)) == 7;
        QList<TSEntrustEntityField> held;
        if (credit)
            store->GetKalCreditOrdersByAccount(QString(), fundAccount, held);
        else
            store->GetKalOrdersByAccount(QString(), fundAccount, held);
        QSet<QString> waitingIds, waitingOrderNos;
        {
            QMutexLocker lock(&pendingMutex);
            for (const QString &seqId : pendingEntrusts)
                waitingIds.insert(seqId);
            for (const auto &entry : inFlightEntrusts)
                if (entry.second.request.kalOrderNo[0] != '\0')
                    waitingOrderNos.insert(keyOf(entry.second.request.kalOrderNo));
        }
        for (const TSEntrustEntityField &order : qAsConst(held)) {
            const QString entrustNo = text(order.entrustNo);
            if (entrustNo.isEmpty() || reported.contains(entrustNo) || entrustNo.startsWith(QLatin1Char('-')))
                continue;
            // A finished order holds nothing in the market: it stays as the day's record (a refusal with its
            // reason, a fill), whatever the gateway's read lists. Only what would show as still working goes.
            const int status = static_cast<int>(order.ordStatus);
            if (status == 8 || status == 9 || status == 14 || status == 17 || status == 18)
                continue;
            if (!credit && static_cast<int>(order.orderSource) == 11)
                continue;
            if ((order.clientSeqId[0] != '\0' && waitingIds.contains(keyOf(order.clientSeqId)))
                || (order.kalOrderNo[0] != '\0' && waitingOrderNos.contains(keyOf(order.kalOrderNo))))
                continue;
            const int taken = credit ? store->RemoveKalCreditOrder(fundAccount, entrustNo)
                                     : store->RemoveKalOrder(fundAccount, entrustNo);
            if (taken < 1)
                continue;
            ++removed;
            const QString identifier = credit ? EVT_CREDIT_ENTRUST_UPDATED : EVT_OMS_ENTRUST_UPDATED;
            QVariantMap payload;
            payload.insert(KEY_MSG_TYPE, identifier);
            payload.insert(KEY_FUND_ACCOUNT, fundAccount);
            payload.insert(KEY_ORDER_NO, text(order.kalOrderNo));
            payload.insert(KEY_ENTRUST_NO, entrustNo);
            payload.insert(KEY_MARKET_CODE, static_cast<int>(order.marketCode));
            payload.insert(KEY_SECURITY_CODE, text(order.securityCode));
            payload.insert(KEY_STOCK_ACCOUNT, text(order.stockAcc));
            payload.insert(KEY_ASSET_PROP, credit ? QStringLiteral("7") : QStringLiteral("0"));
            payload.insert(KEY_ALGO_TASK_NO, static_cast<qulonglong>(order.algoTaskNo));
            payload.insert(KEY_REMOVED, true);
            postEvent(text(order.stockAcc) + QLatin1Char('.') + fundAccount, identifier, std::move(payload));
        }
        if (removed > 0)
            qCWarning(vexBase).noquote() << "orders the gateway no longer reports taken out. fundAccount:"
                                         << fundAccount << "removed:" << removed << "reported:" << reported.size();
    });
    return removed;
}

// ---- Pushes -------------------------------------------------------------------------------------------------

void VexBizLogic::onEntrustPush(const TSEntrustEntityField &pushed)
{
    guarded("onEntrustPush", [&] {
        qCDebug(vexBase).noquote() << "entrust push. fundAccount:" << text(pushed.custId)
                                   << "kalOrderNo:" << text(pushed.kalOrderNo)
                                   << "clientSeqId:" << text(pushed.clientSeqId)
                                   << "status:" << static_cast<int>(pushed.ordStatus)
                                   << "orderSource:" << static_cast<int>(pushed.orderSource)
                                   << "entrustNo:" << text(pushed.entrustNo);
        TSEntrustEntityField order = pushed;
        if (order.entrustNo[0] == '\0')
            fillText(order.entrustNo, QString::number(getUnsuccessEntrustNo()));
        // A padded account is the same account: the order is filed and announced under the account as it means,
        // where the views, its executions and its pending order and cancels find it.
        AnswerFields::trimMember(order.custId);
        // Converted once for the store, the reconciliation, the bookkeeping and the event.
        const QString account = RecentTexts::of(order.custId);
        const QString entrustNo = text(order.entrustNo);
        const TSFundAccountType type = VexBusinessData::GetInstance()->GetFundAccountType(account);
        const bool credit = static_cast<int>(type) == 7;

        int stored = 0;
        // An order without an account would be filed as a blank record under an empty key.
        if (!account.isEmpty()) {
            TSEntrustEntityField reconciled = order;
            updateEntrustAmount(reconciled, account, entrustNo);
            stored = credit ? VexBusinessData::GetInstance()->AddKalCreditOrder(reconciled, account, entrustNo)
                            : VexBusinessData::GetInstance()->AddKalOrder(reconciled, account, entrustNo);
            if (pushed.entrustNo[0] != '\0')
                KalDataInit::noteOrderReported(account, entrustNo);
        }

        const QString seqId = keyOf(order.clientSeqId); // a gateway may pad it
        const int status = static_cast<int>(order.ordStatus);
        const AnsweredOrder answered = answeredBy(order);
        Claim claim = Claim::NotPending;
        std::map<QString, QString> cancels;
        {
            QMutexLocker lock(&pendingMutex);
            if (!seqId.isEmpty())
                claim = claimPending(pendingEntrusts, inFlightEntrusts, seqId, answered);
            if (status == 17 || status == 18) {
                const auto it = pendingCancels.find(cancelKey(account, entrustNo));
                if (it != pendingCancels.end()) {
                    cancels = std::move(it->second);
                    pendingCancels.erase(it);
                    for (const auto &cancel : cancels)
                        inFlightCancels.erase(cancel.first);
                }
            }
        }
        if (claim == Claim::OtherOrder)
            logOtherOrder(false, seqId, answered);
        const bool pending = claim == Claim::Taken;

        const QString kind = assetPropText(type);
        if (!kind.isEmpty()) {
            if (pending) {
                EntrustAnnouncement announcement;
                announcement.assetProp = kind;
                announcement.custId = account;
                announcement.fundAccount = account;
                announcement.clientSeqId = seqId;
                announcement.errorCode = order.rejectReasonCode;
                announcement.errorMessage = text(order.ordRejReason);
                announcement.fromPush = 1;
                const QString identifier = credit ? MSG_CREDIT_ENTRUST_REPLY : MSG_OMS_ENTRUST_REPLY;
                postMsg(text(order.kalOrderNo), identifier, entrustReplyPayload(order, announcement, identifier));
            }
            const QString identifier = credit ? MSG_CREDIT_CANCEL_REPLY : MSG_OMS_CANCEL_REPLY;
            for (const auto &cancel : cancels) {
                QVariantMap payload;
                payload.insert(KEY_ASSET_PROP, kind);
                payload.insert(KEY_CUST_ID, account);
                payload.insert(KEY_FUND_ACCOUNT, account);
                payload.insert(KEY_STOCK_ACCOUNT, text(order.stockAcc));
                payload.insert(KEY_ORDER_NO, cancel.second);
                payload.insert(KEY_CLIENT_SEQ_ID, cancel.first);
                payload.insert(KEY_ENTRUST_NO, entrustNo);
                payload.insert(KEY_ORDER_STATUS, status);
                payload.insert(KEY_MSG_TYPE, identifier);
                postMsg(text(order.kalOrderNo), identifier, std::move(payload));
            }
        }
        if (stored >= 1)
            postOrderEvent(order, type, true, account, entrustNo);
    });
}

void VexBizLogic::onExecutionPush(const TSExecutionEntityField &pushed)
{
    guarded("onExecutionPush", [&] {
        // A padded account is the same account: the execution is filed and announced under the account as it means,
        // as its order is, so that it fills that order and the views find it.
        TSExecutionEntityField unpadded;
        const TSExecutionEntityField &deal = AnswerFields::withAccountTrimmed(pushed, unpadded);
        const QString account = text(deal.custId);
        VexBusinessData *store = VexBusinessData::GetInstance();
        const QString tradeAccount = store->GetTradeAccountByFundAccount(account);
        qCInfo(vexBase).noquote() << "execution push. fundAccount:" << account << "entrustNo:" << text(deal.entrustNo)
                                  << "dealNo:" << text(deal.dealNo) << "security:" << text(deal.securityCode)
                                  << "market:" << static_cast<int>(deal.marketCode) << "price:" << deal.dealPrice
                                  << "qty:" << deal.dealQuantity << "amount:" << deal.dealAmount
                                  << "kalOrderNo:" << text(deal.kalOrderNo);
        // Without an account or an execution number the record has no key to be filed under.
        if (account.isEmpty() || deal.dealNo[0] == '\0')
            return;
        const TSFundAccountType type = store->GetFundAccountType(account);
        int stored = 0;
        if (static_cast<int>(type) == 7)
            stored = store->AddKalCreditDeal(deal);
        else if (static_cast<int>(type) == 0)
            stored = store->AddKalDeal(deal);
        else
            return;
        if (stored < 1)
            return;
        updateEntrustAmountByDeal(deal, type);

        const bool credit = static_cast<int>(type) == 7;
        const QString identifier = credit ? EVT_CREDIT_DEAL_UPDATED : EVT_OMS_DEAL_UPDATED;
        QVariantMap payload;
        payload.insert(KEY_FUND_ACCOUNT, account);
        payload.insert(KEY_ENTRUST_NO, text(deal.entrustNo));
        payload.insert(KEY_DEAL_NO, text(deal.dealNo));
        payload.insert(KEY_ORDER_NO, text(deal.kalOrderNo));
        payload.insert(KEY_MSG_TYPE, identifier);
        payload.insert(KEY_ASSET_PROP, credit ? QStringLiteral("7") : QStringLiteral("0"));
        postEvent(tradeAccount + QLatin1Char('.') + account, identifier, std::move(payload));
    });
}
