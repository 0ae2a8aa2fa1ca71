#pragma once

// Shared pieces of the algo desk's tests: securities and snapshot quotes in the store, basket rows, a gate that
// holds a worker's thread.

#include "StoreRecordKit.h"
#include "WaitBound.h"

#include <VexBusinessData.h>
#include <entry/OperatorDetailModel.h>

#include <QByteArray>
#include <QList>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace adtest {

using storetest::security;
using storetest::setText;

// Holds the thread that calls hold() (a worker, from a direct connection) until the test opens it, once told the
// thread is held; the test waits for what it needs under the test support's bound. Shared with connections a late
// delivery may still run after the test returned: keep it in a shared pointer.
struct Gate
{
    std::mutex mutex;
    std::condition_variable changed;
    bool holding = false;
    bool burstPut = false;
    bool open = false;
    void set(bool Gate::*flag)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            this->*flag = true;
        }
        changed.notify_all();
    }
    bool waitFor(bool Gate::*flag)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::milliseconds(vextest::waitBound()), [&] { return this->*flag; });
    }
    void hold()
    {
        std::unique_lock<std::mutex> lock(mutex);
        if (open)
            return;
        holding = true;
        changed.notify_all();
        changed.wait(lock, [&] { return open; });
    }
};

// The store's security list is replaced as a whole.
inline void addSecurities()
{
    VexBusinessData::GetInstance()->AddSecurityInfo({ security("600000", 101, 2, "浦发银行"),
        security("000001", 102, 2, "平安银行"), security("510300", 101, 3, "沪深300ETF"),
        security("019666", 101, 4, "国债"), security("112233", 102, 4, "深债"), security("600036", 101, 2, "招商银行"),
        security("600519", 101, 2, "贵州茅台"), security("601398", 101, 2, "工商银行") });
}

// An ordinary snapshot of a stock or a bond (the store's plain quotes).
inline void putQuote(const QString &key, int type, double last, double preClose, double upper = 0, double lower = 0)
{
    VexBusinessData *store = VexBusinessData::GetInstance();
    if (type == 4) {
        VexBondQuote quote;
        quote.DataLevel = 2;
        quote.BondRecord.LastPx = last;
        quote.BondRecord.PreClosePx = preClose;
        quote.BondRecord.UpperLimit = upper;
        quote.BondRecord.LowerLimit = lower;
        store->UpdateBondQuote(key, quote);
        return;
    }
    VexStockQuote quote;
    quote.DataLevel = 2;
    quote.StockRecord.LastPx = last;
    quote.StockRecord.PreClosePx = preClose;
    quote.StockRecord.UpperLimit = upper;
    quote.StockRecord.LowerLimit = lower;
    store->UpdateStockQuote(key, quote);
}

inline algodesk::SubjectInfoTrade row(const QByteArray &code, int market, int basketQuantity, int weight = 0)
{
    algodesk::SubjectInfoTrade r;
    algodesk::SubjectInfoTrade::setText(r.securityCode, sizeof(r.securityCode), code);
    r.market = market;
    r.basketQuantity = basketQuantity;
    r.weight = weight;
    return r;
}

} // namespace adtest
