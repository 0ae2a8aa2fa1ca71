#pragma once

// A callback object that keeps a copy of everything it is given, for the gateway client tests.

#include "CTradeCenterSpi.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>

struct SpiEvent
{
    QString name;
    QByteArray record; // the record's bytes
    QList<QByteArray> items; // the bytes of each item of its (first) list
    std::thread::id thread;

    template <typename T> const T &as() const { return *reinterpret_cast<const T *>(record.constData()); }
    template <typename T> const T &item(int i) const { return *reinterpret_cast<const T *>(items.at(i).constData()); }
};

class RecordingSpi : public CTradeCenterSpi
{
public:
    QList<SpiEvent> events() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_events;
    }
    int count() const { return events().size(); }
    int count(const QString &name) const
    {
        int n = 0;
        for (const SpiEvent &e : events())
            n += e.name == name;
        return n;
    }
    SpiEvent last(const QString &name) const
    {
        const QList<SpiEvent> all = events();
        for (int i = all.size() - 1; i >= 0; --i) {
            if (all.at(i).name == name)
                return all.at(i);
        }
        return SpiEvent();
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.clear();
    }
    // The named callback throws this text (after recording).
    void throwIn(const QString &name)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_throwIn = name;
    }
    // Runs after each recorded callback, on the callback's thread, with no lock held.
    void setHook(std::function<void(const QString &)> hook)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_hook = std::move(hook);
    }
    // Reply callbacks (not notices) wait until released.
    void block()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_blocked = true;
    }
    void unblock()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_blocked = false;
        m_cond.notify_all();
    }

    void onMessageNotify(const TSMessageNotifyField &r) override { add(QStringLiteral("onMessageNotify"), r, false); }
    void onLoginReply(const TSLoginReplyField &r) override
    {
        addList(QStringLiteral("onLoginReply"), r, r.fundAccounts, r.fundAccountCount);
    }
    void onLogoutReply(const TSLogoutReplyField &r) override { add(QStringLiteral("onLogoutReply"), r); }
    void onNoLoginReply(const TSNoLoginReplyField &r) override { add(QStringLiteral("onNoLoginReply"), r); }
    void onBizHeartbeatReply(const TSBizHeartbeatField &r) override { add(QStringLiteral("onBizHeartbeatReply"), r); }
    void onQueryFuncListReply(const TSQueryFuncListReplyField &r) override
    {
        addList(QStringLiteral("onQueryFuncListReply"), r, r.Funcs, r.count);
    }
    void onTradingUserInfoUpdateReply(const TSTradingUserInfoUpdateReplyField &r) override
    {
        add(QStringLiteral("onTradingUserInfoUpdateReply"), r);
    }
    void onValidateFundAccPwdReply(const TSValidateFundAccPwdReplyField &r) override
    {
        add(QStringLiteral("onValidateFundAccPwdReply"), r);
    }
    void onFundAccLoginReply(const TSFundAccLoginReplyField &r) override
    {
        addList(QStringLiteral("onFundAccLoginReply"), r, r.StockAccount, r.count);
    }
    void onNewSharesPurchaseReply(const TSNewSharesPurchaseReplyField &r) override
    {
        add(QStringLiteral("onNewSharesPurchaseReply"), r);
    }
    void onQueryNewSharesMatchingNoReply(const TSQueryNewSharesMatchingNoReplyField &r) override
    {
        addList(QStringLiteral("onQueryNewSharesMatchingNoReply"), r, r.innerSignItems, r.count);
    }
    void onQueryNewSharesWinningLotReply(const TSQueryNewSharesWinningLotReplyField &r) override
    {
        addList(QStringLiteral("onQueryNewSharesWinningLotReply"), r, r.innerWinningLotItems, r.count);
    }
    void onQueryNewSharesInfoReply(const TSQueryNewSharesInfoReplyField &r) override
    {
        addList(QStringLiteral("onQueryNewSharesInfoReply"), r, r.NewSharesInfoItem, r.count);
    }
    void onQueryNewSharesPurchaseQuotaReply(const TSQueryNewSharesPurchaseQuotaReplyField &r) override
    {
        addList(QStringLiteral("onQueryNewSharesPurchaseQuotaReply"), r, r.PurchaseQuotaItems, r.count);
    }
    void onSingleEntrustReply(const TSSingleEntrustReplyField &r) override
    {
        add(QStringLiteral("onSingleEntrustReply"), r);
    }
    void onSingleCancellationReply(const TSSingleCancellationReplyField &r) override
    {
        add(QStringLiteral("onSingleCancellationReply"), r);
    }
    void onQueryMDCSecurityInfoReply(const TSQueryMdcSecurityInfoReplyField &r) override
    {
        addList(QStringLiteral("onQueryMDCSecurityInfoReply"), r, r.mdcSecurityInfo, r.count);
    }
    void onQueryStrategyApiConfigReply(const TSQueryStrategyApiConfigReplyField &r) override
    {
        add(QStringLiteral("onQueryStrategyApiConfigReply"), r);
    }
    void onQueryMaxOrderQtyReply(const TSQueryMaxOrderQtyReplyField &r) override
    {
        add(QStringLiteral("onQueryMaxOrderQtyReply"), r);
    }
    void onQueryBalanceReply(const TSQueryBalanceReplyField &r) override
    {
        add(QStringLiteral("onQueryBalanceReply"), r);
    }
    void onQueryFundAssetsReply(const TSQueryFundAssetsReplyField &r) override
    {
        add(QStringLiteral("onQueryFundAssetsReply"), r);
    }
    void onQueryCreditBalanceReply(const TSQueryCreditBalanceReplyField &r) override
    {
        add(QStringLiteral("onQueryCreditBalanceReply"), r);
    }
    void onQueryStockReply(const TSQueryStockReplyField &r) override
    {
        addList(QStringLiteral("onQueryStockReply"), r, r.innerQueryStockResponse, r.count);
    }
    void onQueryEntrustReply(const TSQueryEntrustReplyField &r) override
    {
        addList(QStringLiteral("onQueryEntrustReply"), r, r.innerEntrustResponse, r.count);
    }
    void onQueryExecutionReply(const TSQueryExecutionReplyField &r) override
    {
        addList(QStringLiteral("onQueryExecutionReply"), r, r.innerExecutionResponse, r.count);
    }
    void onQueryCounterEntrustReply(const TSQueryEntrustReplyField &r) override
    {
        addList(QStringLiteral("onQueryCounterEntrustReply"), r, r.innerEntrustResponse, r.count);
    }
    void onQueryCreditCashStockReply(const TSQueryStockReplyField &r) override
    {
        addList(QStringLiteral("onQueryCreditCashStockReply"), r, r.innerQueryStockResponse, r.count);
    }
    void onQueryCreditSubjectsReply(const TSQueryCreditSubjectsReplyField &r) override
    {
        addList(QStringLiteral("onQueryCreditSubjectsReply"), r, r.subjectInfoList, r.count);
    }
    void onQueryCustCreditInfoReply(const TSQueryCustCreditInfoReplyField &r) override
    {
        add(QStringLiteral("onQueryCustCreditInfoReply"), r);
    }
    void onQueryCreditContractInfoReply(const TSQueryCreditContractInfoReplyField &r) override
    {
        addList(QStringLiteral("onQueryCreditContractInfoReply"), r, r.contractInfos, r.count);
    }
    void onQueryMarginSecuritiesLendingMinLimitInfoReply(
        const TSQueryMarginSecuritiesLendingMinLimitReplyField &r) override
    {
        addList(QStringLiteral("onQueryMarginSecuritiesLendingMinLimitInfoReply"), r,
            r.marginSecuritiesLendingMinLimitInfos, r.count);
    }
    void onQueryFundAccRelationReply(const TSQueryFundAccRelationReplyField &r) override
    {
        addList(QStringLiteral("onQueryFundAccRelationReply"), r, r.fundRelations, r.count);
    }
    void onEntrustPush(const TSEntrustEntityField &r) override { add(QStringLiteral("onEntrustPush"), r); }
    void onExecutionPush(const TSExecutionEntityField &r) override { add(QStringLiteral("onExecutionPush"), r); }
    void onFundPush(const TSFundEntityField &r) override { add(QStringLiteral("onFundPush"), r); }
    void onSharePush(const TSShareEntityField &r) override { add(QStringLiteral("onSharePush"), r); }
    void onCashFundAssetPush(const TSCashFundAssetField &r) override { add(QStringLiteral("onCashFundAssetPush"), r); }
    void onCreditBalanceInfoPush(const TSCreditBalanceInfoField &r) override
    {
        add(QStringLiteral("onCreditBalanceInfoPush"), r);
    }
    void onAlgoTaskEntityPush(const TSAlgoTaskEntityField &r) override
    {
        add(QStringLiteral("onAlgoTaskEntityPush"), r);
    }
    void onAlgoTaskReply(const TSAlgoTaskReplyFiled &r) override { add(QStringLiteral("onAlgoTaskReply"), r); }
    void onAlgoOperateReply(const TSAlgoOperateReplyField &r) override { add(QStringLiteral("onAlgoOperateReply"), r); }
    void onQueryAlgoTaskReply(const TSQueryAlgoTaskReplyField &r) override
    {
        addList(QStringLiteral("onQueryAlgoTaskReply"), r, r.innerAlgoTaskResponse, r.recordNum);
    }
    void onQueryAlgoStrategyTypeReply(const TSQueryAlgoStrategyTypeReplyField &r) override
    {
        addList(QStringLiteral("onQueryAlgoStrategyTypeReply"), r, r.AlgoStrategyType, r.count);
    }
    void onPortfolioInfoReplyAdd(const TSPMReply &r) override { add(QStringLiteral("onPortfolioInfoReplyAdd"), r); }
    void onPortfolioInfoReplyUpdate(const TSPMReply &r) override
    {
        add(QStringLiteral("onPortfolioInfoReplyUpdate"), r);
    }
    void onPortfolioInfoReplyDel(const TSPMReply &r) override { add(QStringLiteral("onPortfolioInfoReplyDel"), r); }
    void onPortfolioInfoReplyQuery(const TSPortfolioInfoReplyField &r) override
    {
        addList(QStringLiteral("onPortfolioInfoReplyQuery"), r, r.portfolioInfo, r.count);
    }
    void onPortfolioDetailReplyAdd(const TSPMReply &r) override { add(QStringLiteral("onPortfolioDetailReplyAdd"), r); }
    void onPortfolioDetailReplyUpdate(const TSPMReply &r) override
    {
        add(QStringLiteral("onPortfolioDetailReplyUpdate"), r);
    }
    void onPortfolioDetailReplyDel(const TSPMReply &r) override { add(QStringLiteral("onPortfolioDetailReplyDel"), r); }
    void onPortfolioDetailReplyQuery(const TSPortfolioDetailReplyField &r) override
    {
        addList(QStringLiteral("onPortfolioDetailReplyQuery"), r, r.portfolioDetail, r.count);
    }
    void onPortfolioInstanceReplyAdd(const TSPortfolioInstanceReplyField &r) override
    {
        addList(QStringLiteral("onPortfolioInstanceReplyAdd"), r, r.portfolioInstance, r.portfolioInstanceCount);
    }
    void onPortfolioInstanceReplyUpdate(const TSPMReply &r) override
    {
        add(QStringLiteral("onPortfolioInstanceReplyUpdate"), r);
    }
    void onPortfolioInstanceReplyQuery(const TSPortfolioInstanceReplyField &r) override
    {
        addList(QStringLiteral("onPortfolioInstanceReplyQuery"), r, r.portfolioInstance, r.portfolioInstanceCount);
    }
    void onBankSecTransferReply(const TSBankSecTransferReplyField &r) override
    {
        add(QStringLiteral("onBankSecTransferReply"), r);
    }
    void onBankSecTransferCustBankQueryReply(const TSBankSecTransferCustBankQueryReplyField &r) override
    {
        addList(QStringLiteral("onBankSecTransferCustBankQueryReply"), r, r.bankAccount, r.count);
    }
    void onBankSecTransferQueryReply(const TSBankSecTransferQueryReplyField &r) override
    {
        addList(QStringLiteral("onBankSecTransferQueryReply"), r, r.transferRecord, r.count);
    }
    void onTransferReply(const TSTransferReplyField &r) override { add(QStringLiteral("onTransferReply"), r); }
    void onTransferQueryReply(const TSTransferQueryReplyField &r) override
    {
        addList(QStringLiteral("onTransferQueryReply"), r, r.record, r.count);
    }

private:
    template <typename T> static QByteArray bytes(const T &r)
    {
        return QByteArray(reinterpret_cast<const char *>(&r), sizeof r);
    }
    template <typename T> void add(const QString &name, const T &r, bool mayBlock = true)
    {
        addEvent(SpiEvent { name, bytes(r), {}, std::this_thread::get_id() }, mayBlock);
    }
    template <typename T, typename Item, typename Count>
    void addList(const QString &name, const T &r, const Item *items, Count count)
    {
        SpiEvent e { name, bytes(r), {}, std::this_thread::get_id() };
        for (Count i = 0; items && i < count; ++i)
            e.items.append(bytes(items[i]));
        if (count > 0 && !items)
            e.items.append(QByteArray("null items with a count"));
        addEvent(e, true);
    }
    void addEvent(const SpiEvent &e, bool mayBlock)
    {
        std::function<void(const QString &)> hook;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (mayBlock)
                m_cond.wait(lock, [this] { return !m_blocked; });
            m_events.append(e);
            if (m_throwIn == e.name)
                throw std::runtime_error("callback failed");
            hook = m_hook;
        }
        if (hook)
            hook(e.name);
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_cond;
    QList<SpiEvent> m_events;
    QString m_throwIn;
    bool m_blocked = false;
    std::function<void(const QString &)> m_hook;
};
