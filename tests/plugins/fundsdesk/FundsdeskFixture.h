#pragma once

// Shared pieces of the fund transfer desk's tests: the store's user, fund accounts and counter balances, the
// process trade session on a loopback trade gateway (TLS with the gateway's test CA), and replies to script.

#include <MessageIdentifiers.h>
#include <RecordText.h>
#include <TradeGateway.h>
#include <VexBizLogic.h>
#include <VexBusinessData.h>
#include <WaitBound.h>

#include <QTest>

namespace fdtest {

namespace pb = com::halvanesec::trellon::plenwise::model;

// F100: counter type 7, partition type 1 (both pages); F200: type 5, partition type 2 (allocation only); F300:
// type 9 (bank transfer only); F900: type 1 (neither).
constexpr const char *kAgw = "F100";
constexpr const char *kParted = "F200";
constexpr const char *kT3 = "F300";
constexpr const char *kOther = "F900";

template <std::size_t N> void setText(char (&member)[N], const QByteArray &value)
{
    RecordText::fill(member, value.constData(), std::size_t(value.size()));
}

inline void storeFund(const QByteArray &account, int system, double available, double sh = 0, double sz = 0)
{
    VexKalFund fund {};
    setText(fund.fundAccount, account);
    setText(fund.tradeAccount, account);
    fund.SystemType = system;
    fund.available = available;
    fund.fundBalance = available + 100;
    fund.withdrawQuota = available - 10;
    fund.shAvailable = sh;
    fund.szAvailable = sz;
    fund.shFundBalance = sh + 1;
    fund.szFundBalance = sz + 2;
    VexBusinessData::GetInstance()->UpdateKalFundBalance(fund);
}

inline void fillStore()
{
    VexBusinessData *store = VexBusinessData::GetInstance();
    TSTradingUserInfoField user {};
    setText(user.UserName, "trader1");
    store->SetLoginAccount(user);
    TSLoginParamField param {};
    setText(param.UserName, "trader1");
    VexBizLogic::GetInstance()->setUserParam(param);
    const struct
    {
        const char *account;
        int counterType;
        int partition;
    } accounts[] = { { kAgw, 7, 1 }, { kParted, 5, 2 }, { kT3, 9, 1 }, { kOther, 1, 1 } };
    for (const auto &a : accounts) {
        TSFundAccountField record {};
        setText(record.FundAccount, a.account);
        setText(record.AssetProp, "0");
        store->AddFundAccount(record);
        store->setFundAccountInfo(QString::fromLatin1(a.account), "0", TSCounterTypeEnum(a.counterType));
        store->setFundAccountProp(QString::fromLatin1(a.account), a.partition);
    }
    storeFund(kAgw, 0, 5000);
    storeFund(kAgw, 1, 20000);
    storeFund(kParted, 0, 9000, 3000, 6000);
    storeFund(kParted, 1, 1000);
    storeFund(kT3, 1, 700);
}

// The process trade session connected to a loopback gateway that answers nothing unless told to.
struct TradeLink
{
    vextest::TradeGateway gateway;

    explicit TradeLink(bool tls = true)
        : gateway(vextest::TradeGateway::Options { tls, false })
    {
    }

    bool start()
    {
        if (!gateway.caFile().isEmpty())
            qputenv("SSL_CERT_FILE", gateway.caFile().toLocal8Bit());
        VexBizLogic *session = VexBizLogic::GetInstance();
        session->init(QStringLiteral("127.0.0.1"), QString::number(gateway.port()), QString());
        session->connect();
        return QTest::qWaitFor([&] { return session->GetConnectStatus(); }, vextest::waitBound());
    }

    // Waits until every request sent on the session so far has reached the gateway, so that counts read next
    // start after them: a page closing at the end of a test may just have sent its follow-up queries. One more
    // query, sent behind them on the same connection, marks the point.
    bool settle()
    {
        const QByteArray id = "settle-" + QByteArray::number(++marks);
        TSQueryBalanceField mark {};
        setText(mark.requestParams.fundAccount, "SETTLE");
        setText(mark.requestParams.clientSeqId, id);
        VexBizLogic::GetInstance()->sendBalanceQryReq(mark);
        return QTest::qWaitFor(
            [&] {
                const QList<vextest::ReceivedMessage> received = gateway.received();
                for (auto it = received.crbegin(); it != received.crend(); ++it)
                    if (it->envelope.messagetype() == pb::QueryBalanceRequestMsg
                        && it->envelope.querybalancerequest().requestparams().clientseqid() == id.toStdString())
                        return true;
                return false;
            },
            vextest::waitBound());
    }

private:
    int marks = 0;
};

// The nth request of a type the gateway received (1-based), or an empty envelope.
inline pb::KalMessage request(vextest::TradeGateway &gateway, int type, int nth = 1)
{
    const auto received = gateway.waitForMessage(type, nth);
    return received ? received->envelope : pb::KalMessage();
}

} // namespace fdtest
