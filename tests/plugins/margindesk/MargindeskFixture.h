#pragma once

// Shared pieces of the margin desk's tests: credit accounts, their funds and balances, securities in the store.

#include <ClientConfig.h>
#include <RecordText.h>
#include <TradeGateway.h>
#include <VexBizLogic.h>
#include <VexBusinessData.h>

#include <QSettings>
#include <QTest>
#include <QVariantMap>

#include <QByteArray>
#include <QString>

namespace mdtest {

template <std::size_t N> void setText(char (&member)[N], const QByteArray &value)
{
    RecordText::fill(member, value.constData(), std::size_t(value.size()));
}

inline TSMdcSecurityInfoField security(const QByteArray &code, int market, int type, const QByteArray &name)
{
    TSMdcSecurityInfoField info {};
    setText(info.StockCode, code);
    info.MarketCode = TSMarketCodeEnum(market);
    info.SecurityType = type;
    setText(info.StockName, name);
    return info;
}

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

inline void setUser(const QByteArray &name)
{
    TSTradingUserInfoField user {};
    setText(user.UserName, name);
    VexBusinessData::GetInstance()->SetLoginAccount(user);
}

// The store's security list is replaced as a whole: pass every extra security at once.
inline void addSecurities(const QList<TSMdcSecurityInfoField> &extra = {})
{
    QList<TSMdcSecurityInfoField> all { security("600000", 101, 2, "浦发银行"), security("000001", 102, 2, "平安银行"),
        security("510300", 101, 3, "沪深300ETF"), security("019666", 101, 4, "国债"), security("112233", 102, 4, "深债"),
        security("688981", 101, 2, "中芯国际"), security("204001", 101, 4, "GC001") };
    VexBusinessData::GetInstance()->AddSecurityInfo(all + extra);
}

// The process trade session connected to a loopback gateway (TLS with its test CA) that answers only what a
// test scripts.
struct TradeLink
{
    vextest::TradeGateway gateway { vextest::TradeGateway::Options { true, false } };

    bool start()
    {
        qputenv("SSL_CERT_FILE", gateway.caFile().toLocal8Bit());
        VexBizLogic *session = VexBizLogic::GetInstance();
        session->init(QStringLiteral("127.0.0.1"), QString::number(gateway.port()), QString());
        session->connect();
        return QTest::qWaitFor([&] { return session->GetConnectStatus(); }, 10000);
    }
};

// Writes the values into the client's settings file and flushes them.
inline void writeSettings(const QVariantMap &values)
{
    QSettings settings(ClientConfig::filePath(), QSettings::IniFormat);
    for (auto it = values.begin(); it != values.end(); ++it)
        settings.setValue(it.key(), it.value());
    settings.sync();
}

} // namespace mdtest
