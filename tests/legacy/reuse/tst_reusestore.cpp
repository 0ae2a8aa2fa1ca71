// The store adapter over today's store: the mapping table of the older plain family, the record copies, and
// the account records that never carry a password.

#include <LegacyBusinessData.h>
#include <LegacyText.h>
#include <VexBusinessData.h>

#include <QtTest>

#include <cstring>

// Seeds the process-wide VexBusinessData store with an account, a user, orders, a deal and a
// share, then reads them back through LegacyBusinessData and compares the older kal and plain
// records field by field. Code conversions are also checked directly from data tables, without
// going through the store. Qt Test runs the slots in the order they are declared, and nothing here
// empties the store between them. What one slot adds is therefore still there for the next, so
// recordsFromTodaysStore, which expects exactly one order, has to stay ahead of
// visitsHandOverWhatTheGettersAppend, which adds 300.
class tst_ReuseStore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void plainStatus_data();
    void plainStatus();
    void plainCodes_data();
    void plainCodes();
    void orderNumbers_data();
    void orderNumbers();
    void recordsFromTodaysStore();
    void visitsHandOverWhatTheGettersAppend();
    void missingRecordsLeaveTheCallersRecord();
    void noPasswordInAccountRecords();
    void longTextsAreCutOnACharacterBoundary();
};

namespace {

// The records below spell the same account as the literal 10880001. Both must change together, or
// the lookups by account find nothing.
const QString kAccount = QStringLiteral("10880001");

// Builds a sell order that is partly filled, 300 of 1000, and differs between calls only in its
// entrust number. Tests overwrite single fields afterwards when they need another case.
TSEntrustEntityField order(const char *entrustNo)
{
    // Zeroing the whole record makes every field not set below read as zero or empty text instead
    // of stack garbage.
    TSEntrustEntityField o {};
    RecordText::fill(o.custId, "10880001");
    RecordText::fill(o.entrustNo, entrustNo);
    RecordText::fill(o.securityCode, "600000");
    RecordText::fill(o.stockAcc, "A123");
    RecordText::fill(o.clientSeqId, "77");
    o.marketCode = TSMarketCode_XSHG;
    o.side = TSSide_SELL;
    o.orderType = TSOrderType_MAX_LVL5_CANCEL;
    o.ordStatus = TSOrderStatus_PARTIAL_FILLED;
    o.entrustQuantity = 1000;
    o.cumQty = 300;
    o.TradingDay = 20261218;
    // The time is a plain number of the form HHMMSSmmm, so 09:30:00.000 loses its leading zero and
    // becomes 93000000. Joined with the trading day it is expected back as 20261218093000000.
    o.InsertTime = 93000000;
    return o;
}

} // namespace

// Runs once before the other slots. The account and user added here serve the whole run:
// noPasswordInAccountRecords relies on both passwords being non-empty, and recordsFromTodaysStore
// looks up product P1.
void tst_ReuseStore::initTestCase()
{
    TSFundAccountField account {};
    RecordText::fill(account.FundAccount, "10880001");
    RecordText::fill(account.AssetProp, "0");
    RecordText::fill(account.Password, "fund-secret");
    RecordText::fill(account.ProductId, "P1");
    RecordText::fill(account.ProductName, "稳健一号");
    VexBusinessData *store = VexBusinessData::GetInstance();
    store->AddFundAccount(account);
    TSTradingUserInfoField user {};
    RecordText::fill(user.UserName, "demo");
    RecordText::fill(user.Password, "user-secret");
    store->SetLoginAccount(user);
}

// The mapping is many to one, so it can't be turned round: 2, 13 and 16 all read 0, while 6, 10
// and 18 all read 4. The rows cover 0 to 18 without a gap.
void tst_ReuseStore::plainStatus_data()
{
    QTest::addColumn<int>("today");
    QTest::addColumn<int>("plain");
    QTest::newRow("not reported") << 0 << 9;
    QTest::newRow("waiting for bidding") << 1 << 10;
    QTest::newRow("reported") << 2 << 0;
    QTest::newRow("bid pending cancel") << 3 << 11;
    QTest::newRow("pending cancel") << 4 << 11;
    QTest::newRow("partially cancelled") << 5 << 5;
    QTest::newRow("cancelled off the floor") << 6 << 4;
    QTest::newRow("partially filled") << 7 << 1;
    QTest::newRow("filled") << 8 << 2;
    QTest::newRow("expired is void") << 9 << 8;
    QTest::newRow("cancelled on the floor") << 10 << 4;
    QTest::newRow("partial cancelling") << 11 << 5;
    QTest::newRow("partially filled, cancel pending") << 12 << 12;
    QTest::newRow("confirmed") << 13 << 0;
    QTest::newRow("rejected is void") << 14 << 8;
    QTest::newRow("pending audit") << 15 << 10;
    QTest::newRow("accepted") << 16 << 0;
    QTest::newRow("filled in part, rest cancelled") << 17 << 3;
    QTest::newRow("cancelled") << 18 << 4;
    // Values outside the known range, below it as well as above, must end in 6. They must not pass
    // through as they are or fall on 0, which stands for a reported order.
    QTest::newRow("unrecognised means nothing") << -1 << 6;
    QTest::newRow("unknown code means nothing") << 99 << 6;
}

void tst_ReuseStore::plainStatus()
{
    QFETCH(int, today);
    QFETCH(int, plain);
    QCOMPARE(LegacyBusinessData::plainOrderStatus(today), plain);
}

// One table serves three conversions, and the column "what" picks the one to call. Expected values
// are texts throughout, so the numeric market codes fit the same column as the side and type
// codes.
void tst_ReuseStore::plainCodes_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<int>("today");
    QTest::addColumn<QString>("plain");
    QTest::newRow("buy") << "side" << 1 << "1";
    QTest::newRow("sell") << "side" << 2 << "2";
    QTest::newRow("repo") << "side" << 3 << "3";
    QTest::newRow("reverse repo") << "side" << 4 << "4";
    // A side with no counterpart must give an empty text, so that a margin buy can't be mistaken
    // for an ordinary buy, which is 1.
    QTest::newRow("margin buy has no older code") << "side" << 14 << "";
    QTest::newRow("limit") << "type" << 2 << "2";
    QTest::newRow("market") << "type" << 1 << "1";
    QTest::newRow("best five then cancel is a market kind") << "type" << 6 << "1";
    QTest::newRow("market to limit is a market kind") << "type" << 10 << "1";
    QTest::newRow("no type") << "type" << 0 << "";
    QTest::newRow("Shanghai exchange") << "market" << 101 << "101";
    QTest::newRow("Shenzhen exchange") << "market" << 102 << "102";
    // Two numberings of today's markets meet in one older code: 1 and 101 both become 101, 2 and
    // 102 both become 102. Any other number, such as 9, is kept.
    QTest::newRow("Shanghai A") << "market" << 1 << "101";
    QTest::newRow("Shenzhen A") << "market" << 2 << "102";
    QTest::newRow("other markets pass unchanged") << "market" << 9 << "9";
}

void tst_ReuseStore::plainCodes()
{
    QFETCH(QString, what);
    QFETCH(int, today);
    QFETCH(QString, plain);
    // The side is checked twice, once from the bare conversion and once as it arrives in a
    // complete plain order. The second check catches a record copy that skips the conversion.
    if (what == QLatin1String("side")) {
        QCOMPARE(QString::fromLatin1(LegacyBusinessData::plainSide(today)), plain);
        TSEntrustEntityField o = order("1");
        o.side = TSSideEnum(today);
        QCOMPARE(legacy::text(LegacyBusinessData::plainOrder(o, QString()).side), plain);
    } else if (what == QLatin1String("type"))
        QCOMPARE(QString::fromLatin1(LegacyBusinessData::plainOrderType(today)), plain);
    else
        QCOMPARE(QString::number(LegacyBusinessData::plainMarket(today)), plain);
}

void tst_ReuseStore::orderNumbers_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<quint64>("number");
    QTest::newRow("digits") << QByteArray("58") << quint64(58);
    QTest::newRow("leading zeros") << QByteArray("0000058") << quint64(58);
    // Nineteen nines exceed the largest signed 64-bit number, 9223372036854775807, so this row
    // fails if the text is parsed as signed.
    QTest::newRow("nineteen digits") << QByteArray("9999999999999999999") << quint64(9999999999999999999ull);
    QTest::newRow("the largest number") << QByteArray("18446744073709551615") << quint64(18446744073709551615ull);
    QTest::newRow("past the largest reads 0") << QByteArray("18446744073709551616") << quint64(0);
    // Blanks around the digits are tolerated, but a blank between them makes the text no number at
    // all, as the row with 5 8 shows.
    QTest::newRow("spaces around") << QByteArray(" 58 ") << quint64(58);
    QTest::newRow("not decimal reads 0") << QByteArray("5a") << quint64(0);
    QTest::newRow("a space inside reads 0") << QByteArray("5 8") << quint64(0);
    QTest::newRow("empty reads 0") << QByteArray() << quint64(0);
}

// The order and client numbers of both older families: decimal texts, anything else 0.
void tst_ReuseStore::orderNumbers()
{
    QFETCH(QByteArray, text);
    QFETCH(quint64, number);
    // The same text goes into the entrust number and, on the next line, into the client number, so
    // one row checks both fields of the plain record.
    TSEntrustEntityField o = order(text.constData());
    RecordText::fill(o.clientSeqId, text.constData());
    QCOMPARE(quint64(LegacyBusinessData::kalOrder(o, QString()).entrustNo), number);
    const VexOrder plain = LegacyBusinessData::plainOrder(o, QString());
    QCOMPARE(quint64(plain.entrustNo), number);
    QCOMPARE(quint64(plain.clientSeqId), number);
}

// Stores one order, one deal and one share, then reads each back in both older forms. The counts
// of 1 hold only while no earlier slot has added an order for this account.
void tst_ReuseStore::recordsFromTodaysStore()
{
    VexBusinessData *today = VexBusinessData::GetInstance();
    today->AddKalOrder(order("58"));
    TSExecutionEntityField deal {};
    RecordText::fill(deal.custId, "10880001");
    RecordText::fill(deal.dealNo, "D7");
    // The deal names order 58, added just above. It has no order type of its own, yet 6 and 1 are
    // expected below, which are the kal and plain forms of that order's type.
    RecordText::fill(deal.entrustNo, "58");
    RecordText::fill(deal.securityCode, "600000");
    deal.marketCode = TSMarketCode_XSHG;
    deal.dealQuantity = 300;
    deal.dealPrice = 10.5;
    deal.dealDate = 20261218;
    deal.dealTime = 93015000;
    today->AddKalDeal(deal);
    TSShareEntityField share {};
    RecordText::fill(share.securityCode, "600000");
    RecordText::fill(share.fundAccount, "10880001");
    share.marketCode = TSMarketCode_XSHG;
    share.totalQuantity = 300;
    share.availableQuantity = 200;
    today->AddKalShare(share);

    LegacyBusinessData *store = LegacyBusinessData::GetInstance();
    const QString trade = store->GetTradeAccountByFundAccount(kAccount);
    QList<VexKalOrder> kalOrders;
    QList<VexOrder> orders;
    QCOMPARE(store->GetKalOrdersByAccount(trade, kAccount, kalOrders), 1);
    QCOMPARE(store->GetOrderByAccount(trade, kAccount, orders), 1);
    QCOMPARE(kalOrders.at(0).entrustNo, 58ull);
    // Day and time are joined into one number: 20261218 times 1000000000 plus 93000000 gives
    // 20261218093000000.
    QCOMPARE(kalOrders.at(0).transactTime, 20261218093000000ull);
    QCOMPARE(kalOrders.at(0).orderType, 6);
    QCOMPARE(legacy::text(kalOrders.at(0).clientSeqId), QStringLiteral("77"));
    const VexOrder plain = orders.at(0);
    QCOMPARE(legacy::text(plain.side), QStringLiteral("2"));
    QCOMPARE(legacy::text(plain.orderType), QStringLiteral("1"));
    QCOMPARE(legacy::text(plain.stockAcc), QStringLiteral("A123"));
    QCOMPARE(legacy::text(plain.tradeAccount), trade);
    // Partly filled is 1 in the older plain family, in line with the table in plainStatus_data.
    QCOMPARE(int(plain.ordStatus), 1);
    QCOMPARE(quint64(plain.clientSeqId), 77ull);

    VexKalDeal kalDeal {};
    VexDeal plainDeal {};
    QVERIFY(store->GetKalDealsByExcuteID(trade, kAccount, "D7", kalDeal));
    QVERIFY(store->GetDealsByExcuteID(trade, kAccount, "D7", plainDeal));
    // The kal deal holds its time as text and the plain deal as a number, both with 17 digits. The
    // stored 93015000 has to be padded to 093015000 before it is joined to the date.
    QCOMPARE(legacy::latin1Text(kalDeal.dealTime), QStringLiteral("20261218093015000"));
    QCOMPARE(kalDeal.orderType, 6);
    QCOMPARE(kalDeal.execType, int(VexKal::FILL));
    QCOMPARE(legacy::text(plainDeal.execType), QStringLiteral("F"));
    QCOMPARE(legacy::text(plainDeal.orderType), QStringLiteral("1"));
    QCOMPARE(quint64(plainDeal.dealTime), 20261218093015000ull);

    VexKalShare kalShare {};
    VexPosition position {};
    // A symbol is the security code, a dot and the market number, so 600000.101 finds the share
    // stored with TSMarketCode_XSHG.
    QVERIFY(store->GetKalShareBySymbol(kAccount, "600000.101", kalShare));
    QVERIFY(store->GetPositionBySymbol(trade, kAccount, "600000.101", position));
    QCOMPARE(kalShare.availableQuantity, 200.0);
    QCOMPARE(legacy::text(kalShare.tradeAccount), trade);
    QCOMPARE(double(position.totalQuantity), 300.0);
    QCOMPARE(quint32(position.marketCode), 101u);

    QCOMPARE(legacy::text(store->GetProductAccountById("P1").ProductName), QStringLiteral("稳健一号"));
    QCOMPARE(legacy::text(store->GetFundAccountById(kAccount).ProductId), QStringLiteral("P1"));
}

// A visit of today's store hands over, in the getter's order, the bytes the getter appends; a visit of an
// installed store asks its getter.
void tst_ReuseStore::visitsHandOverWhatTheGettersAppend()
{
    VexBusinessData *today = VexBusinessData::GetInstance();
    // Adds orders 5000 to 5299. The filled quantity differs in each, and every seventh order from
    // the eighth on carries a task number, so records that are swapped or only partly copied show
    // up in the byte comparison.
    for (int i = 0; i < 300; ++i) {
        TSEntrustEntityField o = order(QByteArray::number(5000 + i).constData());
        o.cumQty = i;
        o.algoTaskNo = i % 7 ? 0 : i;
        today->AddKalOrder(o);
    }
    LegacyBusinessData *store = LegacyBusinessData::GetInstance();
    const QString trade = store->GetTradeAccountByFundAccount(kAccount);
    QList<VexKalOrder> kalOrders;
    QList<VexOrder> orders;
    store->GetKalOrdersByAccount(trade, kAccount, kalOrders);
    store->GetOrderByAccount(trade, kAccount, orders);
    // At least 300, not exactly: order 58 from recordsFromTodaysStore is normally still in the
    // store, but it is missing when this slot is run alone.
    QVERIFY(kalOrders.size() >= 300);
    QList<VexKalOrder> kalVisited;
    QList<VexOrder> visited;
    QCOMPARE(store->VisitKalOrdersByAccount(trade, kAccount, [&](const VexKalOrder &r) { kalVisited << r; }),
        kalOrders.size());
    QCOMPARE(store->VisitOrdersByAccount(trade, kAccount, [&](const VexOrder &r) { visited << r; }), orders.size());
    QCOMPARE(kalVisited.size(), kalOrders.size());
    QCOMPARE(visited.size(), orders.size());
    for (int i = 0; i < kalOrders.size(); ++i) {
        // memcmp covers the whole record including any padding, which is stricter than comparing
        // fields. Visitor and getter must therefore fill their records in the same way.
        QVERIFY(std::memcmp(&kalVisited.at(i), &kalOrders.at(i), sizeof(VexKalOrder)) == 0);
        QVERIFY(std::memcmp(&visited.at(i), &orders.at(i), sizeof(VexOrder)) == 0);
    }
    QCOMPARE(store->VisitKalOrdersByAccount(trade, QStringLiteral("nobody"), [](const VexKalOrder &) {}), 0);

    // Registers itself as the instance while it lives and withdraws in its destructor. Without
    // that, GetInstance would hand later slots a pointer to a dead local object.
    struct Installed : LegacyBusinessData
    {
        Installed() { setInstance(this); }
        ~Installed() override { setInstance(nullptr); }
        int GetKalOrdersByAccount(const QString &, const QString &, QList<VexKalOrder> &out) override
        {
            VexKalOrder one {};
            one.entrustNo = 7;
            out << one;
            return 1;
        }
    } installed;
    QList<uint64_t> numbers;
    // The instance is fetched again because store still points to the earlier one. Seeing the
    // single number 7, and none of the 300 orders, proves that the visit went through the
    // overridden getter.
    LegacyBusinessData::GetInstance()->VisitKalOrdersByAccount(
        trade, kAccount, [&](const VexKalOrder &r) { numbers << r.entrustNo; });
    QCOMPARE(numbers, QList<uint64_t>({ 7 }));
}

// Each record gets a recognisable value first, 5 or 7. A lookup that fails must return 0 and leave
// that value alone, so a caller can keep its previous record.
void tst_ReuseStore::missingRecordsLeaveTheCallersRecord()
{
    LegacyBusinessData *store = LegacyBusinessData::GetInstance();
    VexKalOrder kal {};
    kal.entrustNo = 5;
    QCOMPARE(store->GetKalOrderByOrderID(kAccount, kAccount, "404", kal), 0);
    QCOMPARE(kal.entrustNo, 5ull);
    VexPosition position {};
    position.totalQuantity = 7;
    QCOMPARE(store->GetPositionBySymbol(kAccount, kAccount, "999999.101", position), 0);
    QCOMPARE(double(position.totalQuantity), 7.0);
    TCSecurityInfo info {};
    QCOMPARE(store->GetSecurityInfoByID("999999.101", info), 0);
}

void tst_ReuseStore::noPasswordInAccountRecords()
{
    LegacyBusinessData *store = LegacyBusinessData::GetInstance();
    const TCTradingUserInfo user = store->GetLoginAccount();
    QCOMPARE(legacy::text(user.UserName), QStringLiteral("demo"));
    // Every byte of the array is checked, not just the first, so a password left behind an early
    // terminator would be found too.
    QVERIFY(std::all_of(std::begin(user.Password), std::end(user.Password), [](char c) { return c == 0; }));
    const TCFundAccount account = store->GetFundAccountById(kAccount);
    QCOMPARE(legacy::text(account.Account), kAccount);
    QVERIFY(std::all_of(std::begin(account.Password), std::end(account.Password), [](char c) { return c == 0; }));
}

void tst_ReuseStore::longTextsAreCutOnACharacterBoundary()
{
    TSEntrustEntityField o = order("61");
    // 42 three-byte characters and two more bytes fill all 128 bytes, with no NUL.
    QByteArray reason;
    for (int i = 0; i < 42; ++i)
        reason += "拒";
    reason += "ab";
    // Copies exactly the size of the field, so the source has no terminator. Code that reads it as
    // an ordinary C string would run into the next field.
    std::memcpy(o.ordRejReason, reason.constData(), sizeof o.ordRejReason);
    const VexKalOrder kal = LegacyBusinessData::kalOrder(o, kAccount);
    const QByteArray copied(kal.ordRejReason);
    // The copy keeps 127 bytes to leave room for the terminator: 126 from the three-byte
    // characters plus the a, while the b is dropped.
    QCOMPARE(copied.size(), 127);
    QVERIFY(copied.endsWith("a"));
    // A character cut in half would decode to a replacement character and encode to other bytes,
    // so an unchanged round trip shows that the text is still valid UTF-8.
    QCOMPARE(QString::fromUtf8(copied).toUtf8(), copied);
    // A code longer than the record's field is cut too, never overrun.
    TSEntrustEntityField wide = order("62");
    std::memset(wide.securityCode, '9', sizeof wide.securityCode);
    QCOMPARE(legacy::text(LegacyBusinessData::kalOrder(wide, kAccount).securityCode).size(), 16);
}

// Runs with a QCoreApplication, so no display is needed. The moc file has to be included below
// because the class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(tst_ReuseStore)
#include "tst_reusestore.moc"
