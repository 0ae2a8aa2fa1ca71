// The download service over the real store and real files: exact bytes of every file kind, the journals' resume
// and day rules, snapshots that are never seen half-written, the minute counts and the threads' teardown.

#include "FilebasketFixture.h"

#include <FileOrderVocabulary.h>
#include <MessageIdentifiers.h>
#include <VexBusinessData.h>
#include <download/DownloadFormat.h>
#include <download/FileDownloadService.h>

#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <cmath>
#include <csignal>
#include <sys/resource.h>
#include <thread>

using namespace filebasket;
using namespace fbtest;

namespace {

const QByteArray kStockAcc = "A100000001";

// A service whose passes the test runs itself, on a clock the test sets.
struct Harness
{
    QTemporaryDir dir;
    DownloadFileState state;
    QDateTime clock { QDate::currentDate(), QTime(9, 30) };
    std::unique_ptr<FileDownloadService> service;

    Harness() { restart(); }
    void restart()
    {
        service.reset();
        FileDownloadService::Options options;
        options.clock = [this] { return clock; };
        options.startWriterThread = false;
        options.startTimers = false;
        options.state = &state;
        service = std::make_unique<FileDownloadService>(options);
        service->setDownloadDir(dir.path());
    }
    QString day() const { return clock.date().toString("yyyyMMdd"); }
    QString path(const QString &pattern, const QString &account) const
    {
        return dir.filePath(pattern.arg(account, day()));
    }
    void select(const QString &account, FundAccountOptionData options)
    {
        service->onAccountOptionChanged({ { account, options } });
    }
};

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

FundAccountOptionData all()
{
    FundAccountOptionData o;
    o.bFund = o.bPosition = o.bOrder = o.bExecution = o.bAlgoStatus = o.bContract = o.bQuota = true;
    return o;
}

TSEntrustEntityField storedOrder(const QByteArray &account, const QByteArray &entrustNo, bool credit)
{
    TSEntrustEntityField o {};
    setText(o.custId, account);
    o.marketCode = TSMarketCode_XSHG;
    setText(o.securityCode, "600000");
    o.side = TSSide_BUY;
    o.orderType = TSOrderType_LIMIT;
    o.entrustQuantity = 100.6;
    o.entrustPrice = 1234567;
    setText(o.entrustNo, entrustNo);
    setText(o.stockAcc, kStockAcc);
    o.ordStatus = TSOrderStatusEnum(7);
    o.businessType = TSBusinessTypeEnum(0);
    o.leftQty = 0.5;
    o.cumQty = 99.4;
    o.dealPrice = 10.5;
    setText(o.kalOrderNo, "123");
    o.InsertTime = 93000123;
    if (credit)
        VexBusinessData::GetInstance()->AddKalCreditOrder(o);
    else
        VexBusinessData::GetInstance()->AddKalOrder(o);
    return o;
}

QVariantMap update(const QString &account, const QString &idKey, const QString &id, int assetProp)
{
    return { { KEY_FUND_ACCOUNT, account }, { idKey, id }, { KEY_ASSET_PROP, QString::number(assetProp) } };
}

FundAccountOptionData only(bool FundAccountOptionData::*flag)
{
    FundAccountOptionData o;
    o.*flag = true;
    return o;
}

} // namespace

class tst_FileDownloadService : public QObject
{
    Q_OBJECT

private slots:
    void init() { seedStore(); }

    // Prices and quantities keep every digit they have; what the old six digits wrote stays as it was.
    void plainRealReadsBack_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("half") << 10.5 << QByteArray("10.5");
        QTest::newRow("zero") << 0.0 << QByteArray("0");
        QTest::newRow("negative zero") << -0.0 << QByteArray("0");
        QTest::newRow("whole") << 100.0 << QByteArray("100");
        QTest::newRow("one decimal") << 200.4 << QByteArray("200.4");
        QTest::newRow("four decimals past six digits") << 1850.1234 << QByteArray("1850.1234");
        QTest::newRow("not rounded to 1800") << 1799.995 << QByteArray("1799.995");
        QTest::newRow("large") << 12345678.5 << QByteArray("12345678.5");
        QTest::newRow("tiny, no exponent") << 1e-7 << QByteArray("0.0000001");
        QTest::newRow("negative") << -3.25 << QByteArray("-3.25");
        QTest::newRow("not a number") << std::nan("") << QByteArray("0");
    }
    void plainRealReadsBack()
    {
        QFETCH(double, value);
        QFETCH(QByteArray, text);
        QCOMPARE(filebasket::plainReal(value), text);
        if (std::isfinite(value))
            QCOMPARE(text.toDouble(), value);
    }

    void orderLines_data()
    {
        QTest::addColumn<bool>("credit");
        QTest::addColumn<bool>("incremental");
        QTest::addColumn<QByteArray>("line");
        // 100.6 is cut on initial and credit lines and rounded on ordinary incremental ones; leaves 0.5 -> 1,
        // cum 99.4 -> 99; 1234567 keeps its digits; business type 0 reads 1 except on ordinary incremental lines.
        QTest::newRow("initial ordinary")
            << false << false
            << QByteArray("10880001,10880001,A100000001,600000,101,2,100,1,93000123,1,1,99,1234567,"
                          "10.5,E1,,1,1\n");
        QTest::newRow("incremental ordinary")
            << false << true
            << QByteArray("10880001,10880001,A100000001,600000,101,2,101,1,93000123,1,1,99,1234567,"
                          "10.5,E1, ,1,0\n");
        QTest::newRow("initial credit")
            << true << false
            << QByteArray("98800003,98800003,A100000001,600000,101,2,100,1,93000123,1,1,99,1234567,"
                          "10.5,E1,,1,1,123\n");
        QTest::newRow("incremental credit")
            << true << true
            << QByteArray("98800003,98800003,A100000001,600000,101,2,100,1,93000123,1,1,99,1234567,"
                          "10.5,E1, ,1,1,123\n");
    }
    void orderLines()
    {
        QFETCH(bool, credit);
        QFETCH(bool, incremental);
        QFETCH(QByteArray, line);
        Harness h;
        const QByteArray account = credit ? kCredit : kSpot;
        if (incremental) {
            h.select(account, only(&FundAccountOptionData::bOrder));
            h.service->onTimerOrderExcutionTimeout();
            storedOrder(account, "E1", credit);
            h.service->onOrderStatusUpdated(update(account, KEY_ENTRUST_NO, "E1", credit ? 7 : 0));
        } else {
            storedOrder(account, "E1", credit);
            h.select(account, only(&FundAccountOptionData::bOrder));
        }
        h.service->onTimerOrderExcutionTimeout();
        const QString header = credit ? HEADER_MARGIN_ORDER : HEADER_ORDER;
        QCOMPARE(readAll(h.path(credit ? FILE_MARGIN_ORDER : FILE_ORDER, account)), header.toUtf8() + line);
    }

    void executionLines_data()
    {
        QTest::addColumn<bool>("credit");
        QTest::addColumn<bool>("incremental");
        QTest::addColumn<bool>("withOrder");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("initial ordinary")
            << false << false << true
            << QByteArray("10880001,10880001,A100000001,600000,101,E1,2,F,10.500,1500000,0,200,93001000,D1,10.500,"
                          "300.000,3150.000,1,1\n");
        QTest::newRow("incremental ordinary")
            << false << true << true
            << QByteArray("10880001,10880001,A100000001,600000,101,E1,2,F,10.500,1500000,0,200.4,93001000,D1,10.500,"
                          "300,3150.000,0,1\n");
        QTest::newRow("initial credit")
            << true << false << true
            << QByteArray("98800003,98800003,A100000001,600000,101,E1,2,F,10.500,1500000,0,200,93001000,D1,10.500,"
                          "300.000,3150.000,1,1,123\n");
        QTest::newRow("incremental credit")
            << true << true << true
            << QByteArray("98800003,98800003,A100000001,600000,101,E1,2,F,10.500,1500000,0,200,93001000,D1,10.500,"
                          "300.000,3150.000,1,1,123\n");
        QTest::newRow("order missing from the store")
            << false << false << false
            << QByteArray("10880001,10880001,A100000001,600000,101,E1,9,0,0.000,0,0,0,93001000,D1,10.500,300.000,"
                          "3150.000,1,1\n");
    }
    void executionLines()
    {
        QFETCH(bool, credit);
        QFETCH(bool, incremental);
        QFETCH(bool, withOrder);
        QFETCH(QByteArray, line);
        Harness h;
        const QByteArray account = credit ? kCredit : kSpot;
        VexBusinessData *store = VexBusinessData::GetInstance();
        if (withOrder) {
            TSEntrustEntityField o {};
            setText(o.custId, account);
            setText(o.entrustNo, "E1");
            o.entrustQuantity = 1500000;
            o.entrustPrice = 10.5;
            o.ordStatus = TSOrderStatusEnum(8);
            o.cumQty = 200.4;
            credit ? store->AddKalCreditOrder(o) : store->AddKalOrder(o);
        }
        TSExecutionEntityField d {};
        setText(d.custId, account);
        d.side = TSSide_BUY;
        d.marketCode = TSMarketCode_XSHG;
        setText(d.securityCode, "600000");
        setText(d.dealNo, "D1");
        setText(d.entrustNo, "E1");
        setText(d.stockAcc, kStockAcc);
        d.dealPrice = 10.5;
        d.dealQuantity = 300;
        d.dealAmount = 3150;
        d.dealTime = 93001000;
        setText(d.kalOrderNo, "123");
        if (incremental) {
            h.select(account, only(&FundAccountOptionData::bExecution));
            h.service->onTimerOrderExcutionTimeout();
        }
        credit ? store->AddKalCreditDeal(d) : store->AddKalDeal(d);
        if (incremental)
            h.service->onExecutionUpdated(update(account, KEY_DEAL_NO, "D1", credit ? 7 : 0));
        else
            h.select(account, only(&FundAccountOptionData::bExecution));
        h.service->onTimerOrderExcutionTimeout();
        // A second update of the same execution writes nothing more.
        h.service->onExecutionUpdated(update(account, KEY_DEAL_NO, "D1", credit ? 7 : 0));
        h.service->onTimerOrderExcutionTimeout();
        const QString header = credit ? HEADER_MARGIN_EXECUTION : HEADER_EXECUTION;
        QCOMPARE(readAll(h.path(credit ? FILE_MARGIN_EXECUTION : FILE_EXECUTION, account)), header.toUtf8() + line);
    }

    // Several updates of one order give one line; a bad asset property is refused; an order that went back from
    // filled gives nothing.
    void oneLinePerNewState()
    {
        Harness h;
        h.select(kSpot, only(&FundAccountOptionData::bOrder));
        h.service->onTimerOrderExcutionTimeout();
        TSEntrustEntityField o = storedOrder(kSpot, "E1", false);
        for (int i = 0; i < 3; ++i)
            h.service->onOrderStatusUpdated(update(kSpot, KEY_ENTRUST_NO, "E1", 0));
        QTest::ignoreMessage(
            QtCriticalMsg, "funaccount:10880001 entrust no: E1 assetProp:3 is incorrect in updateOrder");
        h.service->onOrderStatusUpdated(update(kSpot, KEY_ENTRUST_NO, "E1", 3));
        h.service->onTimerOrderExcutionTimeout();
        o.ordStatus = TSOrderStatusEnum(8);
        o.cumQty = 100.6;
        VexBusinessData::GetInstance()->AddKalOrder(o);
        h.service->onOrderStatusUpdated(update(kSpot, KEY_ENTRUST_NO, "E1", 0));
        h.service->onTimerOrderExcutionTimeout();
        const QList<QByteArray> lines = readAll(h.path(FILE_ORDER, kSpot)).split('\n');
        QCOMPARE(lines.size(), 4); // header, partly filled, filled, and the empty rest after the last LF
        QVERIFY(lines[2].contains(",E1, ,F,"));
    }

    // A restart on the same day continues the journals; the initial lines carry the fund account, so a record whose
    // customer id differs is still recognised.
    void restartWritesNothingTwice()
    {
        Harness h;
        TSEntrustEntityField o = storedOrder(kSpot, "E1", false);
        TSExecutionEntityField d {};
        setText(d.custId, kSpot);
        setText(d.dealNo, "D1");
        setText(d.entrustNo, "E1");
        VexBusinessData::GetInstance()->AddKalDeal(d);
        FundAccountOptionData options = only(&FundAccountOptionData::bOrder);
        options.bExecution = true;
        h.select(kSpot, options);
        h.service->onTimerOrderExcutionTimeout();
        const QByteArray orders = readAll(h.path(FILE_ORDER, kSpot));
        const QByteArray deals = readAll(h.path(FILE_EXECUTION, kSpot));
        QCOMPARE(orders.count('\n'), 2);
        QCOMPARE(deals.count('\n'), 2);

        DownloadFileState fresh;
        FileDownloadService::Options again;
        again.clock = [&h] { return h.clock; };
        again.startWriterThread = false;
        again.startTimers = false;
        again.state = &fresh;
        FileDownloadService restarted(again);
        restarted.setDownloadDir(h.dir.path());
        restarted.onAccountOptionChanged({ { kSpot, options } });
        restarted.onTimerOrderExcutionTimeout();
        QCOMPARE(readAll(h.path(FILE_ORDER, kSpot)), orders);
        QCOMPARE(readAll(h.path(FILE_EXECUTION, kSpot)), deals);

        o.ordStatus = TSOrderStatusEnum(8);
        o.cumQty = 100.6;
        VexBusinessData::GetInstance()->AddKalOrder(o);
        restarted.onOrderStatusUpdated(update(kSpot, KEY_ENTRUST_NO, "E1", 0));
        restarted.onTimerOrderExcutionTimeout();
        QCOMPARE(readAll(h.path(FILE_ORDER, kSpot)).count('\n'), 3);
    }

    // After midnight the next pass starts the new day's journal, complete with every order; yesterday's stays.
    void midnightStartsACompleteNewJournal()
    {
        Harness h;
        storedOrder(kSpot, "E1", false);
        h.select(kSpot, only(&FundAccountOptionData::bOrder));
        h.service->onTimerOrderExcutionTimeout();
        const QString yesterday = h.path(FILE_ORDER, kSpot);
        const QByteArray before = readAll(yesterday);
        h.clock = QDateTime(h.clock.date().addDays(1), QTime(0, 0, 5));
        h.service->onTimerOrderExcutionTimeout();
        QCOMPARE(readAll(yesterday), before);
        QCOMPARE(readAll(h.path(FILE_ORDER, kSpot)), before);
        QVERIFY(yesterday != h.path(FILE_ORDER, kSpot));
    }

    // A line the disk refused leaves no half line behind and is not remembered: the next update writes it.
    void failedWriteLosesNothing()
    {
        Harness h;
        h.select(kSpot, only(&FundAccountOptionData::bOrder));
        h.service->onTimerOrderExcutionTimeout();
        const QString path = h.path(FILE_ORDER, kSpot);
        const QByteArray header = readAll(path);
        QCOMPARE(header, HEADER_ORDER.toUtf8());
        storedOrder(kSpot, "E1", false);
        h.service->onOrderStatusUpdated(update(kSpot, KEY_ENTRUST_NO, "E1", 0));

        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit old {};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
        rlimit small = old;
        small.rlim_cur = rlim_t(header.size() + 10);
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        h.service->onTimerOrderExcutionTimeout();
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, previous);
        QCOMPARE(readAll(path), header);

        h.service->onOrderStatusUpdated(update(kSpot, KEY_ENTRUST_NO, "E1", 0));
        h.service->onTimerOrderExcutionTimeout();
        QCOMPARE(readAll(path).count('\n'), 2);
    }

    // Journals are never appended through a symbolic link, and an account id that is no plain name never becomes a
    // path.
    void hostilePathsAreRefused()
    {
        Harness h;
        QTemporaryDir elsewhere;
        const QString target = elsewhere.filePath("victim.txt");
        QFile victim(target);
        QVERIFY(victim.open(QIODevice::WriteOnly));
        victim.write("keep\n");
        victim.close();
        QVERIFY(QFile::link(target, h.path(FILE_ORDER, kSpot)));
        storedOrder(kSpot, "E1", false);
        const QByteArray evil = "../" + QByteArray(kSpot);
        addFundAccount(evil, "0");
        storedOrder(evil, "E2", false);
        AccountOptions options { { kSpot, only(&FundAccountOptionData::bOrder) },
            { QString::fromLatin1(evil), only(&FundAccountOptionData::bOrder) } };
        h.service->onAccountOptionChanged(options);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not usable in a file name, skipped: \\.\\./10880001"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("fail to open file:.*order_10880001_"));
        h.service->onTimerOrderExcutionTimeout();
        QCOMPARE(readAll(target), QByteArray("keep\n"));
        QCOMPARE(QDir(h.dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot | QDir::System).size(), 1);
    }

    void snapshots()
    {
        Harness h;
        VexBusinessData *store = VexBusinessData::GetInstance();
        VexKalFund fund {};
        setText(fund.fundAccount, kSpot);
        fund.fundBalance = 1234.5;
        fund.available = 1000;
        fund.TotalAssets = 2234.5;
        store->AddKalFund(fund);
        VexKalFund creditFund {};
        setText(creditFund.fundAccount, kCredit);
        creditFund.fundBalance = 10;
        creditFund.available = 5;
        store->AddKalFund(creditFund);
        TSCreditBalanceInfoField balance {};
        setText(balance.fundAccount, kCredit);
        balance.CreditTotalValue = 1;
        balance.totalAssets = 2;
        balance.CreditAvailable = 3;
        balance.GuaranteeRate = 4;
        balance.CreditFundDebt = 5;
        balance.FundLimit = 6;
        balance.CreditStockDebt = 7;
        balance.StockLimit = 8;
        balance.totalDebt = 9;
        balance.CreditInterestUnpay = 10;
        balance.CreditInterestProcess = 11;
        balance.CreditStockFrozen = 12;
        store->AddKalCreditFund(balance);
        for (const double qty : { 99.5, 99.4 }) {
            TSShareEntityField share {};
            setText(share.securityCode, qty > 99.45 ? "600000" : "600001");
            setText(share.stockAcc, "E900000003");
            share.marketCode = TSMarketCode_XSHG;
            setText(share.fundAccount, kCredit);
            share.totalQuantity = qty;
            share.availableQuantity = qty;
            store->AddKalShare(share);
        }
        TSMdcSecurityInfoField bond {};
        bond.SecurityType = 4;
        bond.MarketCode = TSMarketCode_XSHG;
        setText(bond.StockCode, "019547");
        TSMdcSecurityInfoField stock {};
        stock.SecurityType = 2;
        stock.MarketCode = TSMarketCode_XSHE;
        setText(stock.StockCode, "000001");
        store->AddSecurityInfo({ bond, stock });
        const auto contract
            = [](const QByteArray &serial, const QByteArray &code, TSMarketCodeEnum market, double qty) {
                  TSContractInfoField c {};
                  setText(c.openingSerialNum, serial);
                  c.marketCode = market;
                  setText(c.securityCode, code);
                  c.creditIdentification = TSCreditIdentificationEnum(serial.startsWith('F') ? 1 : 2);
                  c.openingAmt = 1000;
                  c.openingQty = qty;
                  c.openingDate = 20261218;
                  c.expirationDate = 20270618;
                  return c;
              };
        store->AddKalSContractInfo(kCredit, kCredit, contract("S1", "000001", TSMarketCode_XSHE, 0));
        store->AddKalFContractInfo(kCredit, kCredit, contract("F1", "019547", TSMarketCode_XSHG, 10));
        TSMarginSecuritiesLendingMinLimitInfoField limit {};
        limit.marketCode = TSMarketCode_XSHE;
        setText(limit.securityCode, "000001");
        limit.volumn = 500;
        store->AddKalCreditMarginLimitAmount(kCredit, kCredit, limit);

        h.service->onAccountOptionChanged({ { kSpot, all() }, { kCredit, all() } });
        h.service->onTimerFundPositionTimeout();
        h.service->onTimerBanlanceContractTimeout();

        QCOMPARE(readAll(h.path(FILE_FUND, kSpot)),
            HEADER_FUND.toUtf8() + "10880001,10880001,1234.500,1000.000,0.000,2234.500,\n");
        QCOMPARE(readAll(h.path(FILE_POSITION, kSpot)), HEADER_POSITION.toUtf8());
        QCOMPARE(readAll(h.path(FILE_MARGIN_FUND, kCredit)),
            HEADER_MARGIN_FUND.toUtf8()
                + "98800003,98800003,10.000,5.000,1.000,2.000,3.000,0.000,4.000,5.000,6.000,7.000,8.000,9.000,10.000,"
                  "11.000,12.000\n");
        QCOMPARE(readAll(h.path(FILE_MARGIN_POSITION, kCredit)),
            HEADER_POSITION.toUtf8() + "98800003,98800003,E900000003,600000,101,100,100\n"
                + "98800003,98800003,E900000003,600001,101,99,99\n");
        // The Shanghai bond's price is a tenth of amount per quantity; the lending contract has no quantity.
        QCOMPARE(readAll(h.path(FILE_MARGIN_CONTRACT_INFO, kCredit)),
            HEADER_MARGIN_CONTRACT_INFO.toUtf8()
                + "98800003,98800003,20261218,F1,019547,101,1,1000.000,0,10.000,10.000,0.000,0.000,20270618,0,0,0,0,0,"
                  "0.000,0,0,0,0,0.000,0,0,0,0\n"
                + "98800003,98800003,20261218,S1,000001,102,2,1000.000,0,0.000,0.000,0.000,0.000,20270618,0,0,0,0,0,"
                  "0.000,0,0,0,0,0.000,0,0,0,0\n");
        QCOMPARE(readAll(h.path(FILE_MARGIN_QUOTA, kCredit)),
            HEADER_MARGIN_QUOTA.toUtf8() + "98800003,98800003,000001,102,500.000,0,0\n");

        // An update pass rewrites only the kind and the accounts it was told of.
        for (const QString &name : QDir(h.dir.path()).entryList(QDir::Files))
            QVERIFY(QFile::remove(h.dir.filePath(name)));
        h.service->onFundUpdated({ { KEY_FUND_ACCOUNT, QString(kSpot) } });
        h.service->onFundUpdated({ { KEY_FUND_ACCOUNT, QString(kSpot) } });
        h.service->onTimerFundPositionTimeout();
        h.service->onTimerBanlanceContractTimeout();
        QCOMPARE(QDir(h.dir.path()).entryList(QDir::Files), QStringList { FILE_FUND.arg(kSpot, h.day()) });
    }

    // Whoever reads the fund file while it is rewritten sees a whole file, old or new, never an empty or short one.
    void readersNeverSeeAPartialSnapshot()
    {
        Harness h;
        VexKalFund fund {};
        setText(fund.fundAccount, kSpot);
        fund.fundBalance = 1;
        VexBusinessData::GetInstance()->AddKalFund(fund);
        h.select(kSpot, only(&FundAccountOptionData::bFund));
        h.service->onTimerFundPositionTimeout();
        const QString path = h.path(FILE_FUND, kSpot);
        const QByteArray expected = readAll(path);
        std::atomic<bool> stop { false };
        std::atomic<int> bad { 0 };
        std::atomic<int> reads { 0 };
        std::thread reader([&] {
            while (!stop.load()) {
                QFile file(path);
                if (!file.open(QIODevice::ReadOnly) || file.readAll() != expected)
                    ++bad;
                ++reads;
            }
        });
        // Joined on every way out, a failed check too.
        const auto joinReader = [&] {
            stop = true;
            if (reader.joinable())
                reader.join();
        };
        const auto joined = qScopeGuard(joinReader);
        for (int i = 0; i < 300; ++i) {
            h.service->onFundUpdated({ { KEY_FUND_ACCOUNT, QString(kSpot) } });
            h.service->onTimerFundPositionTimeout();
        }
        QTRY_VERIFY(reads.load() > 50);
        joinReader();
        QCOMPARE(bad.load(), 0);
    }

    void algoRows()
    {
        Harness h;
        FundAccountOptionData watched = only(&FundAccountOptionData::bAlgoStatus);
        h.service->onAccountOptionChanged({ { kSpot, FundAccountOptionData() } });
        h.service->onAlgoStatusUpdate({ { KEY_FUND_ACCOUNT, QString(kSpot) }, { KEY_ALGO_TASK_NO, 7 } });
        h.service->onTimerAlgoStatusTimeout();
        const QString path = h.dir.filePath(FILE_ALGO_STATUS.arg(h.day()));
        QVERIFY(!QFile::exists(path)); // nobody watched

        h.select(kSpot, watched);
        h.service->onTimerAlgoStatusTimeout();
        QCOMPARE(readAll(path), HEADER_ALGO_STATUS.toUtf8()); // watched, no task yet

        TSAlgoTaskEntityField t {};
        t.algoTaskNo = 7;
        setText(t.custId, kSpot);
        setText(t.fundAccount, kSpot);
        setText(t.strategyName, "VWAP");
        setText(t.algoTaskName, QStringLiteral("早盘,建仓\n一").toUtf8());
        t.taskStatus = TSAlgoTaskStatusEnum(2);
        setText(t.securityCode, "600000");
        t.marketCode = TSMarketCode_XSHG;
        t.side = TSSide_BUY;
        t.orderType = TSOrderType_LIMIT;
        t.entrustQuantity = 1000;
        t.cumQty = 100;
        t.leftQty = 900;
        t.avgPrice = 10.1;
        VexBusinessData *store = VexBusinessData::GetInstance();
        store->AddKalAlgTask(t);
        h.service->onAlgoStatusUpdate({ { KEY_FUND_ACCOUNT, QString(kSpot) }, { KEY_ALGO_TASK_NO, 7 } });
        h.service->onAlgoStatusUpdate({ { KEY_FUND_ACCOUNT, QString(kSpot) }, { KEY_ALGO_TASK_NO, 7 } });
        h.service->onTimerAlgoStatusTimeout();
        const QByteArray row = QStringLiteral("7,10880001,10880001,VWAP,早盘 建仓 一,2,600000,101,1,2,1000.000,100.000,"
                                              "900.000,,,10.100,0\n")
                                   .toUtf8();
        QCOMPARE(readAll(path), HEADER_ALGO_STATUS.toUtf8() + row);
        QCOMPARE(row.count(',') + 1, HEADER_ALGO_STATUS.count(',') + 1);
    }

    void minuteIndex_data()
    {
        QTest::addColumn<QTime>("time");
        QTest::addColumn<int>("index");
        QTest::newRow("08:29:00") << QTime(8, 29, 0) << -1;
        QTest::newRow("08:29:30") << QTime(8, 29, 30) << 0;
        QTest::newRow("08:30:00") << QTime(8, 30, 0) << 0;
        QTest::newRow("09:30:00") << QTime(9, 30, 0) << 60;
        QTest::newRow("15:30:59") << QTime(15, 30, 59) << 420;
        QTest::newRow("15:31:00") << QTime(15, 31, 0) << 421;
    }
    void minuteIndex()
    {
        QFETCH(QTime, time);
        QFETCH(int, index);
        QCOMPARE(filebasket::minuteIndex(time), index);
    }

    // Counts made outside the window wait for the first filing inside it; a filing of executions only announces
    // executions only; the update-time report names the kinds written and then stays quiet.
    void countsAndUpdateTimes()
    {
        Harness h;
        h.clock.setTime(QTime(8, 0));
        QSignalSpy orders(h.service.get(), &FileDownloadService::signalOrderNumData);
        QSignalSpy deals(h.service.get(), &FileDownloadService::signalDealNumData);
        QSignalSpy times(h.service.get(), &FileDownloadService::signalAccountTimeInfo);
        storedOrder(kSpot, "E1", false);
        h.select(kSpot, only(&FundAccountOptionData::bOrder));
        QTest::ignoreMessage(QtDebugMsg, "时间不在规定范围（8：30-15：30）！");
        h.service->onTimerOrderExcutionTimeout();
        QCOMPARE(orders.count(), 0);
        QVERIFY(h.service->getOrderNumData(kSpot).isEmpty());

        h.clock.setTime(QTime(9, 30, 10));
        storedOrder(kSpot, "E2", false);
        h.service->onOrderStatusUpdated(update(kSpot, KEY_ENTRUST_NO, "E2", 0));
        h.service->onTimerOrderExcutionTimeout();
        QCOMPARE(orders.count(), 1);
        QCOMPARE(h.service->getOrderNumData(kSpot), (QMap<int, int> { { 60, 2 } }));
        QCOMPARE(deals.count(), 0);

        h.service->onTimerUpdateAccountInfoTimeTimeout();
        QCOMPARE(times.count(), 1);
        const auto report = times.at(0).at(0).value<AccountUpdateTimes>();
        QCOMPARE(report.value(kSpot).orderTime, QTime(9, 30, 10));
        QVERIFY(report.value(kSpot).fundTime.isNull());
        h.service->onTimerUpdateAccountInfoTimeTimeout();
        QCOMPARE(times.count(), 1);

        TSExecutionEntityField d {};
        setText(d.custId, kSpot);
        setText(d.dealNo, "D1");
        h.service->onAccountOptionChanged({ { kSpot, only(&FundAccountOptionData::bExecution) } });
        VexBusinessData::GetInstance()->AddKalDeal(d);
        h.service->onTimerOrderExcutionTimeout();
        QCOMPARE(deals.count(), 1);
        QCOMPARE(orders.count(), 1);
    }

    void refreshFloor()
    {
        Harness h;
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("刷新时间小于10ms$"));
        h.service->setOrderExcutionRefreshTime(0);
        QCOMPARE(h.service->refreshTime(), 10u);
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("刷新时间小于10ms$"));
        h.service->setOrderExcutionRefreshTime(9);
        QCOMPARE(h.service->refreshTime(), 10u);
        h.service->setOrderExcutionRefreshTime(5000);
        QCOMPARE(h.service->refreshTime(), 5000u);
    }

    // The real threads: the writer thread writes on its own, the worker thread runs the slots, and teardown gives
    // the service back and joins both.
    void threadsWriteAndJoin()
    {
        QTemporaryDir dir;
        DownloadFileState state;
        FileDownloadService::Options options;
        options.state = &state;
        auto service = std::make_unique<FileDownloadService>(options);
        QVERIFY(service->writerThreadRunning());
        auto worker = std::make_unique<DownloadServiceThread>(service.get());
        QCOMPARE(service->thread(), worker->thread());
        service->setDownloadDir(dir.path());
        storedOrder(kSpot, "E1", false);
        VexKalFund fund {};
        setText(fund.fundAccount, kSpot);
        VexBusinessData::GetInstance()->AddKalFund(fund);
        FundAccountOptionData o = only(&FundAccountOptionData::bOrder);
        o.bFund = true;
        QMetaObject::invokeMethod(service.get(), "onAccountOptionChanged", Qt::QueuedConnection,
            Q_ARG(filebasket::AccountOptions, (AccountOptions { { kSpot, o } })));
        const QString day = QDate::currentDate().toString("yyyyMMdd");
        QTRY_COMPARE(readAll(dir.filePath(FILE_ORDER.arg(kSpot, day))).count('\n'), 2);
        QTRY_VERIFY(QFile::exists(dir.filePath(FILE_FUND.arg(kSpot, day))));
        worker.reset();
        QCOMPARE(service->thread(), QThread::currentThread());
        service->shutdown();
        QVERIFY(!service->writerThreadRunning());
    }
};

QTEST_GUILESS_MAIN(tst_FileDownloadService)
#include "tst_filedownloadservice.moc"
