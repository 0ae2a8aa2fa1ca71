#include "TradeSessionFixture.h"

#include <QtTest>

using namespace tradetest;

namespace {

const QStringList kTypes { MSG_STOCK_QUERY_REPLY, EVT_OMS_POSITION_UPDATED, EVT_CREDIT_POSITION_UPDATED };

struct Position
{
    QByteArray code;
    int market;
    double total;
    double available;
    double marketValue;
    double floatPl;
};

void fillEntity(model::InnerQueryStockResponse *p, const Position &pos, const QString &fundAccount)
{
    p->set_securitycode(pos.code.toStdString());
    p->set_securityname("浦发银行");
    p->set_stockacc("A123");
    p->set_marketcode(static_cast<model::MarketCode>(pos.market));
    p->set_totalquantity(pos.total);
    p->set_availablequantity(pos.available);
    p->set_marketvalue(pos.marketValue);
    p->set_floatpl(pos.floatPl);
    p->set_fundaccount(fundAccount.toStdString());
}

KalMessage stockReply(
    const QString &fundAccount, const QList<Position> &positions, const char *kind = "0", int errorCode = 0)
{
    KalMessage m;
    m.set_messagetype(model::QueryStockResponseMsg);
    auto *r = m.mutable_querystockresponse();
    r->mutable_responseparams()->set_fundaccount(fundAccount.toStdString());
    r->mutable_responseparams()->set_clientseqid("seq-" + fundAccount.toStdString());
    r->mutable_responseparams()->set_assetprop(kind);
    r->mutable_responseparams()->set_errorcode(errorCode);
    for (const Position &pos : positions)
        fillEntity(r->add_innerquerystockresponse(), pos, fundAccount);
    return m;
}

KalMessage sharePush(const QString &fundAccount, const Position &pos, double costPrice = 0, const char *kind = "")
{
    KalMessage m;
    m.set_messagetype(model::TrellonTransactionPushMsg);
    m.mutable_trellontransactionpush()->set_messagetype(model::SharePush);
    auto *s = m.mutable_trellontransactionpush()->mutable_shareentity();
    s->set_securitycode(pos.code.toStdString());
    s->set_stockacc("A123");
    s->set_marketcode(static_cast<model::MarketCode>(pos.market));
    s->set_totalquantity(pos.total);
    s->set_availablequantity(pos.available);
    s->set_marketvalue(pos.marketValue);
    s->set_floatpl(pos.floatPl);
    s->set_costprice(costPrice);
    s->set_fundaccount(fundAccount.toStdString());
    s->set_timestamp(1);
    s->set_assetprop(kind);
    return m;
}

TSShareEntityField storedShare(const QString &fundAccount, const QString &symbol)
{
    TSShareEntityField share {};
    VexBusinessData::GetInstance()->GetKalShareBySymbol(fundAccount, symbol, share);
    return share;
}

} // namespace

Q_DECLARE_METATYPE(Position)

class tst_VexBizLogicPositions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void queryReplyStoresOnlyMovedPositions();
    void changeRule_data();
    void changeRule();
    void accountKinds_data();
    void accountKinds();
    void failedQueryPostsNothing();
    void maxOrderQuantityIsRelayed();

private:
    std::unique_ptr<TradeSession> m_session;
    int m_accounts = 0;
};

void tst_VexBizLogicPositions::initTestCase()
{
    m_session = std::make_unique<TradeSession>(kTypes);
    QVERIFY(m_session->start());
}

void tst_VexBizLogicPositions::queryReplyStoresOnlyMovedPositions()
{
    const QString account = QStringLiteral("P-query");
    QList<Position> positions;
    for (int i = 0; i < 20; ++i)
        positions << Position { QByteArray::number(600000 + i), 101, 1000, 1000, 10000, 50 };
    QVERIFY(m_session->deliver(stockReply(account, positions)));
    QCOMPARE(m_session->bus.of(EVT_OMS_POSITION_UPDATED).size(), 20);
    m_session->bus.clear();

    positions[3].available -= 2; // more than one share
    positions[11].marketValue += 1.5; // more than one unit of value
    positions[12].marketValue += 0.5; // not enough
    QVERIFY(m_session->deliver(stockReply(account, positions)));
    QCOMPARE(m_session->postedTypes(),
        QStringList({ EVT_OMS_POSITION_UPDATED, EVT_OMS_POSITION_UPDATED, MSG_STOCK_QUERY_REPLY }));
    const QList<Posting> posted = m_session->postings();
    QCOMPARE(posted[0].payload.value(KEY_SECURITY).toString(), QStringLiteral("600003"));
    QCOMPARE(posted[1].payload.value(KEY_SECURITY).toString(), QStringLiteral("600011"));
    QCOMPARE(posted[0].source, QStringLiteral("seq-P-query"));
    QCOMPARE(posted[0].payload.value(KEY_FUND_ACCOUNT).toString(), account);
    QCOMPARE(posted[0].payload.value(KEY_STOCK_ACCOUNT).toString(), QStringLiteral("A123"));
    QCOMPARE(posted[2].source, QStringLiteral("seq-P-query"));
    QCOMPARE(posted[2].payload.value(KEY_FUND_ACCOUNT).toString(), account);
    QCOMPARE(double(storedShare(account, QStringLiteral("600012.101")).marketValue), 10000.0);
    QCOMPARE(double(storedShare(account, QStringLiteral("600011.101")).marketValue), 10001.5);

    // A reply with no positions posts only its end.
    m_session->bus.clear();
    QVERIFY(m_session->deliver(stockReply(account, {})));
    QCOMPARE(m_session->postedTypes(), QStringList { MSG_STOCK_QUERY_REPLY });
}

void tst_VexBizLogicPositions::changeRule_data()
{
    QTest::addColumn<Position>("moved");
    QTest::addColumn<double>("costPrice");
    QTest::addColumn<bool>("stored");
    const Position base { "000001", 102, 500, 500, 6000, 20 };

    QTest::newRow("market value by 0.5") << Position { "000001", 102, 500, 500, 6000.5, 20 } << 0.0 << false;
    QTest::newRow("exactly one share") << Position { "000001", 102, 501, 500, 6000, 20 } << 0.0 << false;
    QTest::newRow("total quantity by 2") << Position { "000001", 102, 502, 500, 6000, 20 } << 0.0 << true;
    QTest::newRow("float profit by -1.01") << Position { "000001", 102, 500, 500, 6000, 18.99 } << 0.0 << true;
    QTest::newRow("cost price alone") << base << 9.99 << false;
}

void tst_VexBizLogicPositions::changeRule()
{
    QFETCH(Position, moved);
    QFETCH(double, costPrice);
    QFETCH(bool, stored);
    const QString account = QStringLiteral("P-rule-%1").arg(++m_accounts);
    const Position base { "000001", 102, 500, 500, 6000, 20 };

    // Never seen before: stored and announced, under the push's own account.
    m_session->bus.clear();
    QVERIFY(m_session->deliver(sharePush(account, base)));
    QCOMPARE(m_session->postedTypes(), QStringList { EVT_OMS_POSITION_UPDATED });
    QCOMPARE(m_session->postings().first().source, account);
    QCOMPARE(m_session->postings().first().payload.value(KEY_MARKET_CODE), QVariant(QStringLiteral("102")));

    m_session->bus.clear();
    QVERIFY(m_session->deliver(sharePush(account, moved, costPrice)));
    QCOMPARE(m_session->postedTypes().size(), stored ? 1 : 0);
    const TSShareEntityField share = storedShare(account, QStringLiteral("000001.102"));
    QCOMPARE(double(share.totalQuantity), stored ? moved.total : base.total);
    QCOMPARE(double(share.costPrice), 0.0);
}

void tst_VexBizLogicPositions::accountKinds_data()
{
    QTest::addColumn<QByteArray>("kind");
    QTest::addColumn<QStringList>("posted");
    QTest::newRow("empty kind counts as spot")
        << QByteArray("") << QStringList { EVT_OMS_POSITION_UPDATED, MSG_STOCK_QUERY_REPLY };
    QTest::newRow("credit") << QByteArray("7") << QStringList { EVT_CREDIT_POSITION_UPDATED, MSG_STOCK_QUERY_REPLY };
    QTest::newRow("other kinds are stored, not announced") << QByteArray("5") << QStringList { MSG_STOCK_QUERY_REPLY };
}

void tst_VexBizLogicPositions::accountKinds()
{
    QFETCH(QByteArray, kind);
    QFETCH(QStringList, posted);
    const QString account = QStringLiteral("P-kind-%1").arg(++m_accounts);
    m_session->bus.clear();
    QVERIFY(m_session->deliver(stockReply(account, { { "600000", 101, 0, 0, 0, 0 } }, kind.constData())));
    QCOMPARE(m_session->postedTypes(), posted);
    if (posted.size() > 1)
        QCOMPARE(m_session->postings().first().payload.value(KEY_MARKET_CODE), QVariant(QStringLiteral("101")));
    TSShareEntityField share {};
    QCOMPARE(VexBusinessData::GetInstance()->GetKalShareBySymbol(account, QStringLiteral("600000.101"), share), 1);
}

void tst_VexBizLogicPositions::failedQueryPostsNothing()
{
    m_session->bus.clear();
    QVERIFY(m_session->deliver(stockReply(QStringLiteral("P-fail"), { { "600000", 101, 9, 9, 9, 9 } }, "0", 77)));
    QVERIFY(m_session->postings().isEmpty());
    TSShareEntityField share {};
    QCOMPARE(VexBusinessData::GetInstance()->GetKalShareBySymbol(
                 QStringLiteral("P-fail"), QStringLiteral("600000.101"), share),
        0);
}

void tst_VexBizLogicPositions::maxOrderQuantityIsRelayed()
{
    KalMessage m;
    m.set_messagetype(model::MaxOrderQtyQueryResponseMsg);
    auto *r = m.mutable_maxorderqtyqueryreply();
    r->mutable_responseparams()->set_errorcode(31);
    r->mutable_responseparams()->set_errormessage("可用资金不足");
    r->mutable_responseparams()->set_clientseqid("ask-1");
    r->mutable_responseparams()->set_fundaccount("P-max");
    r->mutable_responseparams()->set_stockacc("A9");
    r->set_maxorderqty(300);
    r->set_theoreticalorderqty(400);
    m_session->bus.clear();
    QVERIFY(m_session->deliver(m));
    const QList<Posting> posted = m_session->postings();
    QCOMPARE(posted.size(), 1);
    QCOMPARE(posted[0].handler, QStringLiteral("msg"));
    QCOMPARE(posted[0].source, QString());
    const QVariantMap p = posted[0].payload;
    QCOMPARE(p.value(KEY_ERROR_CODE), QVariant(31));
    QCOMPARE(p.value(KEY_ERROR_MESSAGE).toString(), QStringLiteral("可用资金不足"));
    QCOMPARE(p.value(KEY_CLIENT_SEQ_ID).toString(), QStringLiteral("ask-1"));
    QCOMPARE(p.value(KEY_FUND_ACCOUNT).toString(), QStringLiteral("P-max"));
    QCOMPARE(p.value(KEY_STOCK_ACCOUNT).toString(), QStringLiteral("A9"));
    QCOMPARE(p.value(KEY_MAX_ORDER_QTY).toDouble(), 300.0);
    QCOMPARE(p.value(KEY_THEORETICAL_ORDER_QTY).toDouble(), 400.0);
}

QTEST_GUILESS_MAIN(tst_VexBizLogicPositions)
#include "tst_vexbizlogicpositions.moc"
