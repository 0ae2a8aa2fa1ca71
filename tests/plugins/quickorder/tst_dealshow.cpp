// The deal pop-up of the order panel: its model (desk executions only, newest first, bond units, credit
// accounts), its window, and the panel opening, refreshing and ending it. Offscreen, over the real store and
// settings file, with the process trade session on a loopback trade gateway.

#include "QuickorderFixture.h"

#include <ClientConfig.h>
#include <DealDataModel.h>
#include <DealShowWidget.h>
#include <EntrustWidget.h>
#include <MsgCenter.h>
#include <SkinChangeInterface.h>
#include <TradeApiConvert.h>

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSettings>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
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

class EntrustWidgetProbe
{
public:
    static QWidget *dealPopup(EntrustWidget &panel) { return panel.dealPopup; }
    static QTimer *refreshTimer(EntrustWidget &panel) { return panel.refreshTimer; }
    static QString fundAccount(EntrustWidget &panel) { return panel.fundAccount; }
    static QLineEdit *buyQuantity(EntrustWidget &panel) { return panel.ui.lineEdit_wtsl; }
};

class tst_DealShow : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    TradeLink m_link;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        ClientConfig::setFilePath(m_dir.filePath(QStringLiteral("config/config.ini")));
        qRegisterMetaType<int64_t>("int64_t");
        MsgCenter::GetInstance()->Start();
        QVERIFY(m_link.start());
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
    void popupWindow();
    void panelOpensRefreshesAndEndsIt();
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

    qotest::writeSettings(settings);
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

void tst_DealShow::popupWindow()
{
    storeDeal(deal("W1", 100000000));
    DealShowWidget popup(QString::fromLatin1(kSpot), nullptr);
    QCOMPARE(popup.titleText(), QStringLiteral("成交详情"));
    QCOMPARE(popup.minimumSize(), QSize(1400, 411));
    QCOMPARE(popup.ui.label_fundAcc->text(), QStringLiteral("F100"));
    QVERIFY(popup.ui.label_fundAcc->styleSheet().startsWith(QStringLiteral("color:")));
    QTableView *table = popup.findChild<QTableView *>(QStringLiteral("tableViewDeal"));
    QVERIFY(table);
    QCOMPARE(table->model()->rowCount(), 1);
    QCOMPARE(table->selectionMode(), QAbstractItemView::NoSelection);
    QCOMPARE(table->columnWidth(10), 320);
    QCOMPARE(table->horizontalHeader()->sectionResizeMode(3), QHeaderView::Stretch);
    QCOMPARE(table->horizontalHeader()->sectionResizeMode(4), QHeaderView::Interactive);

    // Another account: the label and the rows follow.
    popup.updateDealTable(QString::fromLatin1(kCredit));
    QCOMPARE(popup.ui.label_fundAcc->text(), QStringLiteral("C700"));
    QCOMPARE(table->model()->rowCount(), 0);
    popup.updateDealTable(QString::fromLatin1(kSpot));

    // The close button empties the window and tells the panel.
    QSignalSpy closed(&popup, &DealShowWidget::sig_windowClosed);
    popup.show();
    popup.slotBtnCloseClicked();
    QCOMPARE(closed.count(), 1);
    QVERIFY(popup.ui.label_fundAcc->text().isEmpty());
    QCOMPARE(table->model()->rowCount(), 0);
}

void tst_DealShow::panelOpensRefreshesAndEndsIt()
{
    OrderSpec order;
    order.entrustNo = "P1";
    storeOrder(order);
    EntrustWidget panel;
    EntrustWidgetProbe::refreshTimer(panel)->setInterval(20);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel, vextest::waitBound()));
    QLineEdit *field = EntrustWidgetProbe::buyQuantity(panel);

    // F11 opens the pop-up for the panel's account, empty so far.
    QTest::keyClick(field, Qt::Key_F11);
    QPointer<DealShowWidget> popup = qobject_cast<DealShowWidget *>(EntrustWidgetProbe::dealPopup(panel));
    QVERIFY(popup);
    QVERIFY(popup->isVisible());
    QCOMPARE(popup->parentWidget(), &panel);
    QCOMPARE(popup->ui.label_fundAcc->text(), EntrustWidgetProbe::fundAccount(panel));
    QCOMPARE(popup->model->rowCount(), 0);
    // The hot key again keeps the one pop-up.
    QTest::keyClick(field, Qt::Key_F11);
    QCOMPARE(EntrustWidgetProbe::dealPopup(panel), popup.data());

    // An execution pushed by the counter shows at the next refresh.
    pb::ExecutionEntity execution;
    execution.set_custid(kSpot);
    execution.set_entrustno("P1");
    execution.set_dealno("PD1");
    execution.set_securitycode("600000");
    execution.set_marketcode(pb::XSHG);
    execution.set_side(pb::BUY);
    execution.set_dealquantity(400);
    execution.set_dealprice(10.5);
    execution.set_dealtime(103000000);
    m_link.gateway.pushExecution(execution);
    QTRY_COMPARE(popup->model->rowCount(), 1);
    QCOMPARE(popup->model->index(0, 9).data().toString(), QStringLiteral("PD1"));
    QCOMPARE(popup->model->index(0, 4).data().toString(), QStringLiteral("400"));

    // Escape ends it (deferred); the next F11 opens a fresh one, and its close button ends that one.
    QTest::keyClick(popup.data(), Qt::Key_Escape);
    QVERIFY(!EntrustWidgetProbe::dealPopup(panel));
    QTRY_VERIFY(popup.isNull());
    QTest::keyClick(field, Qt::Key_F11);
    popup = qobject_cast<DealShowWidget *>(EntrustWidgetProbe::dealPopup(panel));
    QVERIFY(popup);
    QCOMPARE(popup->model->rowCount(), 1);
    popup->slotBtnCloseClicked();
    QVERIFY(!EntrustWidgetProbe::dealPopup(panel));
    QTRY_VERIFY(popup.isNull());
}

QTEST_MAIN(tst_DealShow)
#include "tst_dealshow.moc"
