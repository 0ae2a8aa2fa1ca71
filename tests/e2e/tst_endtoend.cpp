// The terminal end to end, offscreen: the demo gateway program (TLS with the CA it makes) and the client's core
// in this process: the login window logging in as the demo user, the main window, and the quick order desk sending
// a marketable buy, which fills and shows in the stored orders, executions, positions and cash figures, in the
// order, execution and position pages and in the desk's fund figures; a resting order from the desk cancelled
// through the desk's engine and shown as cancelled in the order page; the gateway stopped and started again,
// after which the main window's reconnect services bring both sessions back without a failure, the desk's
// security gets quotes again and an order resting across the restart is still there to cancel.

#include "DemoGatewayProcess.h"
#include "KalDataInit.h"
#include "login/UserLoginService.h"
#include "login/UserLoginView.h"
#include "mainwindow/MainWindow.h"
#include "session/QCReconnectService.h"
#include "session/TCReconnectService.h"

#include <ClientConfig.h>
#include <DealDetailWidget.h>
#include <EntrustDetailWidget.h>
#include <EntrustWidget.h>
#include <HVTableView.h>
#include <MessageIdentifiers.h>
#include <MsgCenter.h>
#include <PositionDetailWidget.h>
#include <QuickorderController.h>
#include <QuickorderSignalCenter.h>
#include <RecordText.h>
#include <SqliteInterface.h>
#include <VexBizLogic.h>
#include <VexBusinessData.h>
#include <VexQuoteLogic.h>

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QSettings>
#include <QtTest>

#include <algorithm>

#include <memory>

namespace {

const QString kAccount = QStringLiteral("10880001");
const QString kCode = QStringLiteral("600036");
const QString kKey = QStringLiteral("600036.101");
// The demo market's 招商银行: previous close 35.20, limits 10% either side.
constexpr double kUpperLimit = 38.72;
constexpr double kLowerLimit = 31.68;

template <std::size_t N> QString text(const char (&member)[N])
{
    return QString::fromUtf8(member, int(RecordText::length(member)));
}

QString tradeAccount()
{
    return VexBusinessData::GetInstance()->GetTradeAccountByFundAccount(kAccount);
}

double held(const QString &key)
{
    TSShareEntityField share {};
    return VexBusinessData::GetInstance()->GetKalShareBySymbol(kAccount, key, share) == 1 ? share.totalQuantity : 0;
}

double available()
{
    VexKalFund fund {};
    return VexBusinessData::GetInstance()->GetKalFundByFundAccount(kAccount, 0, fund) == 1 ? fund.shAvailable : -1;
}

int storedStatus(const QString &entrustNo)
{
    TSEntrustEntityField o {};
    if (VexBusinessData::GetInstance()->GetKalOrderByOrderID(tradeAccount(), kAccount, entrustNo, o) != 1)
        return -1;
    return int(o.ordStatus);
}

// The order of the account for the security at the price, or an empty text (each test uses its own price).
QString orderAt(double price)
{
    QList<TSEntrustEntityField> orders;
    VexBusinessData::GetInstance()->GetKalOrdersByAccount(tradeAccount(), kAccount, orders);
    for (const TSEntrustEntityField &o : orders)
        if (text(o.securityCode) == kCode && qAbs(o.entrustPrice - price) < 0.0001)
            return text(o.entrustNo);
    return QString();
}

QStringList ordersAt(double price)
{
    QList<TSEntrustEntityField> orders;
    VexBusinessData::GetInstance()->GetKalOrdersByAccount(tradeAccount(), kAccount, orders);
    QStringList numbers;
    for (const TSEntrustEntityField &o : orders)
        if (text(o.securityCode) == kCode && qAbs(o.entrustPrice - price) < 0.0001)
            numbers << text(o.entrustNo);
    return numbers;
}

// The cells of a detail page as the trader reads them: `wanted` of every row whose cells under the headers of
// `match` show the given texts.
QStringList cellsOf(QWidget *page, const QMap<QString, QString> &match, const QString &wanted)
{
    const QAbstractItemModel *model = page->findChild<HVTableView *>(QStringLiteral("tableViewTransation"))->model();
    QMap<QString, int> columns;
    for (int c = 0; c < model->columnCount(); ++c)
        columns.insert(model->headerData(c, Qt::Horizontal).toString(), c);
    QStringList found;
    for (int r = 0; r < model->rowCount(); ++r) {
        bool matches = columns.contains(wanted);
        for (auto it = match.cbegin(); matches && it != match.cend(); ++it)
            matches = columns.contains(it.key())
                && model->index(r, columns.value(it.key())).data().toString() == it.value();
        if (matches)
            found << model->index(r, columns.value(wanted)).data().toString();
    }
    return found;
}

QString cellOf(QWidget *page, const QMap<QString, QString> &match, const QString &wanted)
{
    const QStringList found = cellsOf(page, match, wanted);
    return found.size() == 1 ? found.first() : QStringLiteral("<%1 rows>").arg(found.size());
}

// The detail pages of the ordinary accounts, as the trading modules build them, each model watched by the tester.
struct DetailPages
{
    EntrustDetailWidget orders { QStringLiteral("现货交易"), 1, static_cast<QWidget *>(nullptr) };
    DealDetailWidget deals { QStringLiteral("现货交易"), 1, static_cast<QWidget *>(nullptr) };
    PositionDetailWidget positions { QStringLiteral("现货交易"), 1, static_cast<QWidget *>(nullptr) };
    std::vector<std::unique_ptr<QAbstractItemModelTester>> testers;

    DetailPages()
    {
        for (QWidget *page :
            { static_cast<QWidget *>(&orders), static_cast<QWidget *>(&deals), static_cast<QWidget *>(&positions) }) {
            testers.push_back(std::make_unique<QAbstractItemModelTester>(
                page->findChild<HVTableView *>(QStringLiteral("tableViewTransation"))->model(),
                QAbstractItemModelTester::FailureReportingMode::QtTest));
            page->show();
        }
    }
};

} // namespace

class tst_EndToEnd : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    DemoGatewayProcess m_gateway { m_dir.path() };
    UserLoginView *m_view = nullptr;
    QPointer<MainWindow> m_window;
    std::unique_ptr<EntrustWidget> m_desk;
    // The desk's bus endpoint, as its plug-in page makes it: quotes and pushes reach the desk through it.
    std::unique_ptr<QuickorderController> m_controller;
    std::unique_ptr<DetailPages> m_pages;

    template <typename T = QLineEdit> T *child(const char *name)
    {
        T *found = m_desk->findChild<T *>(QString::fromLatin1(name));
        if (found == nullptr)
            qFatal("the desk has no %s", name);
        return found;
    }
    QLineEdit *field(const char *name) { return child<QLineEdit>(name); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(m_gateway.start());
        qputenv("SSL_CERT_FILE", m_gateway.caFile.toLocal8Bit());
        SqliteInterface::GetInstance()->setDatabasePath(m_dir.filePath(QStringLiteral("HalvaneKal.db")));
        QVERIFY(SqliteInterface::GetInstance()->init());
        const QString config = m_dir.filePath(QStringLiteral("config/config.ini"));
        ClientConfig::setFilePath(config);
        {
            QDir().mkpath(m_dir.filePath(QStringLiteral("config")));
            QSettings settings(config, QSettings::IniFormat);
            settings.setValue(QStringLiteral("Login/ip"), QStringLiteral("127.0.0.1"));
            settings.setValue(QStringLiteral("Login/port"), m_gateway.tradePort);
            settings.setValue(QStringLiteral("Quote/ip"), QStringLiteral("127.0.0.1"));
            settings.setValue(QStringLiteral("Quote/port"), m_gateway.quotePort);
            // Nothing listens there: the update check ends at once.
            settings.setValue(QStringLiteral("Update/ip"), QStringLiteral("127.0.0.1"));
            settings.setValue(QStringLiteral("Update/port"), QStringLiteral("1"));
            // Orders go out without the confirmation dialog.
            settings.setValue(QStringLiteral("t0para/tradeTip"), 0);
        }
        MsgCenter::GetInstance()->Start();
    }

    void cleanupTestCase()
    {
        m_pages.reset();
        m_desk.reset();
        m_controller.reset();
        delete m_window;
        delete m_view;
        VexQuoteLogic::GetInstance()->destroy();
        VexBizLogic::GetInstance()->shutdown();
        m_gateway.stop();
    }

    void logInAsTheDemoUser()
    {
        // A host other than the built-in one: its port is the gateway's, not pinned.
        m_view = new UserLoginView(nullptr, m_dir.path(), QStringLiteral("trade.gateway.invalid"));
        QSignalSpy done(m_view, &UserLoginView::sigLoginDone);
        m_view->show();
        m_view->loginAs(QStringLiteral("demo"), QStringLiteral("demo123"));
        QTRY_COMPARE(done.count(), 1);
        QCOMPARE(done.at(0).at(0).toString(), QStringLiteral("demo"));
        m_window = MainWindow::openAfterLogin(QStringLiteral("demo"), {});
        QVERIFY(m_window);
        m_controller = std::make_unique<QuickorderController>(QStringLiteral("Quickorder"));
        m_pages = std::make_unique<DetailPages>();
        // The queries after login fill the store: the demo account's cash.
        QTRY_VERIFY(available() > 0);
        QTRY_VERIFY(VexQuoteLogic::GetInstance()->GetConnectStatus());
    }

    void buyAtTheAskFills()
    {
        m_desk = std::make_unique<EntrustWidget>();
        m_desk->show();
        QTRY_COMPARE(child<QComboBox>("comboBox_fundAccountId")->currentText(), kAccount);
        QTRY_VERIFY(child<QLabel>("label_shFund")->text().toDouble() > 0);
        const double cashBefore = child<QLabel>("label_shFund")->text().toDouble();
        const double heldBefore = held(kKey);

        // The security as the desk's lookup hands it over (the typed road is pictured by scripts/run). At the
        // upper limit the buy is marketable whatever the walk did: it fills at the asks of the book.
        QVERIFY(QMetaObject::invokeMethod(m_desk.get(), "SlotSecurityIdBuyChanged", Q_ARG(QString, kKey)));
        QTRY_COMPARE(field("lineEdit_zqdm")->text(), kCode);
        const double price = kUpperLimit;
        QLineEdit *priceField = field("lineEdit_wtjg");
        priceField->setText(QString::number(price, 'f', 2));
        QLineEdit *quantity = field("lineEdit_wtsl");
        quantity->setText(QStringLiteral("100"));
        typeReturnIn(quantity);

        QString entrustNo;
        QTRY_VERIFY(!(entrustNo = orderAt(price)).isEmpty());
        QTRY_COMPARE(storedStatus(entrustNo), int(TSOrderStatus_FILLED));
        QList<TSExecutionEntityField> deals;
        VexBusinessData::GetInstance()->GetKalDealsByAccount(tradeAccount(), kAccount, deals);
        double dealt = 0;
        for (const TSExecutionEntityField &d : deals)
            if (text(d.entrustNo) == entrustNo)
                dealt += d.dealQuantity;
        QCOMPARE(dealt, 100.0);
        QTRY_COMPARE(held(kKey), heldBefore + 100);
        // The account's cash figures show what the fill took: filled at or below the limit, at no less than the
        // lower limit; fees are a few yuan.
        QTRY_VERIFY(available() < cashBefore - 100 * kLowerLimit);
        QVERIFY(available() >= cashBefore - 100 * price - 10);
        // The desk's own figure follows the fund push.
        QTRY_VERIFY(child<QLabel>("label_shFund")->text().toDouble() < cashBefore - 100 * kLowerLimit);

        // The pages the trader reads: the order filled, its execution, the position grown by the fill.
        const QMap<QString, QString> order { { QStringLiteral("委托编号"), entrustNo } };
        QTRY_COMPARE(cellOf(&m_pages->orders, order, QStringLiteral("委托状态")), QStringLiteral("已成交"));
        QCOMPARE(cellOf(&m_pages->orders, order, QStringLiteral("成交数量")), QStringLiteral("100"));
        QCOMPARE(cellOf(&m_pages->orders, order, QStringLiteral("证券代码")), kCode);
        QCOMPARE(cellOf(&m_pages->orders, order, QStringLiteral("委托方向")), QStringLiteral("买入"));
        QTRY_COMPARE(
            cellsOf(&m_pages->deals, order, QStringLiteral("成交数量")), QStringList { QStringLiteral("100") });
        QCOMPARE(cellOf(&m_pages->deals, order, QStringLiteral("证券代码")), kCode);
        const QMap<QString, QString> position { { QStringLiteral("资金账户"), kAccount },
            { QStringLiteral("证券代码"), kCode } };
        QTRY_COMPARE(
            cellOf(&m_pages->positions, position, QStringLiteral("持仓数量")), QString::number(heldBefore + 100));
    }

    void restingOrderIsCancelled()
    {
        // At the lower limit, far below the walk's reach: it rests until cancelled.
        const double price = kLowerLimit;
        field("lineEdit_wtjg")->setText(QString::number(price, 'f', 2));
        QLineEdit *quantity = field("lineEdit_wtsl");
        quantity->setText(QStringLiteral("100"));
        typeReturnIn(quantity);
        QString entrustNo;
        QTRY_VERIFY(!(entrustNo = orderAt(price)).isEmpty());
        QTRY_COMPARE(storedStatus(entrustNo), int(TSOrderStatus_NEW));

        const QMap<QString, QString> order { { QStringLiteral("委托编号"), entrustNo } };
        QTRY_COMPARE(cellOf(&m_pages->orders, order, QStringLiteral("委托状态")), QStringLiteral("已报"));

        emit m_desk->sig_cancelOrder(101, entrustNo);
        QTRY_COMPARE(storedStatus(entrustNo), int(TSOrderStatus_CANCELED));
        QTRY_COMPARE(cellOf(&m_pages->orders, order, QStringLiteral("委托状态")), QStringLiteral("已撤"));
        QCOMPARE(cellOf(&m_pages->orders, order, QStringLiteral("成交数量")), QStringLiteral("0"));
    }

    void droppedGatewayLogsInAgain()
    {
        TCReconnectService::GetInstance()->setPolling(50, 100, 40);
        QCReconnectService::GetInstance()->setPolling(50, 100, 40);
        QSignalSpy tradeFailed(TCReconnectService::GetInstance(), &TCReconnectService::sigTradeGateReconnectedFailed);
        QSignalSpy quoteFailed(QCReconnectService::GetInstance(), &QCReconnectService::sigQuoteGateReconnectedFailed);

        // The desk's security streams before the drop. Counted in this thread: the bus emits on its own.
        int quotes = 0;
        QObject counter;
        connect(
            QuickorderSignalCenter::GetInstance(), &QuickorderSignalCenter::sig_quoteUpdate, &counter,
            [&quotes](const QVariantMap &quote) { quotes += quote.value(KEY_SECURITY).toString() == kKey ? 1 : 0; },
            Qt::QueuedConnection);
        QTRY_VERIFY(quotes > 0);

        // An order resting across the restart: the gateway keeps it, as a broker's does.
        field("lineEdit_wtjg")->setText(QString::number(kLowerLimit, 'f', 2));
        field("lineEdit_wtsl")->setText(QStringLiteral("100"));
        QString entrustNo;
        const QStringList before = ordersAt(kLowerLimit);
        typeReturnIn(field("lineEdit_wtsl"));
        QTRY_VERIFY(ordersAt(kLowerLimit).size() == before.size() + 1);
        for (const QString &number : ordersAt(kLowerLimit))
            if (!before.contains(number))
                entrustNo = number;
        QTRY_COMPARE(storedStatus(entrustNo), int(TSOrderStatus_NEW));

        QSignalSpy reads(KalDataInit::GetInstance(), &KalDataInit::dayReadFinished);
        m_gateway.stop();
        QTRY_VERIFY(!VexBizLogic::GetInstance()->GetConnectStatus());
        QTRY_VERIFY(!VexQuoteLogic::GetInstance()->GetConnectStatus());
        // Whatever arrives from here on comes from the new gateway process.
        QCoreApplication::processEvents();
        quotes = 0;
        QVERIFY(m_gateway.start());
        qputenv("SSL_CERT_FILE", m_gateway.caFile.toLocal8Bit());

        // The main window sees the links drop and its reconnect services log in again.
        QTRY_VERIFY(VexBizLogic::GetInstance()->GetConnectStatus());
        QTRY_VERIFY(VexQuoteLogic::GetInstance()->GetConnectStatus());
        QCOMPARE(tradeFailed.count(), 0);
        QCOMPARE(quoteFailed.count(), 0);
        // The subscription is renewed on the new link: the snapshots stream again, not just one.
        QTRY_VERIFY(quotes >= 3);

        // The order rested through the restart and is cancelled on the new gateway, once the session is back on
        // it: connected is not yet logged in again (a cancel sent then is refused as not sent), and the account's
        // day read after its login again tells that it is.
        QTRY_VERIFY(std::any_of(reads.cbegin(), reads.cend(),
            [](const QList<QVariant> &read) { return read.value(0).toString() == kAccount; }));
        emit m_desk->sig_cancelOrder(101, entrustNo);
        QTRY_COMPARE(storedStatus(entrustNo), int(TSOrderStatus_CANCELED));
    }

    // The re-read after a re-login keeps the day's record: the market, restarted, lists its refusals as a counter
    // does, and a refusal with its reason, a fill and a resting order are all there again in the store and the
    // order page. (An open order such a market no longer lists leaves them: the session's own test shows that.)
    void reloginKeepsTheDaysRecord()
    {
        TCReconnectService::GetInstance()->setPolling(50, 100, 40);
        // A buy above the upper limit: the market refuses it and numbers the refusal.
        const double refusedPrice = 40.00;
        field("lineEdit_wtjg")->setText(QString::number(refusedPrice, 'f', 2));
        field("lineEdit_wtsl")->setText(QStringLiteral("100"));
        typeReturnIn(field("lineEdit_wtsl"));
        QString refused;
        QTRY_VERIFY(!(refused = orderAt(refusedPrice)).isEmpty());
        QTRY_COMPARE(storedStatus(refused), int(TSOrderStatus_REJECTED));
        QVERIFY2(!refused.startsWith(QLatin1Char('-')), qPrintable(refused));
        const QString filled = orderAt(kUpperLimit);
        QCOMPARE(storedStatus(filled), int(TSOrderStatus_FILLED));
        // An order left open at a price the walk does not reach.
        const double openPrice = kLowerLimit + 0.01;
        field("lineEdit_wtjg")->setText(QString::number(openPrice, 'f', 2));
        typeReturnIn(field("lineEdit_wtsl"));
        QString open;
        QTRY_VERIFY(!(open = orderAt(openPrice)).isEmpty());
        QTRY_COMPARE(storedStatus(open), int(TSOrderStatus_NEW));
        const auto row = [this](const QString &entrustNo, const QString &column) {
            return cellOf(&m_pages->orders, { { QStringLiteral("委托编号"), entrustNo } }, column);
        };
        QTRY_VERIFY(row(refused, QStringLiteral("备注")).contains(QStringLiteral("涨跌停")));
        const QString refusedStatus = row(refused, QStringLiteral("委托状态"));

        QSignalSpy reads(KalDataInit::GetInstance(), &KalDataInit::dayReadFinished);
        m_gateway.stop();
        QTRY_VERIFY(!VexBizLogic::GetInstance()->GetConnectStatus());
        QVERIFY(m_gateway.start());
        qputenv("SSL_CERT_FILE", m_gateway.caFile.toLocal8Bit());
        QTRY_VERIFY(VexBizLogic::GetInstance()->GetConnectStatus());
        const auto readOf = [&reads] {
            for (const QList<QVariant> &read : reads)
                if (read.value(0).toString() == kAccount)
                    return true;
            return false;
        };
        QTRY_VERIFY(readOf());
        QCOMPARE(storedStatus(refused), int(TSOrderStatus_REJECTED));
        QCOMPARE(storedStatus(filled), int(TSOrderStatus_FILLED));
        QCOMPARE(storedStatus(open), int(TSOrderStatus_NEW));
        QCOMPARE(row(refused, QStringLiteral("委托状态")), refusedStatus);
        QVERIFY(row(refused, QStringLiteral("备注")).contains(QStringLiteral("涨跌停")));
        QCOMPARE(row(filled, QStringLiteral("委托状态")), QStringLiteral("已成交"));
        QCOMPARE(row(open, QStringLiteral("委托状态")), QStringLiteral("已报"));
    }

private:
    // Return as the trader gives it: the desk is on screen, so it acts on the field that has the focus.
    void typeReturnIn(QLineEdit *field)
    {
        QApplication::setActiveWindow(m_desk.get());
        QVERIFY(QTest::qWaitForWindowActive(m_desk.get(), vextest::waitBound()));
        field->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(field->hasFocus());
        QTest::keyClick(field, Qt::Key_Return);
    }
};

QTEST_MAIN(tst_EndToEnd)
#include "tst_endtoend.moc"
