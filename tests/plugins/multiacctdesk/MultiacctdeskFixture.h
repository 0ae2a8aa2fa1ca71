#pragma once

// Shared pieces of the multi-account desk's tests: spot accounts with their funds and positions, securities in
// the store, the trade session on a loopback gateway, settings.

#include <DeskTestKit.h>

namespace matest {

using desktest::security;
using desktest::setText;
using desktest::setUser;
using desktest::writeSettings;

// The trade session that shuts down before its gateway goes.
struct TradeLink : desktest::TradeLink
{
    TradeLink() { shutdownOnExit = true; }
};

// A spot account with its Shanghai and Shenzhen available funds.
inline void addSpotAccount(const QByteArray &account, const QByteArray &product, double sh, double sz)
{
    VexBusinessData *store = VexBusinessData::GetInstance();
    TSFundAccountField record {};
    setText(record.FundAccount, account);
    setText(record.AssetProp, "0");
    setText(record.ProductName, product);
    store->AddFundAccount(record);
    VexKalFund fund {};
    setText(fund.fundAccount, account);
    fund.SystemType = 0;
    fund.shAvailable = sh;
    fund.szAvailable = sz;
    fund.TotalAssets = sh + sz + 1000;
    fund.MarketValue = 1000;
    store->AddKalFund(fund);
}

// A subscription account (counter type 1) of the given asset property, logged in or not.
inline void addIpoAccount(const QByteArray &account, const QByteArray &assetProp, bool loggedIn = true)
{
    VexBusinessData *store = VexBusinessData::GetInstance();
    TSFundAccountField record {};
    setText(record.FundAccount, account);
    setText(record.AssetProp, assetProp);
    store->AddFundAccount(record);
    store->setFundAccountInfo(QString::fromLatin1(account), assetProp.toStdString(), TSCounterTypeEnum(1));
    store->setFundAccountLoginStatus(QString::fromLatin1(account), loggedIn, QString());
}

inline void addPosition(const QByteArray &account, const QByteArray &code, int market, double available)
{
    TSShareEntityField share {};
    setText(share.fundAccount, account);
    setText(share.securityCode, code);
    share.marketCode = TSMarketCodeEnum(market);
    share.availableQuantity = available;
    share.totalQuantity = available;
    VexBusinessData::GetInstance()->AddKalShare(share);
}

// The store's security list is replaced as a whole: pass every extra security at once.
inline void addSecurities(const QList<TSMdcSecurityInfoField> &extra = {})
{
    QList<TSMdcSecurityInfoField> all { security("600000", 101, 2, "浦发银行"), security("000001", 102, 2, "平安银行"),
        security("510300", 101, 3, "沪深300ETF"), security("159915", 102, 3, "创业板ETF"),
        security("019666", 101, 4, "国债"), security("112233", 102, 4, "深债"), security("688981", 101, 2, "中芯国际"),
        security("204001", 101, 4, "GC001"), security("000300", 101, 1, "沪深300") };
    VexBusinessData::GetInstance()->AddSecurityInfo(all + extra);
}

} // namespace matest
