// Credit (margin) account replies and pushes: credit balance, cash and stock positions, subjects, customer
// limits, contracts, lending minimum limits and account relations.
//
// A reply with an error code, or without a body, never replaces or clears what the store holds for the account:
// a failed query must not make a margin customer's balance, limits or lists look empty.

#include "KalDataInit.h"
#include "VexBizLogic.h"
#include "VexReplyChecks.h"

#include "MessageIdentifiers.h"
#include "VexBusinessData.h"

#include <QStringList>

#include <cmath>

using vexbase::effectiveErrorCode;
using vexbase::effectiveErrorText;
using vexbase::hasNoBody;
using vexbase::headerText;

namespace {

// A stored position counts as changed when one of these quantities moved by more than one unit.
bool cashPositionChanged(const TSShareEntityField &stored, const TSShareEntityField &incoming)
{
    // The test is strict and runs against the stored record, which stays as it is when a change is
    // skipped, so small drifts add up: with 100 stored, an incoming 100.6 is skipped, and a later
    // 101.5 is still compared with 100 and counts as moved.
    const auto moved = [](double a, double b) { return std::fabs(a - b) > 1.0; };
    return moved(stored.availableQuantity, incoming.availableQuantity)
        || moved(stored.marketValue, incoming.marketValue) || moved(stored.floatPl, incoming.floatPl)
        || moved(stored.totalQuantity, incoming.totalQuantity) || moved(stored.lastFloatPl, incoming.lastFloatPl)
        || moved(stored.initialQuantity, incoming.initialQuantity);
}

} // namespace

// A push has no response header, so the account comes from the record itself and there is no error
// code to test. The store is updated first and the event posted after it, so a listener that reads
// the store finds the new balance.
void VexBizLogic::onCreditBalanceInfoPush(const TSCreditBalanceInfoField &info)
{
    const QString fundAccount = text(info.fundAccount);
    qCInfo(vexBase).noquote() << "recv credit fund push, fundaccount: " + fundAccount;
    if (fundAccount.isEmpty())
        return; // nothing to file it under
    // A result below 1 ends the push here: the event goes out only after the store has reported at
    // least 1.
    if (VexBusinessData::GetInstance()->AddKalCreditFund(info) < 1)
        return;
    QVariantMap payload;
    payload.insert(KEY_FUND_ACCOUNT, fundAccount);
    payload.insert(KEY_MSG_TYPE, EVT_CREDIT_BALANCE_UPDATED);
    postEvent(fundAccount, EVT_CREDIT_BALANCE_UPDATED, std::move(payload));
}

// Ends in the same store call and event as the push, but a reply has to pass the checks on its
// header and body first. A refused reply posts nothing, so listeners keep showing the balance they
// have.
void VexBizLogic::onQueryCreditBalanceReply(const TSQueryCreditBalanceReplyField &reply)
{
    const TSCommonResponseParamsField &header = reply.responseParams;
    const QString fundAccount = text(header.fundAccount);
    qCInfo(vexBase).noquote() << "recv query credit fund reply, fundaccount: " + fundAccount
            + "tradeaccount: " + text(header.tradeAccount);
    // The body of a failed or empty reply is all zero; storing it would wipe the account's balance.
    const int errorCode = header.errorCode;
    // The third test looks at the account inside the body, not the one in the header: a header
    // without an error can still come with a body that names no account, and such a record is not
    // stored.
    if (errorCode != 0 || hasNoBody(header) || reply.creditBalanceInfo.fundAccount[0] == '\0') {
        qCWarning(vexBase).noquote() << "credit fund reply not stored. errorCode: " + QString::number(errorCode)
                + " errorMessage: " + text(header.errorMessage) + " fundaccount: " + fundAccount;
        return;
    }
    if (VexBusinessData::GetInstance()->AddKalCreditFund(reply.creditBalanceInfo) < 1)
        return;
    QVariantMap payload;
    payload.insert(KEY_FUND_ACCOUNT, fundAccount);
    payload.insert(KEY_MSG_TYPE, EVT_CREDIT_BALANCE_UPDATED);
    postEvent(fundAccount, EVT_CREDIT_BALANCE_UPDATED, std::move(payload));
}

// Merges the reported positions into the store one by one, then, for the login's query only,
// removes the held ones that were not reported. Any other query may cover just part of the
// account, so a position absent from its reply stays.
void VexBizLogic::onQueryCreditCashStockReply(const TSQueryStockReplyField &reply)
{
    const TSCommonResponseParamsField &header = reply.responseParams;
    const QString fundAccount = text(header.fundAccount);
    const QString lead = QStringLiteral("recv query credit cash stock reply")
        + " tradeaccount: " + text(header.tradeAccount) + " fundaccount: " + fundAccount;
    const int errorCode = effectiveErrorCode(header);
    // An error reply ends here, before the login query is looked up and before any message is
    // posted. The sweep further down therefore never takes a failed query's missing positions for
    // sold ones, and the error code in the payload is 0 whenever the message goes out.
    if (errorCode != 0) {
        qCCritical(vexBase).noquote() << lead + " errorMessage: " + effectiveErrorText(header);
        return;
    }
    const int count = reply.count;
    qCDebug(vexBase).noquote() << lead + " recordNum: " + QString::number(count);

    VexBusinessData *store = VexBusinessData::GetInstance();
    QStringList keys;
    // A null array or a count of zero skips the loop and leaves keys empty. For the login's query
    // that means the account holds nothing, and the sweep below removes every position still held
    // for it.
    for (int i = 0; reply.innerQueryStockResponse && i < count; ++i) {
        // Works on a copy, because the reply is const and the total is changed before the record
        // is stored.
        TSShareEntityField position = reply.innerQueryStockResponse[i];
        const QString symbol
            = text(position.securityCode) + QLatin1Char('.') + QString::number(static_cast<int>(position.marketCode));
        // Must come before the unchanged test: keys lists every reported position, stored again or
        // not. Appended after the continue, an unchanged position would be missing from keys and
        // the login sweep would remove it from the store.
        keys.append(symbol);
        TSShareEntityField stored {};
        // A position is skipped only when the lookup returns 1 and no quantity moved enough. With
        // any other lookup result the comparison is not reached and the position is added.
        if (store->GetKalCreditCashPositionBySymbol(fundAccount, symbol, stored) == 1
            && !cashPositionChanged(stored, position))
            continue;
        // The stored record carries the available quantity as its total: a reported 500 available
        // of 800 in total is stored as 500 and 500. The comparison above has already used the
        // total as reported, so this step has to stay behind it.
        position.totalQuantity = position.availableQuantity;
        store->AddKalCreditCashPosition(fundAccount, position);
    }

    const QString seqId = text(header.clientSeqId);
    // The answer to the login's query lists every cash position of the account: one it no longer names is gone,
    // and the collateral pages, which hear this reply, drop it too.
    if (KalDataInit::GetInstance()->takeLoginCashPositionQuery(fundAccount, seqId)) {
        // The held positions are collected into a local list first, so removing entries from the
        // store does not disturb the loop over them.
        QList<TSShareEntityField> held;
        store->GetKalCreditCashPositionByAccount(fundAccount, held);
        int removed = 0;
        for (const TSShareEntityField &position : qAsConst(held)) {
            // The key has to be built exactly as in the loop above, code, dot and numeric market,
            // such as 123456.1. If the two forms differed, no held position would be found in keys
            // and all of them would be removed.
            const QString symbol = text(position.securityCode) + QLatin1Char('.')
                + QString::number(static_cast<int>(position.marketCode));
            if (!keys.contains(symbol))
                removed += store->RemoveKalCreditCashPosition(fundAccount, symbol);
        }
        if (removed > 0)
            qCWarning(vexBase).noquote() << "credit cash positions the gateway no longer reports taken out."
                                         << "fundAccount:" << fundAccount << "removed:" << removed;
    }
    // Posted after the sweep, so a receiver that reads the store no longer finds the removed
    // positions. The key list names what the gateway reported, not what changed or was removed.
    QVariantMap payload;
    payload.insert(KEY_FUND_ACCOUNT, fundAccount);
    payload.insert(KEY_STOCK_ACCOUNT, text(header.stockAcc));
    payload.insert(KEY_CLIENT_SEQ_ID, seqId);
    payload.insert(KEY_ERROR_CODE, errorCode);
    payload.insert(KEY_ERROR_MESSAGE, text(header.errorMessage));
    payload.insert(KEY_POSITION_KEY_LIST, keys);
    payload.insert(KEY_MSG_TYPE, MSG_CREDIT_CASH_STOCK_REPLY);
    postMsg(seqId, MSG_CREDIT_CASH_STOCK_REPLY, std::move(payload));
}

void VexBizLogic::onQueryCreditSubjectsReply(const TSQueryCreditSubjectsReplyField &reply)
{
    const TSCommonResponseParamsField &header = reply.responseParams;
    const int count = reply.count;
    qCDebug(vexBase).noquote() << "recv query credit subjects reply. " + headerText(header)
            + " recordNum: " + QString::number(count);
    // The subject list is shared by every account and replaced whole: only an answered query may replace it.
    if (effectiveErrorCode(header) == 0) {
        // The list is completed before it is handed over in one call; since each call replaces the
        // shared list, handing over subjects one at a time would leave only the last. An answered
        // query without records hands over an empty list.
        QList<TSSubjectInfoField> subjects;
        for (int i = 0; reply.subjectInfoList && i < count; ++i)
            subjects.append(reply.subjectInfoList[i]);
        VexBusinessData::GetInstance()->AddSubjectInfo(subjects);
    }
    // The event is posted after a failed query too; the store then still holds the earlier
    // subjects.
    const QString fundAccount = text(header.fundAccount);
    QVariantMap payload;
    payload.insert(KEY_FUND_ACCOUNT, fundAccount);
    payload.insert(KEY_MSG_TYPE, EVT_CREDIT_SUBJECTS_UPDATED);
    postEvent(fundAccount, EVT_CREDIT_SUBJECTS_UPDATED, std::move(payload));
}

// Only updates the store: no event or message follows, so a reader sees new limits the next time
// it asks the store.
void VexBizLogic::onQueryCustCreditInfoReply(const TSQueryCustCreditInfoReplyField &reply)
{
    const TSCommonResponseParamsField &header = reply.responseParams;
    const double guaranteeRate = reply.GuaranteeRate;
    const double totalLimit = reply.TotalLimit;
    const double stockLimit = reply.StockLimit;
    const double fundLimit = reply.FundLimit;
    const double privateCreditFund = reply.PrivateCreditFund;
    const double financingRatio = reply.financingGuaranteeRatio;
    const double securityRatio = reply.securityGuaranteeRatio;
    qCDebug(vexBase).noquote() << "recv query cust credit info res. " + headerText(header)
            + " contractStatus: " + QString::number(guaranteeRate) + " totalLimit: " + QString::number(totalLimit)
            + " stockLimit: " + QString::number(stockLimit) + " fundLimit: " + QString::number(fundLimit)
            + " privateCreditFund: " + QString::number(privateCreditFund) + " financingGuaranteeRatio: "
            + QString::number(financingRatio) + " securityGuaranteeRatio: " + QString::number(securityRatio);
    if (effectiveErrorCode(header) != 0)
        return;

    // Zero-initialised, so a field not set below is zero rather than undefined. The accounts come
    // from the header and the figures from the body.
    VexKalCustCreditInfo info {};
    fillText(info.fundAccount, text(header.fundAccount));
    fillText(info.tradeAccount, text(header.tradeAccount));
    info.GuaranteeRate = guaranteeRate;
    info.TotalLimit = totalLimit;
    info.StockLimit = stockLimit;
    info.FundLimit = fundLimit;
    info.PrivateCreditFund = privateCreditFund;
    info.financingGuaranteeRatio = financingRatio;
    info.securityGuaranteeRatio = securityRatio;
    VexBusinessData::GetInstance()->AddCustCreditInfo(info);
}

// Files each contract by its kind, margin contracts in one store list and lending contracts in
// another, and then posts a single event for the whole reply.
void VexBizLogic::onQueryCreditContractInfoReply(const TSQueryCreditContractInfoReplyField &reply)
{
    const TSCommonResponseParamsField &header = reply.responseParams;
    const qint64 count = reply.count;
    qCDebug(vexBase).noquote() << "recv query credit contract info res. " + headerText(header)
            + " recordNum: " + QString::number(count);

    const QString tradeAccount = text(header.tradeAccount);
    const QString fundAccount = text(header.fundAccount);
    VexBusinessData *store = VexBusinessData::GetInstance();
    // Names the kind for the event when the reply has no records. Otherwise the last record
    // decides: margin, margin, lending gives lending.
    int lastKind = TSCreditIdentification_CREDIT_MARGIN;
    for (qint64 i = 0; reply.contractInfos && i < count; ++i) {
        const TSContractInfoField &contract = reply.contractInfos[i];
        // Set before the kind is tested, so a record of neither kind is not stored but still sets
        // the kind the event reports.
        lastKind = static_cast<int>(contract.creditIdentification);
        if (lastKind == TSCreditIdentification_CREDIT_MARGIN)
            store->AddKalFContractInfo(tradeAccount, fundAccount, contract);
        else if (lastKind == TSCreditIdentification_CREDIT_LENDING)
            store->AddKalSContractInfo(tradeAccount, fundAccount, contract);
    }

    QVariantMap payload;
    payload.insert(KEY_FUND_ACCOUNT, fundAccount);
    payload.insert(KEY_STOCK_ACCOUNT, text(header.stockAcc));
    payload.insert(KEY_CLIENT_SEQ_ID, text(header.clientSeqId));
    // The event goes out for a failed query as well, so listeners must read this code to tell a
    // failure from an answer.
    payload.insert(KEY_ERROR_CODE, effectiveErrorCode(header));
    payload.insert(KEY_ERROR_MESSAGE, effectiveErrorText(header));
    payload.insert(KEY_CREDIT_IDENTIFICATION, lastKind);
    payload.insert(KEY_MSG_TYPE, EVT_CREDIT_CONTRACT_UPDATED);
    postEvent(fundAccount, EVT_CREDIT_CONTRACT_UPDATED, std::move(payload));
}

void VexBizLogic::onQueryMarginSecuritiesLendingMinLimitInfoReply(
    const TSQueryMarginSecuritiesLendingMinLimitReplyField &reply)
{
    const TSCommonResponseParamsField &header = reply.responseParams;
    const int headerCode = header.errorCode;
    const qint64 count = reply.count;
    const QString tradeAccount = text(header.tradeAccount);
    const QString fundAccount = text(header.fundAccount);
    qCDebug(vexBase).noquote() << "recv kal query MarginSecuritiesLendingMinLimitInfo res. "
            + QStringLiteral("errorCode: ") + QString::number(headerCode) + " errorMessage: "
            + text(header.errorMessage) + " custId: " + text(header.custId) + " tradeAccount: " + tradeAccount
            + " fundAccount: " + fundAccount + " recordNum: " + QString::number(count);

    // An answered query replaces the account's whole set of limits; a failed one leaves it as it was.
    const int errorCode = effectiveErrorCode(header);
    if (errorCode == 0) {
        VexBusinessData *store = VexBusinessData::GetInstance();
        // Removal has to come before the adding: it clears limits the new answer no longer names,
        // and run afterwards it would wipe the new ones. An answer without records leaves this
        // pair of trade and fund account with no limits.
        store->RemoveKalCreditMarginLimitAmountByAccount(tradeAccount, fundAccount);
        for (qint64 i = 0; reply.marginSecuritiesLendingMinLimitInfos && i < count; ++i)
            store->AddKalCreditMarginLimitAmount(
                tradeAccount, fundAccount, reply.marginSecuritiesLendingMinLimitInfos[i]);
    }

    // Posted whether or not the limits were replaced; the error code tells the two cases apart.
    QVariantMap payload;
    payload.insert(KEY_STOCK_ACCOUNT, text(header.stockAcc));
    payload.insert(KEY_FUND_ACCOUNT, fundAccount);
    payload.insert(KEY_CLIENT_SEQ_ID, text(header.clientSeqId));
    payload.insert(KEY_ERROR_CODE, errorCode);
    payload.insert(KEY_ERROR_MESSAGE, effectiveErrorText(header));
    payload.insert(KEY_MSG_TYPE, EVT_MARGIN_LENDING_LIMIT_UPDATED);
    postEvent(fundAccount, EVT_MARGIN_LENDING_LIMIT_UPDATED, std::move(payload));
}

void VexBizLogic::onQueryFundAccRelationReply(const TSQueryFundAccRelationReplyField &reply)
{
    const TSCommonResponseParamsField &header = reply.responseParams;
    const int headerCode = header.errorCode;
    const qint64 count = reply.count;
    qCDebug(vexBase).noquote() << "recv margin query relations reply: " + QStringLiteral("errorCode:")
            + QString::number(headerCode) + " errorMessage:" + text(header.errorMessage)
            + " clientSeqId:" + text(header.clientSeqId) + " tradeAccount:" + text(header.tradeAccount)
            + " recordNum:" + QString::number(count);

    // Collected before the error test because the message below carries the list in either case;
    // only the store update depends on the outcome.
    QList<TSFundAccRelationField> relations;
    for (qint64 i = 0; reply.fundRelations && i < count; ++i)
        relations.append(reply.fundRelations[i]);
    const int errorCode = effectiveErrorCode(header);
    // Unlike the subject list, an answer without relations does not reach the store, so what it
    // holds stays.
    if (errorCode == 0 && !relations.isEmpty())
        VexBusinessData::GetInstance()->AddFundAccRelation(relations);

    QVariantMap payload;
    payload.insert(KEY_ERROR_CODE, errorCode);
    payload.insert(KEY_ERROR_MESSAGE, effectiveErrorText(header));
    payload.insert(KEY_CLIENT_SEQ_ID, text(header.clientSeqId));
    payload.insert(KEY_CLIENT_FEATURE_CODE, text(header.clientFeatureCode));
    payload.insert(KEY_RELATION_CUST_ID, text(header.custId));
    // Travels as a QList of TSFundAccRelationField, and a receiver has to take it out of the
    // variant as that same type. The relations are thus at hand without a look into the store.
    payload.insert(KEY_RELATION_LIST, QVariant::fromValue(relations));
    postMsg(QString(), MSG_FUND_ACC_RELATION_REPLY, std::move(payload));
}
