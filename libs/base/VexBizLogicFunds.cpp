#include "MessageIdentifiers.h"
#include "VexBizLogic.h"
#include "VexBusinessData.h"

#include <cmath>

// Fund replies and pushes. Each writer changes only its own group of fields of the stored fund record (the
// store's field-group operations), so balance news, asset news and the valuation never overwrite each other.

namespace {

bool differs(double a, double b)
{
    return std::fabs(a - b) > 0.0001;
}

// Every balance amount the news carries; a push carries no per-exchange withdraw quotas.
bool balanceChanged(const VexKalFund &stored, const TSFundEntityField &news, bool withExchangeQuotas)
{
    return differs(stored.fundBalance, news.fundBalance) || differs(stored.shFundBalance, news.shFundBalance)
        || differs(stored.szFundBalance, news.szFundBalance) || differs(stored.available, news.available)
        || differs(stored.shAvailable, news.shAvailable) || differs(stored.szAvailable, news.szAvailable)
        || differs(stored.withdrawQuota, news.withdrawQuota) || differs(stored.frozenCash, news.frozenCash)
        || differs(stored.hkAvailableAmount, news.hkAvailableAmount)
        || (withExchangeQuotas
            && (differs(stored.shwithdrawQuota, news.shwithdrawQuota)
                || differs(stored.szwithdrawQuota, news.szwithdrawQuota)));
}

bool assetsChanged(const VexKalFund &stored, const TSCashFundAssetField &news)
{
    return differs(stored.MarketValue, news.MarketValue) || differs(stored.TotalAssets, news.TotalAssets)
        || differs(stored.CashAssets, news.CashAssets);
}

void copyBalance(VexKalFund &record, const TSFundEntityField &news)
{
    record.SystemType = news.SystemType;
    record.PartitionType = news.PartitionType;
    record.fundBalance = news.fundBalance;
    record.shFundBalance = news.shFundBalance;
    record.szFundBalance = news.szFundBalance;
    record.available = news.available;
    record.shAvailable = news.shAvailable;
    record.szAvailable = news.szAvailable;
    record.withdrawQuota = news.withdrawQuota;
    record.shwithdrawQuota = news.shwithdrawQuota;
    record.szwithdrawQuota = news.szwithdrawQuota;
    record.frozenCash = news.frozenCash;
    record.hkAvailableAmount = news.hkAvailableAmount;
}

// The fund event of the account's kind; empty for an account of neither kind.
QString fundEventFor(const QString &fundAccount)
{
    switch (int(VexBusinessData::GetInstance()->GetFundAccountType(fundAccount))) {
    case 7:
        return EVT_CREDIT_FUND_UPDATED;
    case 0:
        return EVT_OMS_FUND_UPDATED;
    default:
        return QString();
    }
}

QVariantMap assetsPayload(const QString &fundAccount, const VexKalFund &stored)
{
    QVariantMap payload;
    payload.insert(KEY_FUND_ACCOUNT, fundAccount);
    payload.insert(KEY_TOTAL_ASSETS, double(stored.TotalAssets));
    payload.insert(KEY_MARKET_VALUE, double(stored.MarketValue));
    payload.insert(KEY_CASH_ASSETS, double(stored.CashAssets));
    payload.insert(KEY_MSG_TYPE, EVT_FUND_ASSETS_UPDATED);
    return payload;
}

} // namespace

void VexBizLogic::onQueryBalanceReply(const TSQueryBalanceReplyField &reply)
{
    const TSCommonResponseParamsField &header = reply.responseParams;
    const TSFundEntityField &news = reply.fundEntity;
    const QString fundAccount = text(header.fundAccount);
    const QString seqId = text(header.clientSeqId);
    const int systemType = news.SystemType;

    if (header.errorCode != 0) {
        qCCritical(vexBase).noquote() << "recv query fund reply error, client seqid: " << seqId
                                      << "account:" << fundAccount << "trade account:" << text(header.tradeAccount)
                                      << "error:" << text(header.errorMessage);
        QVariantMap payload;
        payload.insert(KEY_FUND_ACCOUNT, fundAccount);
        payload.insert(KEY_CLIENT_SEQ_ID, seqId);
        payload.insert(KEY_ERROR_CODE, QString::number(header.errorCode));
        payload.insert(KEY_ERROR_MESSAGE, text(header.errorMessage));
        payload.insert(KEY_SYSTEM_TYPE, QString::number(systemType));
        payload.insert(KEY_MSG_TYPE, MSG_BALANCE_QUERY_REPLY);
        postMsg(fundAccount, MSG_BALANCE_QUERY_REPLY, std::move(payload));
        return;
    }
    qCDebug(vexBase) << "recv query fund reply, account:" << fundAccount
                     << "trade account:" << text(header.tradeAccount) << "available:" << double(news.available)
                     << double(news.shAvailable) << double(news.szAvailable);

    if (!acceptFundTimestamp(fundAccount, systemType, news.timestamp)) {
        qCInfo(vexBase) << "recv query fund reply, bug timestamp is old!!" << fundAccount;
        return;
    }

    VexBusinessData *store = VexBusinessData::GetInstance();
    VexKalFund stored {};
    const bool known = store->GetKalFundByFundAccount(fundAccount, systemType, stored) == 1;
    const bool changed = !known || balanceChanged(stored, news, true);
    if (changed) {
        VexKalFund record {};
        fillText(record.fundAccount, fundAccount, 63);
        fillText(record.tradeAccount, text(header.tradeAccount), 63);
        copyBalance(record, news);
        store->UpdateKalFundBalance(record, &stored);
    }

    QVariantMap reply_;
    reply_.insert(KEY_FUND_ACCOUNT, fundAccount);
    reply_.insert(KEY_CLIENT_SEQ_ID, seqId);
    reply_.insert(KEY_MSG_TYPE, MSG_BALANCE_QUERY_REPLY);
    postMsg(fundAccount, MSG_BALANCE_QUERY_REPLY, std::move(reply_));

    if (!changed)
        return;
    const QString event = fundEventFor(text(stored.fundAccount));
    if (event.isEmpty())
        return;
    QVariantMap payload;
    payload.insert(KEY_FUND_ACCOUNT, fundAccount);
    payload.insert(KEY_SYSTEM_TYPE, systemType);
    payload.insert(KEY_CLIENT_SEQ_ID, seqId);
    payload.insert(KEY_MSG_TYPE, event);
    postEvent(fundAccount, event, std::move(payload));
}

void VexBizLogic::onFundPush(const TSFundEntityField &news)
{
    const QString fundAccount = text(news.fundAccount);
    const int systemType = news.SystemType;
    qCInfo(vexBase) << "recv Fund Push, account:" << fundAccount << "available:" << double(news.available)
                    << double(news.shAvailable) << double(news.szAvailable);

    if (!acceptFundTimestamp(fundAccount, systemType, news.timestamp)) {
        qCInfo(vexBase) << "recv Fund Push, bug timestamp is old!!" << fundAccount;
        return;
    }
    VexBusinessData *store = VexBusinessData::GetInstance();
    VexKalFund stored {};
    // A push never creates a fund record: the balance reply does.
    if (store->GetKalFundByFundAccount(fundAccount, systemType, stored) != 1)
        return;
    if (!balanceChanged(stored, news, false))
        return;
    VexKalFund record {};
    fillText(record.fundAccount, fundAccount, 63);
    copyBalance(record, news);
    if (store->UpdateKalFundBalanceFromPush(record, &stored) != 1)
        return;

    const QString event = fundEventFor(text(stored.fundAccount));
    if (event.isEmpty())
        return;
    QVariantMap payload;
    payload.insert(KEY_FUND_ACCOUNT, fundAccount);
    payload.insert(KEY_SYSTEM_TYPE, systemType);
    payload.insert(KEY_MSG_TYPE, event);
    postEvent(fundAccount, event, std::move(payload));
}

void VexBizLogic::onQueryFundAssetsReply(const TSQueryFundAssetsReplyField &reply)
{
    const TSCommonResponseParamsField &header = reply.responseParams;
    const TSCashFundAssetField &news = reply.cashFundAsset;
    const QString fundAccount = text(header.fundAccount);
    qCDebug(vexBase) << "recv query fund assets reply, account:" << fundAccount << "error:" << int(header.errorCode)
                     << text(header.errorMessage) << "market value:" << double(news.MarketValue)
                     << "total assets:" << double(news.TotalAssets) << "cash assets:" << double(news.CashAssets);
    // A failed query carries no amounts, only zeros: the stored ones stay.
    if (header.errorCode != 0) {
        qCWarning(vexBase).noquote() << "recv query fund assets reply error, account:" << fundAccount
                                     << "error:" << header.errorCode << text(header.errorMessage);
        return;
    }

    VexBusinessData *store = VexBusinessData::GetInstance();
    VexKalFund stored {};
    store->GetKalFundByFundAccount(fundAccount, 0, stored);
    if (!assetsChanged(stored, news))
        return;
    VexKalFund record {};
    fillText(record.fundAccount, fundAccount, 63);
    fillText(record.tradeAccount, text(header.tradeAccount), 63);
    record.SystemType = 0;
    record.MarketValue = news.MarketValue;
    record.TotalAssets = news.TotalAssets;
    record.CashAssets = news.CashAssets;
    store->UpdateKalFundAssets(record, true, &stored);
    postEvent(fundAccount, EVT_FUND_ASSETS_UPDATED, assetsPayload(fundAccount, stored));
}

void VexBizLogic::onCashFundAssetPush(const TSCashFundAssetField &news)
{
    const QString fundAccount = text(news.fundAccount);
    qCInfo(vexBase) << "recv cash fund asset push, account:" << fundAccount
                    << "market value:" << double(news.MarketValue) << "total assets:" << double(news.TotalAssets)
                    << "cash assets:" << double(news.CashAssets);
    VexBusinessData *store = VexBusinessData::GetInstance();
    VexKalFund stored {};
    if (store->GetKalFundByFundAccount(fundAccount, 0, stored) != 1)
        return;
    if (!assetsChanged(stored, news))
        return;
    VexKalFund record {};
    fillText(record.fundAccount, fundAccount, 63);
    record.SystemType = 0;
    record.MarketValue = news.MarketValue;
    record.TotalAssets = news.TotalAssets;
    record.CashAssets = news.CashAssets;
    if (store->UpdateKalFundAssets(record, false, &stored) != 1)
        return;
    postEvent(fundAccount, EVT_FUND_ASSETS_UPDATED, assetsPayload(fundAccount, stored));
}
