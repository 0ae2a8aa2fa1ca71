// The credit contract re-query of the download service, over real TCP against the test trade gateway: margin
// orders of a watched credit account ask once per account and tick for its contracts and lending limits.

#include "FilebasketFixture.h"

#include <MessageIdentifiers.h>
#include <TradeGateway.h>
#include <VexBizLogic.h>
#include <VexBusinessData.h>
#include <download/FileDownloadService.h>

#include <QTemporaryDir>
#include <QtTest>

using namespace filebasket;
using namespace fbtest;
namespace pb = com::halvanesec::trellon::plenwise::model;

class tst_DownloadRequery : public QObject
{
    Q_OBJECT

    vextest::TradeGateway m_gateway { vextest::TradeGateway::Options { true, false } };

    void addOrder(const QByteArray &account, const QByteArray &entrustNo, int side, bool credit)
    {
        TSEntrustEntityField o {};
        setText(o.custId, account);
        setText(o.entrustNo, entrustNo);
        o.side = TSSideEnum(side);
        o.ordStatus = TSOrderStatusEnum(2);
        credit ? VexBusinessData::GetInstance()->AddKalCreditOrder(o) : VexBusinessData::GetInstance()->AddKalOrder(o);
    }
    static QVariantMap update(const QString &account, const QString &entrustNo, const QString &assetProp)
    {
        return { { KEY_FUND_ACCOUNT, account }, { KEY_ENTRUST_NO, entrustNo }, { KEY_ASSET_PROP, assetProp } };
    }

private slots:
    void initTestCase()
    {
        seedStore();
        qputenv("SSL_CERT_FILE", m_gateway.caFile().toLocal8Bit());
        VexBizLogic *session = VexBizLogic::GetInstance();
        session->init(QStringLiteral("127.0.0.1"), QString::number(m_gateway.port()), QString());
        session->connect();
        QVERIFY(QTest::qWaitFor([&] { return session->GetConnectStatus(); }, vextest::waitBound()));
    }

    void marginOrdersAskOncePerAccount()
    {
        QTemporaryDir dir;
        DownloadFileState state;
        FileDownloadService::Options options;
        options.startWriterThread = false;
        options.startTimers = false;
        options.state = &state;
        FileDownloadService service(options);
        service.setDownloadDir(dir.path());
        FundAccountOptionData contract;
        contract.bContract = true;
        service.onAccountOptionChanged({ { kCredit, contract }, { kSpot, contract } });
        addOrder(kCredit, "M1", 14, true); // margin buy
        addOrder(kCredit, "M2", 15, true); // sell to repay
        addOrder(kCredit, "B1", 1, true); // plain buy: no query
        addOrder(kSpot, "S1", 14, false); // ordinary account: no query
        service.onOrderStatusUpdated(update(kCredit, "M1", "7"));
        service.onOrderStatusUpdated(update(kCredit, "M2", "7"));
        service.onOrderStatusUpdated(update(kCredit, "M1", "7"));
        service.onOrderStatusUpdated(update(kCredit, "B1", "7"));
        service.onOrderStatusUpdated(update(kSpot, "S1", "0"));
        const int contracts = m_gateway.receivedCount(pb::CreditContractInfoQueryRequestMsg);
        const int limits = m_gateway.receivedCount(pb::MarginSecuritiesLendingMinLimitQueryRequestMsg);
        service.onTimerContractDetailTimeout();

        const auto second = m_gateway.waitForMessage(pb::CreditContractInfoQueryRequestMsg, contracts + 2);
        QVERIFY(second);
        const auto first = m_gateway.waitForMessage(pb::CreditContractInfoQueryRequestMsg, contracts + 1);
        const auto &a = first->envelope.creditcontractinfoqueryrequest();
        const auto &b = second->envelope.creditcontractinfoqueryrequest();
        QCOMPARE(int(a.creditidentification()), 1);
        QCOMPARE(int(b.creditidentification()), 2);
        QCOMPARE(QString::fromStdString(a.requestparams().fundaccount()), QString(kCredit));
        QCOMPARE(QString::fromStdString(a.requestparams().assetprop()), QStringLiteral("7"));
        QVERIFY(!a.requestparams().clientseqid().empty());
        QVERIFY(a.requestparams().clientseqid() != b.requestparams().clientseqid());
        const auto limit = m_gateway.waitForMessage(pb::MarginSecuritiesLendingMinLimitQueryRequestMsg, limits + 1);
        QVERIFY(limit);
        QCOMPARE(int(limit->envelope.marginsecuritieslendingminlimitqueryrequest().stockcredittype()), 2);
        QVERIFY(limit->envelope.marginsecuritieslendingminlimitqueryrequest().requestparams().clientseqid().empty());

        // The next tick with one more margin order sends one more batch; the count shows the first tick sent one.
        service.onOrderStatusUpdated(update(kCredit, "M2", "7"));
        service.onTimerContractDetailTimeout();
        QVERIFY(m_gateway.waitForMessage(pb::MarginSecuritiesLendingMinLimitQueryRequestMsg, limits + 2));
        QCOMPARE(m_gateway.receivedCount(pb::CreditContractInfoQueryRequestMsg), contracts + 4);
        QCOMPARE(m_gateway.receivedCount(pb::MarginSecuritiesLendingMinLimitQueryRequestMsg), limits + 2);
    }
};

QTEST_GUILESS_MAIN(tst_DownloadRequery)
#include "tst_downloadrequery.moc"
