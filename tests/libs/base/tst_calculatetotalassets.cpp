/*
 * Checks how a run of the asset valuation turns an account's positions and quotes into stock, bond
 * and fund sums, and when it announces them. The tests put accounts, positions and prices into the
 * one store of the process, call the valuation slot directly, then read the fund record back and
 * count the update events. Records stay in the store from test to test, so every test works on
 * accounts of its own and counts only their events. The securities and quotes loaded at the start
 * are shared by all tests; only the last test lets the real timer run.
 */
#include "CalculateTotalAssets.h"
#include "MessageIdentifiers.h"
#include "SessionRecorder.h"
#include "VexBusinessData.h"

#include <QtTest>

#include <cstring>

namespace {

// One position of a test row. marketValue is the value stored with the position, which counts only
// where no price or nominal applies; the rows choose it so that a wrong choice shows in the sum.
struct Holding
{
    QByteArray code;
    int market;
    double quantity;
    double marketValue;
};

// The type decides the sum a security goes into: 2 stock, 3 fund, 4 bond, while 1 adds nothing. Of
// the subtypes, "05001" has its bond valued at nominal.
TSMdcSecurityInfoField security(const char *code, int market, int type, const char *subType = "")
{
    TSMdcSecurityInfoField info {};
    info.SecurityType = type;
    qstrncpy(info.SecuritySubType, subType, sizeof info.SecuritySubType);
    info.MarketCode = TSMarketCodeEnum(market);
    qstrncpy(info.StockCode, code, sizeof info.StockCode);
    return info;
}

// Stores the account and its fund record, since an account without the latter is not valued. The
// three gateway fields get distinct values, so a test can tell whether a run overwrote them.
void addAccount(const QString &fundAccount, int counterType, double fundBalance, double stockValue = 0)
{
    TSFundAccountField account {};
    qstrncpy(account.FundAccount, fundAccount.toUtf8().constData(), sizeof account.FundAccount);
    qstrncpy(account.AssetProp, counterType == 7 ? "7" : "0", sizeof account.AssetProp);
    account.counterType = TSCounterTypeEnum(counterType);
    VexBusinessData *store = VexBusinessData::GetInstance();
    store->AddFundAccount(account);
    VexKalFund fund {};
    qstrncpy(fund.fundAccount, fundAccount.toUtf8().constData(), sizeof fund.fundAccount);
    fund.fundBalance = fundBalance;
    fund.MarketValue = 123; // as the gateway sent it
    fund.TotalAssets = 456;
    fund.CashAssets = 789;
    // Stands for the result of an earlier run: the next run posts an event if its own sum differs
    // from this.
    fund.StockMarketValue = stockValue;
    store->AddKalFund(fund);
}

void hold(const QString &fundAccount, const Holding &h)
{
    TSShareEntityField share {};
    qstrncpy(share.securityCode, h.code.constData(), sizeof share.securityCode);
    share.marketCode = TSMarketCodeEnum(h.market);
    share.totalQuantity = h.quantity;
    share.marketValue = h.marketValue;
    qstrncpy(share.fundAccount, fundAccount.toUtf8().constData(), sizeof share.fundAccount);
    VexBusinessData::GetInstance()->AddKalShare(share);
}

VexKalFund storedFund(const QString &fundAccount)
{
    VexKalFund fund {};
    VexBusinessData::GetInstance()->GetKalFundByFundAccount(fundAccount, 0, fund);
    return fund;
}

// A run may also post for accounts left by other tests, so events are picked by their source, the
// fund account.
QList<Posting> eventsOf(SessionRecorder &bus, const QString &fundAccount)
{
    QList<Posting> out;
    for (const Posting &p : bus.of(EVT_FUND_ASSETS_UPDATED))
        if (p.source == fundAccount)
            out << p;
    return out;
}

} // namespace

// Lets the list be a test data column; the macro has to stand at global scope, hence after the
// namespace.
Q_DECLARE_METATYPE(QList<Holding>)

class tst_CalculateTotalAssets : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void valuation_data();
    void valuation();
    void unchangedValuesPostNothingAndKeepGatewayFields();
    void creditTotalFollowsTheNewestBalance();
    void accountWithoutFundRecordIsLeftAlone();
    void timerValuesOnItsOwnThread();

private:
    TimerThread m_worker; // driven directly, never started
};

void tst_CalculateTotalAssets::initTestCase()
{
    MsgCenter::GetInstance()->Start();
    // The security table is replaced as a whole, so every row's securities go in at once.
    VexBusinessData *store = VexBusinessData::GetInstance();
    // Left out on purpose: 999999 and the codes with the RR prefix, which therefore cannot be
    // valued by security information. 600001 is listed but gets no quote below.
    store->AddSecurityInfo({ security("600000", 101, 2), security("600001", 101, 2), security("000001", 102, 2),
        security("888880", 101, 4), security("131990", 102, 4), security("019547", 101, 4, "05001"),
        security("127001", 102, 4, "05001"), security("010107", 101, 4), security("510300", 101, 3),
        security("000300", 101, 1) });

    // A last price of 0 means no trade price yet, so the previous close of 10.5 has to be used.
    VexStockQuote closedOnly;
    closedOnly.StockRecord.LastPx = 0;
    closedOnly.StockRecord.PreClosePx = 10.5;
    store->UpdateStockQuote(QStringLiteral("600000.101"), closedOnly);
    VexStockQuote trading;
    trading.StockRecord.LastPx = 12.0;
    trading.StockRecord.PreClosePx = 11.0;
    store->UpdateStockQuote(QStringLiteral("000001.102"), trading);
    VexBondQuote bond;
    bond.BondRecord.LastPx = 99.5;
    store->UpdateBondQuote(QStringLiteral("010107.101"), bond);
    VexFundQuote fund;
    fund.FundRecord.LastPx = 4.0;
    store->UpdateFundQuote(QStringLiteral("510300.101"), fund);
}

void tst_CalculateTotalAssets::valuation_data()
{
    QTest::addColumn<int>("counterType");
    QTest::addColumn<QList<Holding>>("holdings");
    QTest::addColumn<double>("stock");
    QTest::addColumn<double>("bond");
    QTest::addColumn<double>("fund");

    // 200 x 10.5 = 2100.
    QTest::newRow("no quote price: previous close")
        << 5 << QList<Holding> { { "600000", 101, 200, 1 } } << 2100.0 << 0.0 << 0.0;
    QTest::newRow("last price") << 5 << QList<Holding> { { "000001", 102, 100, 1 } } << 1200.0 << 0.0 << 0.0;
    QTest::newRow("stock without quote: its market value")
        << 5 << QList<Holding> { { "600001", 101, 100, 777 } } << 777.0 << 0.0 << 0.0;
    // Nominal is 100 a unit, times 10 on market 101: 10 x 100 x 10 + 10 x 100 = 11000.
    QTest::newRow("repo on a credit counter: nominal")
        << 7 << QList<Holding> { { "RR888880", 101, 10, 1 }, { "RR131990", 102, 10, 1 } } << 0.0 << 11000.0 << 0.0;
    // The two listed codes count with their stored values, 5 + 6 = 11; the prefixed one is unknown
    // here and its 7 is left out.
    QTest::newRow("repo codes elsewhere: by security information")
        << 5 << QList<Holding> { { "888880", 101, 10, 5 }, { "131990", 102, 10, 6 }, { "RR888880", 101, 10, 7 } } << 0.0
        << 11.0 << 0.0;
    QTest::newRow("bond 05001: nominal, x10 on 101")
        << 5 << QList<Holding> { { "019547", 101, 10, 1 }, { "127001", 102, 10, 1 } } << 0.0 << 11000.0 << 0.0;
    // 10 x 99.5 x 10 = 9950.
    QTest::newRow("bond of 101 with quote: x10")
        << 5 << QList<Holding> { { "010107", 101, 10, 1 } } << 0.0 << 9950.0 << 0.0;
    // The stored value is already an amount, so the factor of 10 must not turn 321 into 3210.
    QTest::newRow("bond without quote: its market value, no factor")
        << 5 << QList<Holding> { { "888880", 101, 10, 321 } } << 0.0 << 321.0 << 0.0;
    QTest::newRow("fund") << 5 << QList<Holding> { { "510300", 101, 1000, 1 } } << 0.0 << 0.0 << 4000.0;
    QTest::newRow("index and unknown securities add nothing")
        << 5 << QList<Holding> { { "000300", 101, 10, 50 }, { "999999", 101, 10, 50 } } << 0.0 << 0.0 << 0.0;
    QTest::newRow("no positions: sums drop to 0") << 5 << QList<Holding> {} << 0.0 << 0.0 << 0.0;
    QTest::newRow("credit, no positions: total assets = balance") << 7 << QList<Holding> {} << 0.0 << 0.0 << 0.0;
}

void tst_CalculateTotalAssets::valuation()
{
    QFETCH(int, counterType);
    QFETCH(QList<Holding>, holdings);
    QFETCH(double, stock);
    QFETCH(double, bond);
    QFETCH(double, fund);

    const QString account = QStringLiteral("V-%1").arg(QString::fromLatin1(QTest::currentDataTag()));
    // A stock value of 500 left from before makes even an empty account change.
    addAccount(account, counterType, 10000, 500);
    for (const Holding &h : holdings)
        hold(account, h);
    // Created after the set-up, so that what is counted comes from the run.
    SessionRecorder bus({ EVT_FUND_ASSETS_UPDATED });

    // Called as a plain function, the slot runs on this thread and the store is up to date when it
    // returns; the events still have to be drained.
    m_worker.slotCalMarketValue();
    QVERIFY(bus.drain());

    const VexKalFund stored = storedFund(account);
    QCOMPARE(double(stored.StockMarketValue), stock);
    QCOMPARE(double(stored.BondMarketValue), bond);
    QCOMPARE(double(stored.FundMarketValue), fund);
    const double total = stock + bond + fund;
    // Only a credit counter (7) has its market value and total assets computed, as in 10000 +
    // 11000 = 21000 for the repo row. Elsewhere the gateway's 123 and 456 must survive.
    if (counterType == 7) {
        QCOMPARE(double(stored.MarketValue), total);
        QCOMPARE(double(stored.TotalAssets), 10000 + total);
    } else {
        QCOMPARE(double(stored.MarketValue), 123.0);
        QCOMPARE(double(stored.TotalAssets), 456.0);
    }
    const QList<Posting> events = eventsOf(bus, account);
    // One event per account and run, even when two sums move: in the bond rows stock falls from
    // 500 to 0 while bonds rise.
    QCOMPARE(events.size(), 1);
    QCOMPARE(events[0].handler, QStringLiteral("event"));
    QCOMPARE(events[0].payload.value(KEY_FUND_ACCOUNT).toString(), account);
    QCOMPARE(events[0].payload.value(KEY_TOTAL_ASSETS).toDouble(), double(stored.TotalAssets));
    QCOMPARE(events[0].payload.value(KEY_MARKET_VALUE).toDouble(), double(stored.MarketValue));
    QCOMPARE(events[0].payload.value(KEY_CASH_ASSETS).toDouble(), 789.0);
}

// The first run moves the stock sum from 0 to 1200 and posts once; the later ones find the same
// sum stored.
void tst_CalculateTotalAssets::unchangedValuesPostNothingAndKeepGatewayFields()
{
    const QString account = QStringLiteral("steady");
    addAccount(account, 5, 5000);
    hold(account, { "000001", 102, 100, 1 });
    SessionRecorder bus({ EVT_FUND_ASSETS_UPDATED });
    m_worker.slotCalMarketValue();
    QVERIFY(bus.drain());
    QCOMPARE(eventsOf(bus, account).size(), 1);

    // The gateway's market value (123) differs from the valuation (1200) for good: later runs still post nothing.
    bus.clear();
    m_worker.slotCalMarketValue();
    m_worker.slotCalMarketValue();
    QVERIFY(bus.drain());
    QVERIFY(eventsOf(bus, account).isEmpty());
    QCOMPARE(double(storedFund(account).MarketValue), 123.0);

    // A move below the threshold changes nothing either.
    VexKalFund nudged = storedFund(account);
    // The run computes 1200 again and has to take a gap of 0.00005 as no change.
    nudged.StockMarketValue += 0.00005;
    VexBusinessData::GetInstance()->AddKalFund(nudged);
    m_worker.slotCalMarketValue();
    QVERIFY(bus.drain());
    QVERIFY(eventsOf(bus, account).isEmpty());
}

void tst_CalculateTotalAssets::creditTotalFollowsTheNewestBalance()
{
    const QString account = QStringLiteral("credit-balance");
    addAccount(account, 7, 1000);
    hold(account, { "000001", 102, 100, 1 });
    SessionRecorder bus({ EVT_FUND_ASSETS_UPDATED });
    m_worker.slotCalMarketValue();
    QVERIFY(bus.drain());
    // 1000 + 100 x 12 = 2200.
    QCOMPARE(double(storedFund(account).TotalAssets), 2200.0);

    // A balance reply changes the cash; the next run writes total assets from it and keeps the balance.
    VexKalFund balance {};
    qstrncpy(balance.fundAccount, "credit-balance", sizeof balance.fundAccount);
    balance.fundBalance = 3000;
    VexBusinessData::GetInstance()->UpdateKalFundBalance(balance);
    bus.clear();
    m_worker.slotCalMarketValue();
    QVERIFY(bus.drain());
    const VexKalFund stored = storedFund(account);
    QCOMPARE(double(stored.fundBalance), 3000.0);
    // The position is still worth 1200, so the new balance alone moves the total: 3000 + 1200 =
    // 4200.
    QCOMPARE(double(stored.TotalAssets), 4200.0);
    QCOMPARE(eventsOf(bus, account).size(), 1);
}

// The position could be valued, but there is no fund record to write to: the run must neither post
// an event nor create a record, so the lookup at the end finds 0.
void tst_CalculateTotalAssets::accountWithoutFundRecordIsLeftAlone()
{
    TSFundAccountField account {};
    qstrncpy(account.FundAccount, "no-fund", sizeof account.FundAccount);
    VexBusinessData::GetInstance()->AddFundAccount(account);
    hold(QStringLiteral("no-fund"), { "000001", 102, 100, 1 });
    SessionRecorder bus({ EVT_FUND_ASSETS_UPDATED });
    m_worker.slotCalMarketValue();
    QVERIFY(bus.drain());
    QVERIFY(eventsOf(bus, QStringLiteral("no-fund")).isEmpty());
    VexKalFund fund {};
    QCOMPARE(VexBusinessData::GetInstance()->GetKalFundByFundAccount(QStringLiteral("no-fund"), 0, fund), 0);
}

void tst_CalculateTotalAssets::timerValuesOnItsOwnThread()
{
    const QString account = QStringLiteral("timed");
    // The 42 with no position behind it makes the first run change the sum to 0 and post; the runs
    // after it change nothing, so the count stays at 1 while the test polls.
    addAccount(account, 5, 100, 42);
    SessionRecorder bus({ EVT_FUND_ASSETS_UPDATED });
    {
        // A short period instead of 3000 ms: the first run comes at once, the timer keeps running after it.
        CalculateTotalAssets calculator(20);
        QTRY_COMPARE(eventsOf(bus, account).size(), 1);
        QCOMPARE(double(storedFund(account).StockMarketValue), 0.0);
        hold(account, { "000001", 102, 1, 1 });
        QTRY_COMPARE(double(storedFund(account).StockMarketValue), 12.0);
        // Stopped, and destroyed with this block, before the recorder goes out of scope.
        calculator.stop();
    }
}

QTEST_GUILESS_MAIN(tst_CalculateTotalAssets)
#include "tst_calculatetotalassets.moc"
