#pragma once

// Shared pieces of the margin desk's tests: credit accounts, their funds and balances, securities in the store.

#include <DeskTestKit.h>

#include <QThreadPool>

namespace mdtest {

using desktest::security;
using desktest::setText;
using desktest::setUser;
using desktest::TradeLink;
using desktest::writeSettings;

inline void addCreditAccount(const QByteArray &account, const QByteArray &product, double nonLiquid = 0)
{
    VexBusinessData *store = VexBusinessData::GetInstance();
    TSFundAccountField record {};
    setText(record.FundAccount, account);
    setText(record.AssetProp, "7");
    setText(record.ProductName, product);
    store->AddFundAccount(record);
    TSCreditBalanceInfoField balance {};
    setText(balance.fundAccount, account);
    balance.NonLiquidAvailable = nonLiquid;
    balance.totalAssets = 1000000.5;
    balance.CreditAvailable = 20000;
    store->AddKalCreditFund(balance);
}

inline void addStockAccount(const QByteArray &fundAccount, const QByteArray &stockAccount, int market)
{
    TSStockAccountField account {};
    setText(account.StockAccount, stockAccount);
    setText(account.FundAccount, fundAccount);
    account.ExchangeType = market;
    VexBusinessData::GetInstance()->AddStockAccounts(QString::fromLatin1(fundAccount), &account, 1);
}

// The store's security list is replaced as a whole: pass every extra security at once.
inline void addSecurities(const QList<TSMdcSecurityInfoField> &extra = {})
{
    QList<TSMdcSecurityInfoField> all { security("600000", 101, 2, "浦发银行"), security("000001", 102, 2, "平安银行"),
        security("510300", 101, 3, "沪深300ETF"), security("019666", 101, 4, "国债"),
        security("112233", 102, 4, "深债"), security("688981", 101, 2, "中芯国际"),
        security("204001", 101, 4, "GC001") };
    VexBusinessData::GetInstance()->AddSecurityInfo(all + extra);
}

// The contract tables subscribe their securities from the global pool, and a refusal is logged there. Qt's
// test logger reads the current test's name without a lock, so a message from another thread while a data row
// ends can crash it: each test function waits for that work before the next row begins.
inline void waitForPoolWork()
{
    QThreadPool::globalInstance()->waitForDone();
}

} // namespace mdtest
