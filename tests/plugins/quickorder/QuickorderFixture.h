/*
 * Connects the process-wide trade session to a local TLS gateway and fills the business data store
 * with fixed accounts, securities and orders. fillStore() lays the ground, storeOrder() adds
 * orders to it, and push() builds the small map that names such an order by account and entrust
 * number. Session and store are singletons, so what one test leaves there is seen by the next
 * until it is cleared.
 */
#pragma once

// Shared pieces of the quick order desk's tests: the process trade session on a loopback trade gateway (TLS with
// the gateway's test CA), the store's accounts, securities and orders.

#include <MessageIdentifiers.h>
#include <RecordText.h>
#include <TradeGateway.h>
#include <VexBizLogic.h>
#include <VexBusinessData.h>
#include <WaitBound.h>

#include <ClientConfig.h>

#include <QSettings>
#include <QTest>
#include <QVariantMap>

#include <memory>

namespace qotest {

namespace pb = com::halvanesec::trellon::plenwise::model;

// Also the switch in storeOrder(): an order for kCredit goes to the credit orders, any other
// account to the ordinary ones.
constexpr const char *kSpot = "F100";
constexpr const char *kCredit = "C700";

// The array reference lets the compiler deduce the member's size, so no caller can pass a wrong
// one; a plain pointer does not compile.
template <std::size_t N> void setText(char (&member)[N], const QByteArray &value)
{
    RecordText::fill(member, value.constData(), std::size_t(value.size()));
}

inline TSMdcSecurityInfoField security(
    const QByteArray &code, int market, int type, const QByteArray &name, const QByteArray &subType = "")
{
    // The braces zero every field that is not set below.
    TSMdcSecurityInfoField info {};
    setText(info.StockCode, code);
    info.MarketCode = TSMarketCodeEnum(market);
    info.SecurityType = type;
    setText(info.StockName, name);
    setText(info.SecuritySubType, subType);
    return info;
}

// Accounts, user and securities the desk's tests share; ClearAll takes them away again.
inline void fillStore()
{
    VexBusinessData *store = VexBusinessData::GetInstance();
    TSTradingUserInfoField user {};
    setText(user.UserName, "trader1");
    store->SetLoginAccount(user);
    TSFundAccountField spot {};
    setText(spot.FundAccount, kSpot);
    setText(spot.AssetProp, "0");
    spot.BranchNo = 8;
    store->AddFundAccount(spot);
    TSFundAccountField credit {};
    setText(credit.FundAccount, kCredit);
    setText(credit.AssetProp, "7");
    credit.BranchNo = 9;
    store->AddFundAccount(credit);
    // Only the spot account gets stock accounts, one for each of the markets 101 and 102 used by
    // the securities below. The count passed with the array must match its length.
    TSStockAccountField accounts[2] {};
    setText(accounts[0].StockAccount, "A123");
    setText(accounts[0].FundAccount, kSpot);
    accounts[0].ExchangeType = 101;
    setText(accounts[1].StockAccount, "0099");
    setText(accounts[1].FundAccount, kSpot);
    accounts[1].ExchangeType = 102;
    store->AddStockAccounts(QString::fromLatin1(kSpot), accounts, 2);
    // The last two share type 4 with the bonds and differ from them by the sub type 05001, so code
    // that looks at the type alone would mix them up.
    store->AddSecurityInfo({ security("600000", 101, 2, "浦发银行"), security("000001", 102, 2, "平安银行"),
        security("510300", 101, 3, "沪深300ETF"), security("019666", 101, 4, "国债"),
        security("112233", 102, 4, "深债"), security("204001", 101, 4, "GC001", "05001"),
        security("131810", 102, 4, "R-001", "05001") });
}

// The defaults describe a whole order for 1000 of 600000 with nothing filled, so a test names only
// what matters to it. The entrust number has no default and stays empty unless given.
struct OrderSpec
{
    QByteArray account = kSpot;
    QByteArray entrustNo;
    int status = 2;
    double quantity = 1000;
    double cumQty = 0;
    int source = 14;
    int insertTime = 93000000;
    QByteArray kalOrderNo;
    int side = 1;
    int market = 101;
    QByteArray code = "600000";
};

inline void storeOrder(const OrderSpec &spec)
{
    TSEntrustEntityField order {};
    setText(order.custId, spec.account);
    setText(order.entrustNo, spec.entrustNo);
    setText(order.securityCode, spec.code);
    setText(order.stockAcc, "A123");
    // Without a number of its own the order gets one derived from the entrust number: 12 becomes
    // K12, so different entrust numbers give different order numbers.
    setText(order.kalOrderNo, spec.kalOrderNo.isEmpty() ? "K" + spec.entrustNo : spec.kalOrderNo);
    order.marketCode = TSMarketCodeEnum(spec.market);
    order.side = TSSideEnum(spec.side);
    order.businessType = TSBusinessTypeEnum(1);
    order.ordStatus = TSOrderStatusEnum(spec.status);
    order.entrustQuantity = spec.quantity;
    order.entrustPrice = 10.5;
    order.cumQty = spec.cumQty;
    order.orderSource = TSOrderSourceEnum(spec.source);
    order.InsertTime = spec.insertTime;
    order.externFlag = 1;
    // Compares the text, not the pointer, since the account is a QByteArray.
    if (spec.account == kCredit)
        VexBusinessData::GetInstance()->AddKalCreditOrder(order);
    else
        VexBusinessData::GetInstance()->AddKalOrder(order);
}

inline QVariantMap push(const QByteArray &account, const QByteArray &entrustNo)
{
    return { { KEY_FUND_ACCOUNT, QString::fromLatin1(account) }, { KEY_ENTRUST_NO, QString::fromLatin1(entrustNo) } };
}

// The process trade session connected to a loopback gateway that answers nothing unless told to.
struct TradeLink
{
    vextest::TradeGateway gateway { vextest::TradeGateway::Options { true, false } };

    bool start()
    {
        // Set before the session connects, so that the gateway's test CA can be found when its
        // certificate is checked.
        qputenv("SSL_CERT_FILE", gateway.caFile().toLocal8Bit());
        VexBizLogic *session = VexBizLogic::GetInstance();
        session->init(QStringLiteral("127.0.0.1"), QString::number(gateway.port()), QString());
        session->connect();
        // Waits with the event loop running until the session reports a connection; false means
        // that the time ran out.
        return QTest::qWaitFor([&] { return session->GetConnectStatus(); }, vextest::waitBound());
    }
};

// False for an empty text, for 12a and for a number too large for 64 bits.
inline bool isDecimal(const std::string &text)
{
    bool ok = false;
    QString::fromStdString(text).toULongLong(&ok);
    return ok && !text.empty();
}

// Writes the values into the client's settings file (ClientConfig::filePath()) and flushes them.
inline void writeSettings(const QVariantMap &values)
{
    QSettings settings(ClientConfig::filePath(), QSettings::IniFormat);
    for (auto it = values.begin(); it != values.end(); ++it)
        settings.setValue(it.key(), it.value());
    // Writes the values out at once, so that another reader of the file finds them when this
    // returns.
    settings.sync();
}

} // namespace qotest
