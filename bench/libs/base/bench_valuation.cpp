// One run of the total-asset valuation (the 3000 ms timer's work) over 50 fund accounts holding 2,000
// positions each, valued at the quotes of the store (1,200 stocks, 400 bonds, 400 funds):
//  - BM_ValuationTickUnchanged: nothing moved since the last run, so nothing is written or posted;
//  - BM_ValuationTickAllChanged: a price of a security every account holds moved before each run, so every
//    account's values are written and announced.
// The time per iteration is the time of one timer tick; it must stay far below the 3000 ms period.

#include "CalculateTotalAssets.h"
#include "MsgCenter.h"
#include "VexBusinessData.h"

#include <benchmark/benchmark.h>

#include <QString>

namespace {

constexpr int kAccounts = 50;
constexpr int kPositions = 2000;

QByteArray codeOf(int i)
{
    return QByteArray::number(600000 + i);
}

int typeOf(int i)
{
    return i < 1200 ? 2 : i < 1600 ? 4 : 3;
}

void fillStore()
{
    static bool filled = false;
    if (filled)
        return;
    filled = true;
    VexBusinessData *store = VexBusinessData::GetInstance();
    QList<TSMdcSecurityInfoField> securities;
    for (int i = 0; i < kPositions; ++i) {
        TSMdcSecurityInfoField info {};
        info.SecurityType = typeOf(i);
        info.MarketCode = TSMarketCodeEnum(101);
        qstrncpy(info.StockCode, codeOf(i).constData(), sizeof info.StockCode);
        securities << info;
        const QString key = QString::fromLatin1(codeOf(i)) + QStringLiteral(".101");
        // Quotes as the quote session keeps them: ten levels a side.
        if (typeOf(i) == 2) {
            VexStockQuote q;
            q.StockRecord.LastPx = 10 + i * 0.01;
            q.StockRecord.BuyEntry.reset(10);
            q.StockRecord.SellEntry.reset(10);
            store->UpdateStockQuote(key, q);
        } else if (typeOf(i) == 4) {
            VexBondQuote q;
            q.BondRecord.LastPx = 100 + i * 0.01;
            q.BondRecord.BuyEntry.reset(10);
            q.BondRecord.SellEntry.reset(10);
            store->UpdateBondQuote(key, q);
        } else {
            VexFundQuote q;
            q.FundRecord.LastPx = 1 + i * 0.001;
            q.FundRecord.BuyEntry.reset(10);
            q.FundRecord.SellEntry.reset(10);
            store->UpdateFundQuote(key, q);
        }
    }
    store->AddSecurityInfo(securities);
    for (int a = 0; a < kAccounts; ++a) {
        const QByteArray account = "BENCH" + QByteArray::number(a);
        TSFundAccountField record {};
        qstrncpy(record.FundAccount, account.constData(), sizeof record.FundAccount);
        qstrncpy(record.AssetProp, "0", sizeof record.AssetProp);
        record.counterType = TSCounterTypeEnum(a % 5 == 0 ? 7 : 5);
        store->AddFundAccount(record);
        VexKalFund fund {};
        qstrncpy(fund.fundAccount, account.constData(), sizeof fund.fundAccount);
        fund.fundBalance = 1e6;
        store->AddKalFund(fund);
        for (int i = 0; i < kPositions; ++i) {
            TSShareEntityField share {};
            qstrncpy(share.securityCode, codeOf(i).constData(), sizeof share.securityCode);
            share.marketCode = TSMarketCodeEnum(101);
            share.totalQuantity = 100 + i;
            share.marketValue = 1000;
            qstrncpy(share.fundAccount, account.constData(), sizeof share.fundAccount);
            store->AddKalShare(share);
        }
    }
    MsgCenter::GetInstance()->Start();
}

void BM_ValuationTickUnchanged(benchmark::State &state)
{
    fillStore();
    TimerThread worker;
    worker.slotCalMarketValue();
    for (auto _ : state)
        worker.slotCalMarketValue();
    state.counters["positions"] = kAccounts * kPositions;
}
BENCHMARK(BM_ValuationTickUnchanged)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ValuationTickAllChanged(benchmark::State &state)
{
    fillStore();
    TimerThread worker;
    VexBusinessData *store = VexBusinessData::GetInstance();
    const QString key = QString::fromLatin1(codeOf(0)) + QStringLiteral(".101");
    VexStockQuote quote;
    store->GetStockQuote(key, quote);
    double price = quote.StockRecord.LastPx;
    for (auto _ : state) {
        state.PauseTiming();
        price += 0.01;
        quote.StockRecord.LastPx = price;
        store->UpdateStockQuote(key, quote);
        state.ResumeTiming();
        worker.slotCalMarketValue();
    }
    state.counters["positions"] = kAccounts * kPositions;
}
BENCHMARK(BM_ValuationTickAllChanged)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
