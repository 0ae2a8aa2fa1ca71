#include "KalMDGateway.pb.h"
#include "QuoteDecoders.h"
#include "RecordingQuoteSpi.h"

#include <QtTest>

#include <cstring>

namespace model = com::halvanesec::trellon::kal::model;
namespace mdc = com::halvanesec::mdc::model;
using quotelink::MDMessage;

namespace {

mdc::SecurityRecord makeRecord(int recordType, int level, int securityType, int source, const char *mdTime)
{
    mdc::SecurityRecord r;
    r.set_recordtype(static_cast<mdc::ERecordType>(recordType));
    r.set_datalevel(static_cast<mdc::EDataLevel>(level));
    r.set_securitytype(static_cast<mdc::ESecurityType>(securityType));
    r.set_securityidsource(static_cast<mdc::ESecurityIDSource>(source));
    r.set_securityid("600000");
    r.set_symbol("浦发银行");
    r.set_mdtime(mdTime);
    return r;
}

MDMessage push(const mdc::SecurityRecord &record, quint32 ret = 0)
{
    MDMessage m;
    m.set_messagetype(model::MDRecordPushMsg);
    m.mutable_mdrecordpush()->mutable_result()->set_ret_value(ret);
    *m.mutable_mdrecordpush()->mutable_record() = record;
    return m;
}

template <typename Wire> void addLevels(Wire *w, double bidQty, double askQty)
{
    auto *bid = w->add_buyentry();
    bid->set_price(10.5);
    bid->set_orderqty(bidQty);
    bid->add_buy1orderdetail(100);
    bid->add_buy1orderdetail(200);
    auto *ask = w->add_sellentry();
    ask->set_price(10.6);
    ask->set_orderqty(askQty);
    ask->add_sell1orderdetail(300);
    w->set_totalbidqty(bidQty);
    w->set_totalofferqty(askQty);
    w->set_totalvolumetrade(5000);
}

SMDSecurityItem item(const char *id, int source, int filter)
{
    SMDSecurityItem it {};
    std::strncpy(it.security_id, id, sizeof it.security_id - 1);
    it.security_source = source;
    it.dataFilter = filter;
    return it;
}

} // namespace

class tst_QuoteDecoders : public QObject
{
    Q_OBJECT

private slots:
    void itemRule_data();
    void itemRule();
    void keys_data();
    void keys();
    void malformedKeysAreRefused_data();
    void malformedKeysAreRefused();
    void timeGate_data();
    void timeGate();
    void snapshotUnits_data();
    void snapshotUnits();
    void pushFilter_data();
    void pushFilter();
    void tradeQtyUnits_data();
    void tradeQtyUnits();
    void snapshotWithoutStockBlockIsZero();
    void textIsCutOnCharacterBoundaries_data();
    void textIsCutOnCharacterBoundaries();
    void recordsQueryReplyCopiesEveryRecord();
    void recordsQueryReplyWithoutRecords();
    void issueConstantsReply_data();
    void issueConstantsReply();
    void issueConstantAndQztRecords();
    void heartbeatReachesNoCallback();
    void decodersWithoutSpiDoNotCrash();
};

void tst_QuoteDecoders::itemRule_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<int>("filter");
    QTest::addColumn<int>("sentSource");
    QTest::addColumn<int>("sentFilter");
    QTest::addColumn<int>("callerFilter");

    QTest::newRow("filter 0 is sent as 1 and rewritten") << 101 << 0 << 101 << 1 << 1;
    QTest::newRow("source 104 is sent as 0") << 104 << 1 << 0 << 1 << 1;
    QTest::newRow("negative source is sent as 0") << -101 << 2 << 0 << 2 << 2;
    QTest::newRow("filter 5 is sent as 0, caller keeps 5") << 102 << 5 << 102 << 0 << 5;
    QTest::newRow("level-two-plus filter 8 stays") << 103 << 8 << 103 << 8 << 8;
    QTest::newRow("filter 9 stays") << 102 << 9 << 102 << 9 << 9;
    QTest::newRow("filter 3 stays") << 101 << 3 << 101 << 3 << 3;
    QTest::newRow("filter -1 is sent as 0") << 101 << -1 << 101 << 0 << -1;
}

void tst_QuoteDecoders::itemRule()
{
    QFETCH(int, source);
    QFETCH(int, filter);
    SMDSecurityItem it = item("000001", source, filter);
    model::SecurityInfo info;
    quotelink::applyItemRule(it, info);
    QFETCH(int, sentSource);
    QFETCH(int, sentFilter);
    QFETCH(int, callerFilter);
    QCOMPARE(info.security_id(), std::string("000001"));
    QCOMPARE(static_cast<int>(info.security_source()), sentSource);
    QCOMPARE(static_cast<int>(info.datafilter()), sentFilter);
    QCOMPARE(int(it.dataFilter), callerFilter);
    QCOMPARE(info.subscribetype(), 0u);
}

void tst_QuoteDecoders::keys_data()
{
    QTest::addColumn<QByteArray>("id");
    QTest::addColumn<int>("source");
    QTest::addColumn<int>("filter");
    QTest::addColumn<QString>("key");

    QTest::newRow("plain") << QByteArray("600000") << 101 << 1 << QStringLiteral("600000.101.1");
    QTest::newRow("filter 0 keys as 1") << QByteArray("000001") << 102 << 0 << QStringLiteral("000001.102.1");
    QTest::newRow("negative source is unsigned") << QByteArray("1") << -1 << 8 << QStringLiteral("1.4294967295.8");
    QTest::newRow("id with dots") << QByteArray("a.b.c") << 103 << 2 << QStringLiteral("a.b.c.103.2");
    QTest::newRow("id with a placeholder") << QByteArray("x%2y") << 101 << 1 << QStringLiteral("x%2y.101.1");
    QTest::newRow("Latin-1 id") << QByteArray("\xe9t\xe9") << 101 << 1 << QStringLiteral("\u00e9t\u00e9.101.1");
}

void tst_QuoteDecoders::keys()
{
    QFETCH(QByteArray, id);
    QFETCH(int, source);
    QFETCH(int, filter);
    QFETCH(QString, key);
    SMDSecurityItem it = item(id.constData(), source, filter);
    if (it.dataFilter == 0)
        it.dataFilter = 1; // the subscription path rewrites before it keys
    QCOMPARE(quotelink::subscriptionKey(it), key);

    SMDSecurityItem back {};
    QVERIFY(quotelink::itemFromKey(key, back));
    QCOMPARE(QByteArray(back.security_id), id);
    QCOMPARE(quotelink::subscriptionKey(back), key);
}

void tst_QuoteDecoders::malformedKeysAreRefused_data()
{
    QTest::addColumn<QString>("key");
    QTest::newRow("empty") << QString();
    QTest::newRow("no dots") << QStringLiteral("600000");
    QTest::newRow("one dot") << QStringLiteral("600000.101");
    QTest::newRow("letters for the source") << QStringLiteral("600000.abc.1");
    QTest::newRow("letters for the filter") << QStringLiteral("600000.101.x");
}

void tst_QuoteDecoders::malformedKeysAreRefused()
{
    QFETCH(QString, key);
    SMDSecurityItem it {};
    QVERIFY(!quotelink::itemFromKey(key, it));
}

void tst_QuoteDecoders::timeGate_data()
{
    QTest::addColumn<QByteArray>("mdTime");
    QTest::addColumn<bool>("passes");
    QTest::newRow("09:30 passes") << QByteArray("093000000") << true;
    QTest::newRow("one ms before 08:40 is dropped") << QByteArray("083959999") << false;
    QTest::newRow("08:40:00.000 passes") << QByteArray("084000000") << true;
    QTest::newRow("last ms of the day passes") << QByteArray("235959999") << true;
    QTest::newRow("midnight is dropped") << QByteArray("000000000") << false;
    QTest::newRow("colon format is dropped") << QByteArray("09:30:00") << false;
    QTest::newRow("missing leading zero is dropped") << QByteArray("93000000") << false;
    QTest::newRow("trailing digit is dropped") << QByteArray("0930000000") << false;
    QTest::newRow("hour 24 is dropped") << QByteArray("240000000") << false;
    QTest::newRow("minute 60 is dropped") << QByteArray("096000000") << false;
    QTest::newRow("second 60 is dropped") << QByteArray("093060000") << false;
    QTest::newRow("sign is dropped") << QByteArray("+93000000") << false;
    QTest::newRow("empty is dropped") << QByteArray() << false;
}

void tst_QuoteDecoders::timeGate()
{
    QFETCH(QByteArray, mdTime);
    QFETCH(bool, passes);
    QCOMPARE(quotelink::passesTimeGate(mdTime.toStdString()), passes);

    // The same gate decides whether a level-two stock snapshot is delivered.
    RecordingQuoteSpi spi;
    quotelink::decodeRecordPush(push(makeRecord(1, 2, 2, 101, mdTime.constData())), &spi);
    QCOMPARE(spi.snapshots.size(), passes ? std::size_t(1) : std::size_t(0));
}

void tst_QuoteDecoders::snapshotUnits_data()
{
    QTest::addColumn<int>("securityType");
    QTest::addColumn<int>("source");
    QTest::addColumn<double>("bidQty");
    QTest::addColumn<double>("askQty");
    QTest::addColumn<double>("totalBid");
    QTest::addColumn<double>("totalVolume");

    QTest::newRow("stock: levels and totals in lots of 100") << 2 << 101 << 12.0 << 3.0 << 12.0 << 50.0;
    QTest::newRow("fund: levels and totals in lots of 100") << 3 << 102 << 12.0 << 3.0 << 12.0 << 50.0;
    QTest::newRow("Shenzhen bond: levels divided by 10") << 4 << 102 << 120.0 << 30.0 << 1200.0 << 5000.0;
    QTest::newRow("Shanghai bond: as sent") << 4 << 101 << 1200.0 << 300.0 << 1200.0 << 5000.0;
}

void tst_QuoteDecoders::snapshotUnits()
{
    QFETCH(int, securityType);
    QFETCH(int, source);
    QFETCH(double, bidQty);
    QFETCH(double, askQty);
    QFETCH(double, totalBid);
    QFETCH(double, totalVolume);
    mdc::SecurityRecord r = makeRecord(1, 2, securityType, source, "093000000");
    if (securityType == 2)
        addLevels(r.mutable_stockrecord(), 1200, 300);
    else if (securityType == 3)
        addLevels(r.mutable_fundrecord(), 1200, 300);
    else
        addLevels(r.mutable_bondrecord(), 1200, 300);

    SSnapshotRecord s {};
    quotelink::fillSnapshot(r, s);
    const auto check = [&](const auto &block) {
        QCOMPARE(block.BuyEntry.size(), 1);
        QCOMPARE(block.SellEntry.size(), 1);
        QCOMPARE(+block.BuyEntry[0].Price, 10.5);
        QCOMPARE(+block.BuyEntry[0].OrderQty, bidQty);
        QCOMPARE(+block.SellEntry[0].OrderQty, askQty);
        QCOMPARE(+block.TotalBidQty, totalBid);
        QCOMPARE(+block.TotalVolumeTrade, totalVolume);
        // Order details are copied unconverted.
        QCOMPARE(block.BuyEntry[0].Buy1OrderDetail.size(), 2);
        QCOMPARE(block.BuyEntry[0].Buy1OrderDetail[1], 200.0);
        QCOMPARE(block.SellEntry[0].Sell1OrderDetail.size(), 1);
        QCOMPARE(block.SellEntry[0].Sell1OrderDetail[0], 300.0);
    };
    if (securityType == 2)
        check(s.stock);
    else if (securityType == 3)
        check(s.fund);
    else
        check(s.bond);
}

void tst_QuoteDecoders::pushFilter_data()
{
    QTest::addColumn<int>("recordType");
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("execType");
    QTest::addColumn<int>("snapshots");
    QTest::addColumn<int>("ticks");

    QTest::newRow("level-two snapshot is delivered") << 1 << 2 << 0 << 1 << 0;
    QTest::newRow("level-two-plus snapshot is delivered") << 1 << 3 << 0 << 1 << 0;
    QTest::newRow("level-one snapshot is dropped") << 1 << 1 << 0 << 0 << 0;
    QTest::newRow("snapshot without a level is dropped") << 1 << 0 << 0 << 0 << 0;
    QTest::newRow("transaction is delivered") << 2 << 2 << 70 << 0 << 1;
    QTest::newRow("cancelling transaction (exec 1) is dropped") << 2 << 2 << 1 << 0 << 0;
    QTest::newRow("commission is delivered whatever its exec type") << 3 << 2 << 1 << 0 << 1;
    QTest::newRow("index computation is dropped") << 4 << 2 << 0 << 0 << 0;
    QTest::newRow("record type 0 is dropped") << 0 << 2 << 0 << 0 << 0;
    QTest::newRow("record type 99 is dropped") << 99 << 2 << 0 << 0 << 0;
}

void tst_QuoteDecoders::pushFilter()
{
    QFETCH(int, recordType);
    QFETCH(int, level);
    QFETCH(int, execType);
    QFETCH(int, snapshots);
    QFETCH(int, ticks);
    mdc::SecurityRecord r = makeRecord(recordType, level, 2, 101, "100000000");
    r.mutable_transactionrecord()->set_exectype(execType);
    RecordingQuoteSpi spi;
    quotelink::decodeMessage(push(r, 7), &spi);
    QCOMPARE(int(spi.snapshots.size()), snapshots);
    QCOMPARE(int(spi.ticks.size()), ticks);
    if (!spi.snapshots.empty())
        QCOMPARE(+spi.snapshots[0].pushResult, 7u);
    if (!spi.ticks.empty())
        QCOMPARE(+spi.ticks[0].RecordType, recordType);
}

void tst_QuoteDecoders::tradeQtyUnits_data()
{
    QTest::addColumn<int>("securityType");
    QTest::addColumn<int>("source");
    QTest::addColumn<double>("sent");
    QTest::addColumn<double>("delivered");
    QTest::newRow("stock in lots") << 2 << 101 << 500.0 << 5.0;
    QTest::newRow("fund in lots") << 3 << 101 << 300.0 << 3.0;
    QTest::newRow("Shenzhen bond by 10") << 4 << 102 << 30.0 << 3.0;
    QTest::newRow("Shanghai bond as sent") << 4 << 101 << 30.0 << 30.0;
    QTest::newRow("index as sent") << 1 << 101 << 30.0 << 30.0;
}

void tst_QuoteDecoders::tradeQtyUnits()
{
    QFETCH(int, securityType);
    QFETCH(int, source);
    QFETCH(double, sent);
    QFETCH(double, delivered);
    mdc::SecurityRecord r = makeRecord(2, 2, securityType, source, "100000000");
    r.mutable_transactionrecord()->set_tradeqty(sent);
    r.mutable_transactionrecord()->set_tradeprice(3.25);
    RecordingQuoteSpi spi;
    quotelink::decodeRecordPush(push(r), &spi);
    QCOMPARE(spi.ticks.size(), std::size_t(1));
    QCOMPARE(+spi.ticks[0].transaction.TradeQty, delivered);
    QCOMPARE(+spi.ticks[0].transaction.TradePrice, 3.25);
    QCOMPARE(+spi.ticks[0].header.SecurityIDSource, source);
}

void tst_QuoteDecoders::snapshotWithoutStockBlockIsZero()
{
    mdc::SecurityRecord r = makeRecord(1, 2, 2, 101, "093000000");
    RecordingQuoteSpi spi;
    quotelink::decodeRecordPush(push(r), &spi);
    QCOMPARE(spi.snapshots.size(), std::size_t(1));
    const SStockRecord &stock = spi.snapshots[0].stock;
    QVERIFY(stock.BuyEntry.isEmpty());
    QVERIFY(stock.SellEntry.isEmpty());
    QCOMPARE(+stock.LastPx, 0.0);
    QCOMPARE(+stock.TotalVolumeTrade, 0.0);
    QCOMPARE(QByteArray(spi.snapshots[0].header.SecurityID), QByteArray("600000"));
}

void tst_QuoteDecoders::textIsCutOnCharacterBoundaries_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("kept");

    const QByteArray hundred(100, 'e');
    QTest::newRow("100 ASCII characters keep 63") << hundred << hundred.left(63);
    QTest::newRow("63 ASCII characters are kept whole") << hundred.left(63) << hundred.left(63);
    QTest::newRow("empty stays empty") << QByteArray() << QByteArray();
    // "a" + 3-byte characters: byte 63 would fall inside the 21st character, which is left out.
    const QByteArray chinese = QByteArray("a") + QString(40, QChar(0x884c)).toUtf8();
    QTest::newRow("three-byte characters are never split") << chinese << chinese.left(61);
    const QByteArray pairs = QByteArray("ab") + QString(40, QChar(0xe9)).toUtf8();
    QTest::newRow("two-byte characters are never split") << pairs << pairs.left(62);
}

void tst_QuoteDecoders::textIsCutOnCharacterBoundaries()
{
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, kept);
    const std::string text(value.constData(), static_cast<std::size_t>(value.size()));

    MDMessage login;
    login.set_messagetype(model::MDLoginReplyMsg);
    login.mutable_mdloginreply()->mutable_result()->set_err_message(text);
    login.mutable_mdloginreply()->set_sys_date(text);
    RecordingQuoteSpi spi;
    quotelink::decodeLoginReply(login, &spi);
    QCOMPARE(spi.logins.size(), std::size_t(1));
    QCOMPARE(QByteArray(spi.logins[0].err_message), kept);
    QCOMPARE(QByteArray(spi.logins[0].sys_date), kept);

    mdc::SecurityRecord r = makeRecord(1, 2, 2, 101, "093000000");
    r.set_symbol(text);
    r.set_tradingphasecode(text);
    r.mutable_commissionrecord()->set_side(text);
    SSnapshotRecord s {};
    quotelink::fillSnapshot(r, s);
    QCOMPARE(QByteArray(s.header.Symbol), kept);
    // The phase code has room for 3 bytes only.
    QVERIFY(std::strlen(s.header.TradingPhaseCode) <= 3);
    QVERIFY(QString::fromUtf8(s.header.TradingPhaseCode).toUtf8() == QByteArray(s.header.TradingPhaseCode));
    SOnebyoneRecord o {};
    r.set_recordtype(mdc::Commission);
    quotelink::fillOnebyone(r, o);
    QCOMPARE(QByteArray(o.commission.Side), kept);
}

void tst_QuoteDecoders::recordsQueryReplyCopiesEveryRecord()
{
    MDMessage m;
    m.set_messagetype(model::MDRecordsQueryReplyMsg);
    auto *reply = m.mutable_mdrecordsqueryreply();
    reply->mutable_result()->set_ret_value(1);
    reply->mutable_result()->set_user_id("u1");
    reply->mutable_result()->set_err_message(std::string(80, 'x'));
    // No time, level or type filter on query records.
    mdc::SecurityRecord stock = makeRecord(1, 1, 2, 101, "070000000");
    addLevels(stock.mutable_stockrecord(), 1200, 300);
    auto *sw = stock.add_securityswitch();
    sw->set_key(7);
    sw->set_value(true);
    *reply->add_record() = stock;
    mdc::SecurityRecord fund = makeRecord(4, 0, 3, 102, "");
    addLevels(fund.mutable_fundrecord(), 600, 100);
    fund.mutable_transactionrecord()->set_tradeqty(300);
    *reply->add_record() = fund;

    RecordingQuoteSpi spi;
    quotelink::decodeMessage(m, &spi);
    QCOMPARE(spi.queryReplies.size(), std::size_t(1));
    const SMDRecordsQueryReply &r = spi.queryReplies[0];
    QCOMPARE(r.records.size(), 2);
    QCOMPARE(+r.ret_value, 1u);
    QCOMPARE(QByteArray(r.user_id), QByteArray("u1"));
    QCOMPARE(int(std::strlen(r.err_message)), 63);
    QCOMPARE(+r.records[0].SecurityType, 2);
    QCOMPARE(+r.records[0].stock.BuyEntry[0].OrderQty, 12.0);
    QCOMPARE(r.records[0].SecuritySwitch.size(), 1);
    QCOMPARE(+r.records[0].SecuritySwitch[0].Key, 7);
    QVERIFY(r.records[0].SecuritySwitch[0].Value);
    QCOMPARE(QByteArray(r.records[0].MDTime), QByteArray("070000000"));
    QCOMPARE(+r.records[1].RecordType, 4);
    QCOMPARE(+r.records[1].fund.BuyEntry[0].OrderQty, 6.0);
    QCOMPARE(+r.records[1].transaction.TradeQty, 3.0);
    QCOMPARE(+r.records[1].SecurityIDSource, 102);
}

void tst_QuoteDecoders::recordsQueryReplyWithoutRecords()
{
    MDMessage m;
    m.set_messagetype(model::MDRecordsQueryReplyMsg);
    m.mutable_mdrecordsqueryreply();
    RecordingQuoteSpi spi;
    quotelink::decodeMessage(m, &spi);
    QCOMPARE(spi.queryReplies.size(), std::size_t(1));
    QCOMPARE(+spi.queryReplies[0].records.count, 0);
    QVERIFY(!spi.queryReplies[0].records.items);
}

void tst_QuoteDecoders::issueConstantsReply_data()
{
    QTest::addColumn<int>("issues");
    QTest::newRow("three issues") << 3;
    QTest::newRow("no issues") << 0;
}

void tst_QuoteDecoders::issueConstantsReply()
{
    QFETCH(int, issues);
    MDMessage m;
    m.set_messagetype(model::QueryIssueConstantsReplyMsg);
    auto *reply = m.mutable_queryissueconstantsreply()->mutable_issuesreply();
    reply->set_replycode(5);
    for (int i = 0; i < issues; ++i) {
        auto *issue = reply->add_issue();
        issue->set_securityid(std::to_string(600000 + i));
        issue->set_securityidsource("101");
        issue->set_symbol(std::string(70, 's'));
        issue->set_price(1.5 + i);
    }
    RecordingQuoteSpi spi;
    quotelink::decodeMessage(m, &spi);
    QCOMPARE(spi.issuesReplies.size(), std::size_t(1));
    const IssuesCopy &copy = spi.issuesReplies[0];
    QCOMPARE(+copy.count, issues);
    QCOMPARE(+copy.replyCode, 5);
    QCOMPARE(int(copy.items.size()), issues);
    for (int i = 0; i < issues; ++i) {
        QCOMPARE(QByteArray(copy.items[i].SecurityID), QByteArray::number(600000 + i));
        QCOMPARE(int(std::strlen(copy.items[i].Symbol)), 63);
        QCOMPARE(+copy.items[i].Price, 1.5 + i);
    }
}

void tst_QuoteDecoders::issueConstantAndQztRecords()
{
    RecordingQuoteSpi spi;
    MDMessage issue;
    issue.set_messagetype(model::QueryIssueConstantReplyMsg);
    auto *ir = issue.mutable_queryissueconstantreply();
    ir->mutable_commonresult()->set_ret_value(1);
    ir->mutable_issuereply()->set_replycode(-3);
    ir->mutable_issuereply()->set_errmsg("not found");
    ir->mutable_issuereply()->mutable_issue()->set_kpmrsecurityid("600000.SH");
    quotelink::decodeMessage(issue, &spi);
    QCOMPARE(spi.issueReplies.size(), std::size_t(1));
    QCOMPARE(+spi.issueReplies[0].replyCode, -3);
    QCOMPARE(QByteArray(spi.issueReplies[0].errMsg), QByteArray("not found"));
    QCOMPARE(QByteArray(spi.issueReplies[0].issue.KPMRSecurityID), QByteArray("600000.SH"));

    MDMessage data;
    data.set_messagetype(model::QZTSubscribeDataReplyMsg);
    auto *q = data.mutable_qztsubscribedatareply()->mutable_qztsecurityrecord();
    q->set_securitycode("300750");
    q->set_marketcode(model::XSHE);
    q->set_lastpx(210.5);
    q->set_mdtime("093000000");
    quotelink::decodeMessage(data, &spi);
    QCOMPARE(spi.qztRecords.size(), std::size_t(1));
    QCOMPARE(QByteArray(spi.qztRecords[0].record.securityCode), QByteArray("300750"));
    QCOMPARE(+spi.qztRecords[0].record.marketCode, 102);
    QCOMPARE(+spi.qztRecords[0].record.lastPx, 210.5);

    MDMessage sub;
    sub.set_messagetype(model::MDQZTSubscribeReplyMsg);
    sub.mutable_mdqztsubscribereply()->mutable_result()->set_ret_value(9);
    quotelink::decodeMessage(sub, &spi);
    QCOMPARE(spi.qztReplies.size(), std::size_t(1));
    QCOMPARE(+spi.qztReplies[0].ret_value, 9u);
}

void tst_QuoteDecoders::heartbeatReachesNoCallback()
{
    MDMessage hb;
    hb.set_messagetype(model::MDHeartbeatMsg);
    hb.mutable_mdheartbeat()->mutable_param()->set_user_id("x");
    RecordingQuoteSpi spi;
    quotelink::decodeMessage(hb, &spi);
    QVERIFY(spi.logins.empty() && spi.subReplies.empty() && spi.snapshots.empty() && spi.notices.empty());
    QVERIFY(quotelink::hasDecoder(model::MDHeartbeatMsg));
    QVERIFY(!quotelink::hasDecoder(model::MDSubscribeReqMsg));
    QVERIFY(!quotelink::hasDecoder(model::MDQueryTaskReplyMsg));
}

void tst_QuoteDecoders::decodersWithoutSpiDoNotCrash()
{
    mdc::SecurityRecord r = makeRecord(1, 2, 2, 101, "093000000");
    addLevels(r.mutable_stockrecord(), 100, 100);
    quotelink::decodeMessage(push(r), nullptr);
    MDMessage m;
    m.set_messagetype(model::QueryIssueConstantsReplyMsg);
    m.mutable_queryissueconstantsreply()->mutable_issuesreply()->add_issue();
    quotelink::decodeMessage(m, nullptr);
}

QTEST_GUILESS_MAIN(tst_QuoteDecoders)
#include "tst_quotedecoders.moc"
