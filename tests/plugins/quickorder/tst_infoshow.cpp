// The order panel's pop-up frame (border band, Escape, window state, bond units) and the fund and position
// pop-up. Offscreen, with the real store and the settings file in a temporary folder.

#include "QuickorderFixture.h"

#include <ClientConfig.h>
#include <EntrustWidget.h>
#include <HVTableView.h>
#include <InfoShow.h>
#include <MsgCenter.h>
#include <PopupFrame.h>
#include <QuickorderController.h>

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace qotest;
using vextest::KalMessage;

namespace {

// One position as a test row describes it. Rows fill it by position, so { "600000", 101, 200, 100,
// 10, 1, 2 } means code, market, total 200, available 100, cost 10, stored market value 1 and
// stored P/L 2. Reordering the fields would silently change those rows.
struct Share
{
    QByteArray code;
    // Together with the code this forms the store's key: "600000" and 101 become "600000.101". The
    // rows use 101 for Shanghai and 102 for Shenzhen.
    int market = 101;
    double total = 0;
    double available = 0;
    double cost = 0;
    double marketValue = 0;
    double floatPl = 0;
};

// A position push as the trade gateway sends it.
KalMessage sharePush(const QByteArray &account, const Share &share)
{
    KalMessage m;
    m.set_messagetype(pb::TrellonTransactionPushMsg);
    m.mutable_trellontransactionpush()->set_messagetype(pb::SharePush);
    auto *s = m.mutable_trellontransactionpush()->mutable_shareentity();
    s->set_securitycode(share.code.toStdString());
    s->set_stockacc("A123");
    s->set_marketcode(static_cast<pb::MarketCode>(share.market));
    s->set_totalquantity(share.total);
    s->set_availablequantity(share.available);
    s->set_marketvalue(share.marketValue);
    s->set_floatpl(share.floatPl);
    s->set_costprice(share.cost);
    s->set_fundaccount(account.toStdString());
    s->set_timestamp(1);
    return m;
}

// The reply carries the account in its response parameters, not beside the amounts as fundPush
// does. Callers pass an available sum equal to both markets together, such as 1000.75 = 300.25 +
// 700.5.
KalMessage balanceReply(const QByteArray &account, double available, double sh, double sz)
{
    KalMessage m;
    m.set_messagetype(pb::QueryBalanceResponseMsg);
    auto *r = m.mutable_querybalanceresponse();
    r->mutable_responseparams()->set_fundaccount(account.toStdString());
    r->mutable_responseparams()->set_tradeaccount(account.toStdString());
    r->mutable_responseparams()->set_clientseqid("seq-balance");
    r->set_systemtype(0);
    r->set_timestamp(1);
    r->set_available(available);
    r->set_shavailable(sh);
    r->set_szavailable(sz);
    return m;
}

// Stamped 2 where balanceReply is stamped 1, so by its own timestamp it is the later statement of
// the account's funds.
KalMessage fundPush(const QByteArray &account, double available, double sh, double sz)
{
    KalMessage m;
    m.set_messagetype(pb::TrellonTransactionPushMsg);
    m.mutable_trellontransactionpush()->set_messagetype(pb::FundPush);
    auto *f = m.mutable_trellontransactionpush()->mutable_fundentity();
    f->set_fundaccount(account.toStdString());
    f->set_timestamp(2);
    f->set_available(available);
    f->set_shavailable(sh);
    f->set_szavailable(sz);
    return m;
}

// Cash is derived so that the three amounts agree: a total of 6000.75 with a market value of 5000
// gives 1000.75, the same figure fundRows sends as the available balance.
KalMessage assetsReply(const QByteArray &account, double market, double total)
{
    KalMessage m;
    m.set_messagetype(pb::QueryFundAssetsResponseMsg);
    auto *r = m.mutable_queryfundassetsresponse();
    r->mutable_responseparams()->set_fundaccount(account.toStdString());
    r->mutable_responseparams()->set_tradeaccount(account.toStdString());
    r->set_marketvalue(market);
    r->set_totalassets(total);
    r->set_cashassets(total - market);
    return m;
}

// data() without a role asks for the display role, so the tests compare the formatted text a user
// sees, in column order, and not the raw numbers.
QStringList rowTexts(const QAbstractItemModel *model, int row)
{
    QStringList texts;
    for (int column = 0; column < model->columnCount(); ++column)
        texts << model->index(row, column).data().toString();
    return texts;
}

} // namespace

// Share travels through QTest::addColumn and QFETCH, which store values by meta type. The macro
// has to stand at global scope, hence its place after the unnamed namespace.
Q_DECLARE_METATYPE(Share)

// The panel's insides the pop-up's tests reach.
class EntrustWidgetProbe
{
public:
    // The cast passes a null pointer through, so a null result tells the tests that the panel
    // holds no pop-up at the moment.
    static InfoShow *popup(EntrustWidget &panel) { return qobject_cast<InfoShow *>(panel.positionPopup); }
    static QLineEdit *codeField(EntrustWidget &panel) { return panel.ui.lineEdit_zqdm; }
    // Gives access to the timer itself so that a test can shorten the interval instead of waiting
    // for the normal period.
    static QTimer *refreshTimer(EntrustWidget &panel) { return panel.refreshTimer; }
    static QComboBox *accounts(EntrustWidget &panel) { return panel.ui.comboBox_fundAccountId; }
};

// All tests share one store singleton that is not emptied between them. Tests that count rows
// exactly therefore use account names of their own (PV-, PK-, PC-), while the hot-key test, which
// works on the shared spot account, counts relative to a starting value.
class tst_InfoShow : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Started once in initTestCase and used by every test that sends a message. What it sends
    // reaches the store asynchronously, so each send is followed by a wait on the expected result.
    TradeLink m_link;
    // Numbers the accounts of positionValues, giving each data row an account without earlier
    // positions.
    int m_accounts = 0;

    // Sends a position push through the gateway and waits until the store holds it.
    void deliverShare(const QByteArray &account, const Share &share)
    {
        m_link.gateway.send(sharePush(account, share));
        const QString key = QString::fromLatin1(share.code) + QLatin1Char('.') + QString::number(share.market);
        QVERIFY(QTest::qWaitFor(
            [&] {
                TSShareEntityField stored {};
                // Finding the key is not enough: the same position can be sent twice, as "600000"
                // is with 100 and then 400 shares. Comparing quantity and P/L with what was sent
                // makes the wait end on the new record and not on the old one. The doubles travel
                // unchanged, so exact comparison works.
                return VexBusinessData::GetInstance()->GetKalShareBySymbol(QString::fromLatin1(account), key, stored)
                    == 1
                    && stored.totalQuantity == share.total && stored.floatPl == share.floatPl;
            },
            vextest::waitBound()));
    }
    static HVTableView *fundTable(InfoShow *popup) { return popup->ui.tableView; }
    static HVTableView *positionTable(InfoShow *popup) { return popup->ui.tableViewPosition; }

private slots:
    // The settings path is redirected before the store is filled and the message centre and
    // gateway link start, so settings written through ClientConfig::filePath() from then on land
    // in the temporary folder, which disappears with the test object.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        ClientConfig::setFilePath(m_dir.filePath(QStringLiteral("config/config.ini")));
        fillStore();
        MsgCenter::GetInstance()->Start();
        QVERIFY(m_link.start());
    }
    // Qt Test calls this before every test function and every data row. Each one thus starts
    // without a settings file, and bond units left by one row cannot affect the next. A file that
    // does not exist yet is no error here.
    void init() { QFile::remove(ClientConfig::filePath()); }

    void borderZones_data();
    void borderZones();
    void bondUnitsAreWrittenWhenMissing();
    void bondQuantities_data();
    void bondQuantities();
    void escapeAsksAndNeverCloses();
    void normalStateReparentsToThePanel();
    void fundRows_data();
    void fundRows();
    void positionValues_data();
    void positionValues();
    void rowsByKeyLaterRecordWins();
    void closeEmptiesTheTables();
    void hotKeyOpensAndPushesRefresh();
};

// The band is 15 pixels wide on every side. In a 600 by 400 frame, x from 0 to 14 is left and from
// 585 is right; y from 0 to 14 is top and from 385 is bottom. The rows sit on both sides of these
// limits, and a point in two bands yields both edges.
void tst_InfoShow::borderZones_data()
{
    QTest::addColumn<QPoint>("pos");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("edges");
    const QSize frame(600, 400);
    QTest::newRow("top-left") << QPoint(14, 14) << frame << int(Qt::LeftEdge | Qt::TopEdge);
    // With y at 20 the point has left the top band, so only the left edge remains: a corner is no
    // larger than the overlap of the two bands.
    QTest::newRow("left below the corner") << QPoint(14, 20) << frame << int(Qt::LeftEdge);
    QTest::newRow("top-right") << QPoint(585, 0) << frame << int(Qt::RightEdge | Qt::TopEdge);
    QTest::newRow("bottom-left") << QPoint(0, 385) << frame << int(Qt::LeftEdge | Qt::BottomEdge);
    QTest::newRow("bottom-right") << QPoint(599, 399) << frame << int(Qt::RightEdge | Qt::BottomEdge);
    QTest::newRow("right") << QPoint(585, 200) << frame << int(Qt::RightEdge);
    QTest::newRow("top") << QPoint(300, 14) << frame << int(Qt::TopEdge);
    QTest::newRow("bottom") << QPoint(300, 385) << frame << int(Qt::BottomEdge);
    // 15 is the first x outside the left band; the next row's (584, 384) is the last point before
    // the right and bottom bands.
    QTest::newRow("just inside left") << QPoint(15, 200) << frame << 0;
    QTest::newRow("just inside bottom-right") << QPoint(584, 384) << frame << 0;
    QTest::newRow("interior") << QPoint(300, 200) << frame << 0;
    // A frame narrower than two bands: the left edge wins over the right, the top over the bottom.
    QTest::newRow("tiny frame") << QPoint(10, 10) << QSize(20, 20) << int(Qt::LeftEdge | Qt::TopEdge);
}

void tst_InfoShow::borderZones()
{
    QFETCH(QPoint, pos);
    QFETCH(QSize, size);
    QFETCH(int, edges);
    QCOMPARE(int(PopupFrame::borderEdges(pos, size)), edges);
}

// init() has removed the file, so the first load() meets missing keys, returns the defaults 0 and
// 1 and must also write them, which the separate QSettings object confirms.
void tst_InfoShow::bondUnitsAreWrittenWhenMissing()
{
    const BondUnits units = BondUnits::load();
    QCOMPARE(units.huBondUnit, 0);
    QCOMPARE(units.shenBondUnit, 1);
    QSettings settings(ClientConfig::filePath(), QSettings::IniFormat);
    QCOMPARE(settings.value(QStringLiteral("t0para/huBondUnit")).toString(), QStringLiteral("0"));
    QCOMPARE(settings.value(QStringLiteral("t0para/shenBondUnit")).toString(), QStringLiteral("1"));

    // Stored values are kept, and one that is not a number reads as 0.
    qotest::writeSettings(
        { { QStringLiteral("t0para/huBondUnit"), 1 }, { QStringLiteral("t0para/shenBondUnit"), "x" } });
    // The default applies to a missing key only. A Shenzhen value of "x" is present but not a
    // number, so it gives 0 and not the default 1.
    const BondUnits read = BondUnits::load();
    QCOMPARE(read.huBondUnit, 1);
    QCOMPARE(read.shenBondUnit, 0);
}

// The two flags work in opposite directions. For Shanghai, 1 multiplies by ten (12 becomes 120)
// and 0 leaves the quantity alone. For Shenzhen, 0 divides by ten (15 becomes 1) and 1 leaves it
// alone.
void tst_InfoShow::bondQuantities_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("hu");
    QTest::addColumn<int>("shen");
    QTest::addColumn<qlonglong>("quantity");
    QTest::addColumn<qlonglong>("shown");
    QTest::newRow("Shanghai bond, counter unit") << "019666.101" << 0 << 1 << 12LL << 12LL;
    QTest::newRow("Shanghai bond, ten per unit") << "019666.101" << 1 << 1 << 12LL << 120LL;
    QTest::newRow("Shenzhen bond, counter unit") << "112233.102" << 0 << 1 << 15LL << 15LL;
    QTest::newRow("Shenzhen bond, a tenth") << "112233.102" << 0 << 0 << 15LL << 1LL;
    // The division drops the fraction towards zero: -15 gives -1, where rounding down would give
    // -2.
    QTest::newRow("Shenzhen bond, a tenth, negative") << "112233.102" << 0 << 0 << -15LL << -1LL;
    // This row and the two after it set both flags to their scaling values, so a security wrongly
    // taken for a bond would show 3000 or 30 instead of 300.
    QTest::newRow("stock untouched") << "600000.101" << 1 << 0 << 300LL << 300LL;
    QTest::newRow("unknown security untouched") << "999999.101" << 1 << 0 << 300LL << 300LL;
    // The code is that of the Shanghai bond above, but without ".101" the key does not identify
    // it, so nothing is scaled.
    QTest::newRow("key without market untouched") << "019666" << 1 << 0 << 300LL << 300LL;
}

void tst_InfoShow::bondQuantities()
{
    QFETCH(QString, key);
    QFETCH(int, hu);
    QFETCH(int, shen);
    QFETCH(qlonglong, quantity);
    QFETCH(qlonglong, shown);
    BondUnits units;
    units.huBondUnit = hu;
    units.shenBondUnit = shen;
    QCOMPARE(qlonglong(units.displayQuantity(key, quantity)), shown);
}

void tst_InfoShow::escapeAsksAndNeverCloses()
{
    QWidget panel;
    // The frame is created on the heap with the panel as parent; the panel on the stack deletes it
    // when the test ends, also after a failed check.
    auto *frame = new PopupFrame(QStringLiteral("持仓"), &panel);
    QSignalSpy minimized(frame, &PopupFrame::sig_windowMinimized);
    // A plain QDialog answers Escape with reject(). A count of 0 shows that the frame replaces
    // this with its own signal and leaves the closing to whoever listens.
    QSignalSpy rejected(frame, &QDialog::rejected);
    frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(frame, vextest::waitBound()));
    QTest::keyClick(frame, Qt::Key_Escape);
    QCOMPARE(minimized.count(), 1);
    QCOMPARE(rejected.count(), 0);
    QVERIFY(frame->isVisible());
    // Return can trigger a default button in a dialog, so it is checked as a second key that must
    // not close the frame.
    QTest::keyClick(frame, Qt::Key_Return);
    QVERIFY(frame->isVisible());
}

void tst_InfoShow::normalStateReparentsToThePanel()
{
    QWidget panel;
    auto *frame = new PopupFrame(QStringLiteral("持仓"), &panel);
    frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(frame, vextest::waitBound()));
    // The state is changed away from normal first, because only a real change back to
    // WindowNoState exercises the handling under test.
    frame->setWindowState(Qt::WindowMinimized);
    frame->setWindowState(Qt::WindowNoState);
    QCOMPARE(frame->parentWidget(), &panel);
    // Qt hides a widget when its parent or window flags are set anew, so visibility has to be
    // checked along with the parent and the flags.
    QVERIFY(frame->isVisible());
    QVERIFY(frame->windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(frame->windowFlags().testFlag(Qt::Dialog));
}

// A partition of -1 means that nothing is stored for the account. The other values are passed to
// the store as the account's property and decide how the two market columns are filled.
void tst_InfoShow::fundRows_data()
{
    QTest::addColumn<QByteArray>("account");
    QTest::addColumn<int>("partition");
    QTest::addColumn<QStringList>("headers");
    QTest::addColumn<QStringList>("texts");
    const QStringList spot { "资金账户", "沪市可用金额", "深市可用金额", "总可用金额", "总市值", "总资产" };
    // With partition 2 each market column shows its own amount, 300.250 and 700.500. With
    // partition 0, in the next row, both show the whole 1000.750, since the money is not split.
    QTest::newRow("partitioned spot account") << QByteArray(
        "FS-2") << 2 << spot << QStringList { "FS-2", "300.250", "700.500", "1000.750", "5000.000", "6000.750" };
    QTest::newRow("unpartitioned spot account") << QByteArray(
        "FS-0") << 0 << spot << QStringList { "FS-0", "1000.750", "1000.750", "1000.750", "5000.000", "6000.750" };
    // An unknown account still yields one row, with an empty name and zeros, so the table does not
    // lose its line.
    QTest::newRow("account the store does not hold")
        << QByteArray("FS-none") << -1 << spot << QStringList { "", "0.000", "0.000", "0.000", "0.000", "0.000" };
    // Only the available amount comes from the balance reply. Margin 88, frozen 7.5, market value
    // 9000 and total 12000 come from the credit record, not the 5000 and 6000.75 that assetsReply
    // sends for the same account.
    QTest::newRow("credit account") << QByteArray(
        kCredit) << 0 << QStringList { "资金账户", "可用金额", "可用保证金", "融券冻结金额", "总市值", "总资产" }
                                    << QStringList { kCredit, "1000.750", "88.000", "7.500", "9000.000", "12000.000" };
}

void tst_InfoShow::fundRows()
{
    QFETCH(QByteArray, account);
    QFETCH(int, partition);
    QFETCH(QStringList, headers);
    QFETCH(QStringList, texts);
    VexBusinessData *store = VexBusinessData::GetInstance();
    if (partition >= 0) {
        if (account != kCredit) {
            TSFundAccountField record {};
            setText(record.FundAccount, account);
            setText(record.AssetProp, "0");
            store->AddFundAccount(record);
            store->setFundAccountProp(QString::fromLatin1(account), partition);
        }
        m_link.gateway.send(balanceReply(account, 1000.75, 300.25, 700.5));
        m_link.gateway.send(assetsReply(account, 5000, 6000.75));
        // Two messages are under way. The available amount proves that the balance reply has
        // arrived and TotalAssets that the assets reply has; checking one alone could read a
        // half-filled record.
        QVERIFY(QTest::qWaitFor(
            [&] {
                VexKalFund fund {};
                return store->GetKalFundByFundAccount(QString::fromLatin1(account), 0, fund) == 1
                    && fund.available == 1000.75 && fund.TotalAssets == 6000.75;
            },
            vextest::waitBound()));
    }
    if (account == kCredit) {
        TSCreditBalanceInfoField balance {};
        setText(balance.fundAccount, account);
        balance.CreditAvailable = 88;
        balance.CreditStockFrozen = 7.5;
        balance.CreditTotalValue = 9000;
        balance.totalAssets = 12000;
        store->AddKalCreditFund(balance);
    }

    // The fund table takes the model of the account's kind at every refresh, whatever the pop-up opened with.
    QWidget panel;
    InfoShow popup(QString::fromLatin1(kSpot), &panel);
    popup.updateFundTable(QString::fromLatin1(account));
    // Fetch the model after updateFundTable(), because that call may give the table a different
    // model than the one it was opened with.
    QAbstractItemModel *model = fundTable(&popup)->model();
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model->rowCount(), 1);
    QStringList shownHeaders;
    for (int column = 0; column < model->columnCount(); ++column)
        shownHeaders << model->headerData(column, Qt::Horizontal).toString();
    QCOMPARE(shownHeaders, headers);
    QCOMPARE(rowTexts(model, 0), texts);
    QCOMPARE(model->index(0, 0).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignLeft | Qt::AlignVCenter));
    QCOMPARE(model->index(0, 3).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
    QVERIFY(model->index(0, 0).data(Qt::ForegroundRole).canConvert<QColor>());
    QVERIFY(!model->index(0, 0).data(Qt::ToolTipRole).isValid());
    QVERIFY(!model->headerData(0, Qt::Vertical).isValid());
    // Comparing the full flag set also shows that the cells are not editable.
    QCOMPARE(int(model->flags(model->index(0, 2))), int(Qt::ItemIsSelectable | Qt::ItemIsEnabled));
}

// With a usable quote, market value is price times quantity and P/L is (price - cost) times
// quantity; the ratio is (price - cost) / cost. Without one, the stored market value and P/L are
// shown and the ratio is "--". The stored values 1 and 2 in many rows are decoys that must not
// appear when a quote exists.
void tst_InfoShow::positionValues_data()
{
    QTest::addColumn<Share>("share");
    QTest::addColumn<int>("counterType");
    // 2, 3 and 4 make positionValues store a stock, fund or bond quote.
    QTest::addColumn<int>("quoteType"); // 0 none stored
    QTest::addColumn<double>("last");
    QTest::addColumn<double>("previousClose");
    QTest::addColumn<int>("hu");
    QTest::addColumn<int>("shen");
    // name, holding, available, cost, market value, floating P/L, ratio
    QTest::addColumn<QStringList>("texts");

    // A last price of 0 falls back to the previous close: 200 * 10.5 = 2100, (10.5 - 10) * 200 =
    // 100, and 0.5 / 10 = 5.00%.
    QTest::newRow("stock at the previous close before the first trade")
        << Share { "600000", 101, 200, 100, 10, 1, 2 } << 1 << 2 << 0.0 << 10.5 << 0 << 1
        << QStringList { "浦发银行", "200", "100", "10.000", "2100.000", "100.000", "5.00%" };
    QTest::newRow("stock at the last price, loss")
        << Share { "600000", 101, 100, 100, 12, 1, 2 } << 1 << 2 << 9.0 << 10.5 << 0 << 1
        << QStringList { "浦发银行", "100", "100", "12.000", "900.000", "-300.000", "-25.00%" };
    // The P/L can still be computed, (11 - 0) * 200 = 2200, but the ratio would divide by the cost
    // of 0, so it shows "--".
    QTest::newRow("stock with cost 0") << Share { "600000", 101, 200, 200, 0, 1, 2 } << 1 << 2 << 11.0 << 10.5 << 0 << 1
                                       << QStringList { "浦发银行", "200", "200", "0.000", "2200.000", "2200.000",
                                              "--" };
    QTest::newRow("stock without a quote")
        << Share { "000001", 102, 100, 100, 10, 1234.5, 7 } << 1 << 0 << 0.0 << 0.0 << 0 << 1
        << QStringList { "平安银行", "100", "100", "10.000", "1234.500", "7.000", "--" };
    QTest::newRow("quantity 0 keeps the stored P/L")
        << Share { "000001", 102, 0, 0, 10, 0, -3.25 } << 1 << 0 << 0.0 << 0.0 << 0 << 1
        << QStringList { "平安银行", "0", "0", "10.000", "0.000", "-3.250", "--" };
    QTest::newRow("fund") << Share { "510300", 101, 1000, 1000, 4, 1, 2 } << 1 << 3 << 4.2 << 4.0 << 0 << 1
                          << QStringList { "沪深300ETF", "1000", "1000", "4.000", "4200.000", "200.000", "5.00%" };
    // The shown quantity loses its fraction, 12.7 to 12, while the amounts use the full 12.7 and a
    // factor of ten: 12.7 * 100 * 10 = 12700 and (100 - 99) * 12.7 * 10 = 127. The ratio is 1 /
    // 99, shown as 1.01%.
    QTest::newRow("Shanghai bond, counter unit")
        << Share { "019666", 101, 12.7, 12.7, 99, 1, 2 } << 1 << 4 << 100.0 << 0.0 << 0 << 1
        << QStringList { "国债", "12", "12", "99.000", "12700.000", "127.000", "1.01%" };
    // The fraction is dropped before the scaling, so 12.7 shows as 120 and not 127. The unit
    // setting changes the shown quantities only; the amounts equal those of the row above.
    QTest::newRow("Shanghai bond, ten per unit")
        << Share { "019666", 101, 12.7, 12.7, 99, 1, 2 } << 1 << 4 << 100.0 << 0.0 << 1 << 1
        << QStringList { "国债", "120", "120", "99.000", "12700.000", "127.000", "1.01%" };
    QTest::newRow("Shenzhen bond without quote, counter unit")
        << Share { "112233", 102, 15, 15, 99, 1500, 3 } << 1 << 0 << 0.0 << 0.0 << 0 << 1
        << QStringList { "深债", "15", "15", "99.000", "1500.000", "3.000", "--" };
    QTest::newRow("Shenzhen bond without quote, a tenth") << Share { "112233", 102, 15, 15, 99, 1500,
        3 } << 1 << 0 << 0.0 << 0.0 << 0 << 0 << QStringList { "深债", "1", "1", "99.000", "1500.000", "3.000", "--" };
    // A repo is valued at a fixed 1000 per unit in Shanghai, 3 * 1000 = 3000, and 100 in Shenzhen,
    // 3 * 100 = 300. The quote of 2.0 and the stored 9 are both ignored, and P/L has no meaning
    // here.
    QTest::newRow("Shanghai repo 05001") << Share { "204001", 101, 3, 3, 1, 9, 9 } << 1 << 4 << 2.0 << 0.0 << 0 << 1
                                         << QStringList { "GC001", "3", "3", "1.000", "3000.000", "--", "--" };
    // The Shenzhen unit setting of 0 applies to repos as well: 3 / 10 shows as 0, while the value
    // still uses the full 3.
    QTest::newRow("Shenzhen repo 05001") << Share { "131810", 102, 3, 3, 1, 9, 9 } << 1 << 4 << 2.0 << 0.0 << 0 << 0
                                         << QStringList { "R-001", "0", "0", "1.000", "300.000", "--", "--" };
    // Counter type 7 values standard bonds by the same fixed amounts, 1000 in Shanghai and 100 in
    // Shenzhen. With another counter type, two rows below, the stored 9 is shown; P/L stays "--"
    // in both cases.
    QTest::newRow("Shanghai standard bond, counter 7")
        << Share { "888880", 101, 3, 3, 1, 9, 9 } << 7 << 0 << 0.0 << 0.0 << 0 << 1
        << QStringList { "上证标准券", "3", "3", "1.000", "3000.000", "--", "--" };
    QTest::newRow("Shenzhen standard bond, counter 7") << Share { "RR131990", 102, 3, 3, 1, 9,
        9 } << 7 << 0 << 0.0 << 0.0 << 0 << 1 << QStringList { "深证标准券", "3", "3", "1.000", "300.000", "--", "--" };
    QTest::newRow("standard bond, other counter: stored value") << Share { "888880", 101, 3, 3, 1, 9,
        9 } << 1 << 0 << 0.0 << 0.0 << 0 << 1 << QStringList { "上证标准券", "3", "3", "1.000", "9.000", "--", "--" };
    // 1e300 does not fit an integer quantity, and converting such a double is undefined in C++, so
    // the shown value must be 0 for either sign.
    QTest::newRow("quantity beyond any holding shows 0") << Share { "000001", 102, 1e300, -1e300, 10, 5,
        6 } << 1 << 0 << 0.0 << 0.0 << 0 << 1 << QStringList { "平安银行", "0", "0", "10.000", "5.000", "6.000", "--" };
    QTest::newRow("security the store does not know") << Share { "999999", 101, 5, 5, 1, 55,
        5 } << 1 << 0 << 0.0 << 0.0 << 0 << 1 << QStringList { "", "5", "5", "1.000", "55.000", "5.000", "--" };
}

void tst_InfoShow::positionValues()
{
    QFETCH(Share, share);
    QFETCH(int, counterType);
    QFETCH(int, quoteType);
    QFETCH(double, last);
    QFETCH(double, previousClose);
    QFETCH(int, hu);
    QFETCH(int, shen);
    QFETCH(QStringList, texts);

    const QByteArray account = "PV-" + QByteArray::number(++m_accounts);
    TSFundAccountField record {};
    setText(record.FundAccount, account);
    setText(record.AssetProp, "0");
    record.counterType = TSCounterTypeEnum(counterType);
    VexBusinessData *store = VexBusinessData::GetInstance();
    store->AddFundAccount(record);
    const QString key = QString::fromLatin1(share.code) + QLatin1Char('.') + QString::number(share.market);
    if (quoteType == 2) {
        VexStockQuote quote;
        quote.StockRecord.LastPx = last;
        quote.StockRecord.PreClosePx = previousClose;
        store->UpdateStockQuote(key, quote);
    } else if (quoteType == 3) {
        VexFundQuote quote;
        quote.FundRecord.LastPx = last;
        quote.FundRecord.PreClosePx = previousClose;
        store->UpdateFundQuote(key, quote);
    } else if (quoteType == 4) {
        VexBondQuote quote;
        quote.BondRecord.LastPx = last;
        quote.BondRecord.PreClosePx = previousClose;
        store->UpdateBondQuote(key, quote);
    }
    // Written before the model refresh, which reads the bond units from this file.
    qotest::writeSettings(
        { { QStringLiteral("t0para/huBondUnit"), hu }, { QStringLiteral("t0para/shenBondUnit"), shen } });
    deliverShare(account, share);

    PositionDataModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.updateModelData(QString::fromLatin1(account));
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.columnCount(), 10);
    const QStringList row = rowTexts(&model, 0);
    // The first three columns are the row number, the account and the code, the same pattern for
    // every row; the expected texts begin at column 3 with the name.
    QCOMPARE(row.mid(0, 3), QStringList({ "1", QString::fromLatin1(account), QString::fromLatin1(share.code) }));
    QCOMPARE(row.mid(3), texts);
    QCOMPARE(model.index(0, 0).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    QCOMPARE(model.index(0, 3).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignLeft | Qt::AlignVCenter));
    QCOMPARE(model.index(0, 9).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
}

// The positions are sent in an order that differs from the key order, so a model that kept the
// order of arrival would fail.
void tst_InfoShow::rowsByKeyLaterRecordWins()
{
    const QByteArray account = "PK-1";
    // Rows follow the key as text: "000001.102" < "600000.101" < "RR888880.101".
    deliverShare(account, { "RR888880", 101, 1, 1, 1, 0, 0 });
    deliverShare(account, { "600000", 101, 100, 100, 10, 0, 0 });
    deliverShare(account, { "000001", 102, 300, 300, 10, 0, 0 });
    deliverShare(account, { "600000", 101, 400, 200, 10, 0, 1 }); // the same position again

    PositionDataModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.updateModelData(QString::fromLatin1(account));
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.index(0, 2).data().toString(), QStringLiteral("000001"));
    QCOMPARE(model.index(1, 2).data().toString(), QStringLiteral("600000"));
    QCOMPARE(model.index(1, 4).data().toString(), QStringLiteral("400"));
    QCOMPARE(model.index(1, 5).data().toString(), QStringLiteral("200"));
    QCOMPARE(model.index(2, 2).data().toString(), QStringLiteral("RR888880"));
    // The serial number follows the displayed order: this position was sent first but is numbered
    // 3.
    QCOMPARE(model.index(2, 0).data().toString(), QStringLiteral("3"));

    // An account without positions: no rows, and the refresh wrote the missing bond-unit keys.
    model.updateModelData(QStringLiteral("PK-empty"));
    QCOMPARE(model.rowCount(), 0);
    QSettings settings(ClientConfig::filePath(), QSettings::IniFormat);
    QCOMPARE(settings.value(QStringLiteral("t0para/shenBondUnit")).toString(), QStringLiteral("1"));
}

void tst_InfoShow::closeEmptiesTheTables()
{
    deliverShare("PC-1", { "600000", 101, 100, 100, 10, 0, 0 });
    QWidget panel;
    QPointer<InfoShow> popup = new InfoShow(QStringLiteral("PC-1"), &panel);
    // The constructor fills both tables, before any show(). The fund table has its one row
    // although this test sends no funds for the account.
    QCOMPARE(positionTable(popup)->model()->rowCount(), 1);
    QCOMPARE(fundTable(popup)->model()->rowCount(), 1);
    QSignalSpy closed(popup.data(), &InfoShow::sig_windowClosed);
    // finished is emitted however a dialog ends, so this spy counts the closing whatever the
    // result code.
    QSignalSpy rejected(popup.data(), &QDialog::finished);
    popup->show();
    popup->slotBtnCloseClicked();
    QCOMPARE(closed.count(), 1);
    QCOMPARE(rejected.count(), 1); // the frame closed itself after the tables were emptied
    // No panel is here to release the pop-up, so it is still alive after closing and its emptied
    // models can be read.
    QCOMPARE(positionTable(popup)->model()->rowCount(), 0);
    QCOMPARE(fundTable(popup)->model()->rowCount(), 0);
    QVERIFY(!popup->isVisible());
}

void tst_InfoShow::hotKeyOpensAndPushesRefresh()
{
    QuickorderController controller(QStringLiteral("Quickorder"), nullptr);
    m_link.gateway.send(balanceReply(kSpot, 500, 200, 300));
    QVERIFY(QTest::qWaitFor(
        [] {
            VexKalFund fund {};
            return VexBusinessData::GetInstance()->GetKalFundByFundAccount(QString::fromLatin1(kSpot), 0, fund) == 1
                && fund.available == 500;
        },
        vextest::waitBound()));

    EntrustWidget panel;
    panel.show();
    QVERIFY(QTest::qWaitForWindowActive(&panel, vextest::waitBound()));
    QVERIFY(!EntrustWidgetProbe::popup(panel));
    QTest::keyClick(EntrustWidgetProbe::codeField(panel), Qt::Key_F8);
    QPointer<InfoShow> popup = EntrustWidgetProbe::popup(panel);
    QVERIFY(popup);
    QVERIFY(popup->isVisible());
    QCOMPARE(popup->parentWidget(), &panel);
    QCOMPARE(fundTable(popup)->model()->index(0, 0).data().toString(), QString::fromLatin1(kSpot));
    QCOMPARE(fundTable(popup)->model()->index(0, 3).data().toString(), QStringLiteral("500.000"));
    // The spot account may already hold positions, so the later checks count from this number.
    const int positions = positionTable(popup)->model()->rowCount();

    // A fund push and a position push of the account reach the open pop-up.
    m_link.gateway.send(fundPush(kSpot, 650, 250, 400));
    QTRY_COMPARE(
        fundTable(popup)->model()->index(0, 3).data().toString(), QStringLiteral("650.000"));
    m_link.gateway.send(sharePush(kSpot, { "000001", 102, 800, 800, 10, 0, 0 }));
    QTRY_COMPARE(positionTable(popup)->model()->rowCount(), positions + 1);

    // The periodic refresh picks up what the store learnt otherwise.
    TSShareEntityField quiet {};
    setText(quiet.securityCode, "600000");
    quiet.marketCode = TSMarketCodeEnum(101);
    quiet.totalQuantity = 100;
    setText(quiet.fundAccount, kSpot);
    // Written straight into the store, without a gateway message, so only the periodic refresh can
    // bring this position into the table.
    VexBusinessData::GetInstance()->AddKalShare(quiet);
    // Twenty milliseconds keep the wait short; the refresh itself is the same as with the normal
    // interval.
    EntrustWidgetProbe::refreshTimer(panel)->setInterval(20);
    QTRY_COMPARE(positionTable(popup)->model()->rowCount(), positions + 2);

    // The pop-up follows the panel to another account.
    QComboBox *accounts = EntrustWidgetProbe::accounts(panel);
    accounts->setCurrentIndex(accounts->findText(QString::fromLatin1(kCredit)));
    QTRY_COMPARE(
        fundTable(popup)->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("可用保证金"));
    QCOMPARE(fundTable(popup)->model()->index(0, 0).data().toString(), QString::fromLatin1(kCredit));
    // The credit account has no positions, so the table empties, and the return to the spot
    // account below has to bring both added rows back.
    QTRY_COMPARE(positionTable(popup)->model()->rowCount(), 0);
    accounts->setCurrentIndex(accounts->findText(QString::fromLatin1(kSpot)));
    QTRY_COMPARE(positionTable(popup)->model()->rowCount(), positions + 2);

    // A second press keeps the one pop-up.
    popup->activateWindow();
    QTest::keyClick(EntrustWidgetProbe::codeField(panel), Qt::Key_F8);
    QCOMPARE(EntrustWidgetProbe::popup(panel), popup.data());

    // Escape ends it through the panel, which releases it once the signal has returned.
    QTest::keyClick(popup.data(), Qt::Key_Escape);
    // The panel forgets the pop-up at once, yet the object must outlive the key event, since its
    // own signal is still being handled then. Deletion follows in the event loop, and the QPointer
    // turns null when it happens.
    QVERIFY(!EntrustWidgetProbe::popup(panel));
    QVERIFY(popup);
    QTRY_VERIFY(popup.isNull());

    // The close button: emptied, closed and released.
    QTest::keyClick(EntrustWidgetProbe::codeField(panel), Qt::Key_F8);
    // The panel has let go of the old pop-up, so the key creates a new one, and the QPointer is
    // set again to watch it.
    popup = EntrustWidgetProbe::popup(panel);
    QVERIFY(popup);
    popup->slotBtnCloseClicked();
    QVERIFY(!EntrustWidgetProbe::popup(panel));
    QTRY_VERIFY(popup.isNull());
}

QTEST_MAIN(tst_InfoShow)
#include "tst_infoshow.moc"
