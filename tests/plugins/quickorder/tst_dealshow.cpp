// The deal pop-up of the order panel: its model (desk executions only, newest first, bond units, credit
// accounts) over the real store and settings file.

#include "QuickorderFixture.h"

#include <ClientConfig.h>
#include <DealDataModel.h>
#include <SkinChangeInterface.h>
#include <TradeApiConvert.h>

#include <QAbstractItemModelTester>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

using namespace qotest;

namespace {

// One execution and the order it belongs to.
struct DealSpec
{
    QByteArray account = kSpot;
    QByteArray dealNo;
    int dealTime = 93105000; // HHMMSSmmm
    double quantity = 100;
    QByteArray code = "600000";
    int market = 101;
    int side = 1;
    int orderSource = 14; // of the order; 0: no order in the store
    QByteArray entrustNo; // defaults to "E" + dealNo
};

void storeDeal(const DealSpec &spec)
{
    const QByteArray entrustNo = spec.entrustNo.isEmpty() ? "E" + spec.dealNo : spec.entrustNo;
    const bool credit = spec.account == kCredit;
    VexBusinessData *store = VexBusinessData::GetInstance();
    if (spec.orderSource != 0) {
        TSEntrustEntityField order {};
        setText(order.custId, spec.account);
        setText(order.entrustNo, entrustNo);
        setText(order.securityCode, spec.code);
        order.marketCode = TSMarketCodeEnum(spec.market);
        order.side = TSSideEnum(spec.side);
        order.orderType = TSOrderType_LIMIT;
        order.ordStatus = TSOrderStatusEnum(8);
        order.orderSource = TSOrderSourceEnum(spec.orderSource);
        credit ? store->AddKalCreditOrder(order) : store->AddKalOrder(order);
    }
    TSExecutionEntityField deal {};
    setText(deal.custId, spec.account);
    setText(deal.dealNo, spec.dealNo);
    setText(deal.entrustNo, entrustNo);
    setText(deal.securityCode, spec.code);
    deal.marketCode = TSMarketCodeEnum(spec.market);
    deal.side = TSSideEnum(spec.side);
    deal.dealPrice = 10.125;
    deal.dealQuantity = spec.quantity;
    deal.dealTime = spec.dealTime;
    credit ? store->AddKalCreditDeal(deal) : store->AddKalDeal(deal);
}

DealSpec deal(const QByteArray &dealNo, int time, double quantity = 100)
{
    DealSpec spec;
    spec.dealNo = dealNo;
    spec.dealTime = time;
    spec.quantity = quantity;
    return spec;
}

DealSpec bond(const QByteArray &dealNo, const QByteArray &code, int market, double quantity)
{
    DealSpec spec = deal(dealNo, 93000000, quantity);
    spec.code = code;
    spec.market = market;
    return spec;
}

} // namespace

Q_DECLARE_METATYPE(QList<DealSpec>)

class tst_DealShow : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    static void writeSettings(const QVariantMap &values)
    {
        QSettings settings(ClientConfig::filePath(), QSettings::IniFormat);
        for (auto it = values.begin(); it != values.end(); ++it)
            settings.setValue(it.key(), it.value());
        settings.sync();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        ClientConfig::setFilePath(m_dir.filePath(QStringLiteral("config/config.ini")));
    }
    void init()
    {
        QFile::remove(ClientConfig::filePath());
        VexBusinessData::GetInstance()->ClearAll();
        fillStore();
    }

    void modelRows_data();
    void modelRows();
    void modelCells();
};

void tst_DealShow::modelRows_data()
{
    QTest::addColumn<QList<DealSpec>>("deals");
    QTest::addColumn<QVariantMap>("settings");
    QTest::addColumn<QString>("account");
    QTest::addColumn<QStringList>("rows"); // "time deal-number quantity name", top row first

    const QVariantMap none;
    DealSpec otherDesk = deal("D2", 93000000);
    otherDesk.orderSource = 3;
    DealSpec orphan = deal("D3", 93000000);
    orphan.orderSource = 0;
    QTest::newRow("executions of other desks' orders or of unknown orders never show")
        << QList<DealSpec> { otherDesk, orphan } << none << kSpot << QStringList();
    QTest::newRow("newest first") << QList<DealSpec> { deal("1", 93105000), deal("2", 100200000) } << none << kSpot
                                  << QStringList { "10:02:00 2 100 浦发银行", "09:31:05 1 100 浦发银行" };
    QTest::newRow("one second: the deal number later as text first") << QList<DealSpec> { deal("10", 93105000),
        deal("9", 93105999) } << none << kSpot << QStringList { "09:31:05 9 100 浦发银行", "09:31:05 10 100 浦发银行" };
    QTest::newRow("milliseconds are not shown")
        << QList<DealSpec> { deal("1", 93105123) } << none << kSpot << QStringList { "09:31:05 1 100 浦发银行" };
    QTest::newRow("same second and deal number: one row, the later one") << QList<DealSpec> { deal("7", 93105100, 100),
        deal("7", 93105900, 300) } << none << kSpot << QStringList { "09:31:05 7 300 浦发银行" };
    QTest::newRow("fractions of a quantity are cut")
        << QList<DealSpec> { deal("1", 93000000, 99.9) } << none << kSpot << QStringList { "09:30:00 1 99 浦发银行" };

    const QVariantMap shenTens { { "t0para/shenBondUnit", 0 } };
    const QVariantMap huTens { { "t0para/huBondUnit", 1 } };
    QTest::newRow("Shenzhen bond in tens")
        << QList<DealSpec> { bond("1", "112233", 102, 25) } << shenTens << kSpot << QStringList { "09:30:00 1 2 深债" };
    QTest::newRow("Shenzhen bond as is") << QList<DealSpec> { bond("1", "112233", 102, 25) } << none << kSpot
                                         << QStringList { "09:30:00 1 25 深债" };
    QTest::newRow("Shanghai bond times ten")
        << QList<DealSpec> { bond("1", "019666", 101, 12) } << huTens << kSpot << QStringList { "09:30:00 1 120 国债" };
    QTest::newRow("Shanghai bond as is") << QList<DealSpec> { bond("1", "019666", 101, 12) } << none << kSpot
                                         << QStringList { "09:30:00 1 12 国债" };
    QTest::newRow("a stock is never converted") << QList<DealSpec> { bond("1", "600000", 101, 12) } << huTens << kSpot
                                                << QStringList { "09:30:00 1 12 浦发银行" };
    QTest::newRow("unknown security: no name, no conversion")
        << QList<DealSpec> { bond("1", "999999", 102, 25) } << shenTens << kSpot << QStringList { "09:30:00 1 25 " };
    QTest::newRow("a huge quantity does not wrap") << QList<DealSpec> { deal("1", 93000000, 5e9) } << none << kSpot
                                                   << QStringList { "09:30:00 1 5000000000 浦发银行" };

    DealSpec credit = deal("C1", 94000000);
    credit.account = kCredit;
    QTest::newRow("a credit account reads the credit executions") << QList<DealSpec> { credit,
        deal("S1", 94000000) } << none << kCredit << QStringList { "09:40:00 C1 100 浦发银行" };
    QTest::newRow("a spot account does not") << QList<DealSpec> { credit } << none << kSpot << QStringList();
}

void tst_DealShow::modelRows()
{
    QFETCH(QList<DealSpec>, deals);
    QFETCH(QVariantMap, settings);
    QFETCH(QString, account);
    QFETCH(QStringList, rows);

    writeSettings(settings);
    for (const DealSpec &spec : deals)
        storeDeal(spec);
    DealDataModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.updateModelData(account);
    QStringList shown;
    for (int r = 0; r < model.rowCount(); ++r) {
        const auto text = [&](int c) { return model.index(r, c).data().toString(); };
        QCOMPARE(text(0), QString::number(r + 1));
        QCOMPARE(text(1), account);
        shown << QStringList { text(7), text(9), text(4), text(3) }.join(QLatin1Char(' '));
    }
    QCOMPARE(shown, rows);
}

void tst_DealShow::modelCells()
{
    DealSpec sell = deal("S9", 141516789, 300);
    sell.side = 2;
    sell.entrustNo = "E77";
    storeDeal(sell);
    storeDeal(deal("B1", 93000000));
    DealDataModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.updateModelData(QString::fromLatin1(kSpot));
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.columnCount(), 12);

    const QStringList headers { "序号", "资金账户", "证券代码", "证券名称", "成交数量", "成交价格", "委托方向",
        "成交时间", "报价类型", "成交编号", "委托编号", "成交类型" };
    const QStringList sellRow { "1", "F100", "600000", "浦发银行", "300", "10.125",
        TradeApiConvert::convertTSSideEnumToString(TSSideEnum(2)), "14:15:16",
        TradeApiConvert::convertTSOrderTypeEnumToString(TSOrderType_LIMIT), "S9", "E77",
        TradeApiConvert::convertTSOrderStatusEnumToString(TSOrderStatusEnum(8)) };
    SkinChangeInterface *skin = SkinChangeInterface::getInstance();
    const QColor basic(skin->getSkinValue(QStringLiteral("basicFontColor")));
    for (int c = 0; c < 12; ++c) {
        QCOMPARE(model.headerData(c, Qt::Horizontal).toString(), headers.at(c));
        QCOMPARE(model.index(0, c).data().toString(), sellRow.at(c));
        const int alignment = c == 0       ? int(Qt::AlignCenter)
            : (c == 4 || c == 5 || c == 9) ? int(Qt::AlignRight | Qt::AlignVCenter)
                                           : int(Qt::AlignLeft | Qt::AlignVCenter);
        QCOMPARE(model.index(0, c).data(Qt::TextAlignmentRole).toInt(), alignment);
        if (c != 1 && c != 6)
            QCOMPARE(model.index(0, c).data(Qt::ForegroundRole).value<QColor>(), basic);
        QCOMPARE(model.flags(model.index(0, c)), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    }
    QVERIFY(!model.headerData(0, Qt::Vertical).isValid());
    QVERIFY(!model.headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());
    QVERIFY(!model.index(0, 0).data(Qt::ToolTipRole).isValid());
    QCOMPARE(model.index(0, 1).data(Qt::ForegroundRole).value<QColor>(),
        QColor(skin->getSkinValue(QStringLiteral("MulTransactionModel_FUNDACCOUNT"))));
    // A sell in the green of the skin, a buy in its red.
    QCOMPARE(model.index(0, 6).data(Qt::ForegroundRole).value<QColor>(),
        QColor(skin->getSkinValue(QStringLiteral("tableTextGreen"))));
    QCOMPARE(model.index(1, 6).data(Qt::ForegroundRole).value<QColor>(),
        QColor(skin->getSkinValue(QStringLiteral("tableTextRed"))));

    // A refresh after a new execution, and emptying.
    storeDeal(deal("B2", 150000000));
    model.updateModelData(QString::fromLatin1(kSpot));
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.index(0, 9).data().toString(), QStringLiteral("B2"));
    model.clear();
    QCOMPARE(model.rowCount(), 0);
}

QTEST_MAIN(tst_DealShow)
#include "tst_dealshow.moc"
