// The order panel: its trading parameters, the security switch with its quote subscriptions, units and price
// validators, prices from quotes, quantity proposals, fund figures, bond unit conversion, sending from the
// quantity field and closing while the engine works. Offscreen, with the real store, the process sessions on a
// loopback trade gateway and a loopback quote gateway.

#include "FrozenTradeLink.h"
#include "QuickorderFixture.h"
#include "SubscriptionLog.h"

#include <AgwEntrust.h>
#include <ClientConfig.h>
#include <EntrustRules.h>
#include <EntrustWidget.h>
#include <QuickorderController.h>
#include <QuickorderSignalCenter.h>
#include <SingleQuoteShow.h>

#include <CQuotelinkImp.h>
#include <MessageIdentifiers.h>
#include <MsgCenter.h>
#include <QuoteGateway.h>
#include <SecurityTool.h>
#include <VexQuoteLogic.h>

#include <TradeConfirmForm.h>
#include <VexComUtils.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

using namespace qotest;
namespace md = com::halvanesec::trellon::kal::model;

namespace {

void storeStockQuote(const QString &key, const QList<double> &buys, const QList<double> &sells, int level = 2)
{
    VexStockQuote quote;
    quote.DataLevel = level;
    quote.StockRecord.BuyEntry.reset(int32_t(buys.size()));
    for (int i = 0; i < buys.size(); ++i) {
        quote.StockRecord.BuyEntry[i].SeqNum = uint32_t(i + 1);
        quote.StockRecord.BuyEntry[i].Price = buys.at(i);
    }
    quote.StockRecord.SellEntry.reset(int32_t(sells.size()));
    for (int i = 0; i < sells.size(); ++i) {
        quote.StockRecord.SellEntry[i].SeqNum = uint32_t(i + 1);
        quote.StockRecord.SellEntry[i].Price = sells.at(i);
    }
    VexBusinessData::GetInstance()->UpdateStockQuote(key, quote);
}

} // namespace

class tst_EntrustWidget : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    TradeLink m_link;
    std::unique_ptr<vextest::QuoteGateway> m_quotes;
    int m_orders = 0;
    int m_markers = 0;

    // The subscriptions the quote gateway received since the last call, as "code.market.kind:type", sorted.
    QStringList takeSubscriptions()
    {
        QStringList sent = qotest::takeSubscriptions(*m_quotes);
        sent.sort();
        return sent;
    }

    static QLineEdit *price(EntrustWidget &w, int side) { return w.priceField(side); }
    static QLineEdit *quantity(EntrustWidget &w, int side) { return w.quantityField(side); }
    static QLabel *maximum(EntrustWidget &w, int side) { return w.maxLabel(side); }

    // A fresh panel has asked its engine for the account change (which empties the engine's book and query table
    // and then the panel), the fund and the orders. Returns once the engine has run all of that and the panel has
    // applied every answer: a call queued behind them on the engine's thread returns when they are done, and the
    // answers they posted back here are then delivered. Again while those answers made the panel ask more.
    static bool settle(EntrustWidget &panel)
    {
        for (int round = 0; round < 8; ++round) {
            QMetaObject::invokeMethod(
                panel.worker, [] {}, Qt::BlockingQueuedConnection);
            QCoreApplication::sendPostedEvents();
            std::lock_guard<std::mutex> lock(agwOrderMutex);
            if (panel.worker->queriesOnTheWay == 0)
                return true;
        }
        return false;
    }

    // Right-clicks a row of the order table; while the menu is open, `during` runs, then the action named `choose`
    // is taken (none: the menu is dismissed). Returns the texts of the enabled actions, or null when no menu opened.
    static std::optional<QStringList> rightClickRow(
        EntrustWidget &panel, int row, const QString &choose, const std::function<void()> &during = {})
    {
        QTableWidget *t = panel.ui.tableWidget_entrust;
        std::optional<QStringList> enabled;
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu)
                return;
            poll.stop();
            enabled = QStringList();
            QAction *target = nullptr;
            for (QAction *a : menu->actions()) {
                if (a->isEnabled())
                    *enabled << a->text();
                if (a->text() == choose)
                    target = a;
            }
            if (during)
                during();
            if (!target) {
                menu->close();
                return;
            }
            menu->setActiveAction(target);
            QTest::keyClick(menu, Qt::Key_Return);
        });
        poll.start();
        const QRect cell = t->visualRect(t->model()->index(row, 2));
        QTest::mouseClick(t->viewport(), Qt::RightButton, Qt::NoModifier, cell.center());
        return enabled;
    }

    // The order numbers of the cancels the gateway got after the first `from`, once a marker order (of a quantity
    // no other test sends) shows that everything sent before it has arrived.
    QStringList cancelsSince(EntrustWidget &panel, int from, QList<int> *markets = nullptr)
    {
        const double marker = 70001 + m_markers++;
        emit panel.sig_SingleEntrustReq(
            101, 1, QStringLiteral("600000"), QStringLiteral("1.00"), QString::number(marker));
        QList<vextest::ReceivedMessage> received;
        const auto arrived = [&] {
            received = m_link.gateway.received();
            for (const vextest::ReceivedMessage &m : received) {
                if (m.envelope.messagetype() == pb::EntrustRequestMsg
                    && m.envelope.entrustrequest().entrustquantity() == marker)
                    return true;
            }
            return false;
        };
        if (!QTest::qWaitFor(arrived, vextest::waitBound()))
            return { QStringLiteral("no marker order") };
        QStringList numbers;
        int seen = 0;
        for (const vextest::ReceivedMessage &m : received) {
            if (m.envelope.messagetype() == pb::SingleCancellationRequestMsg && seen++ >= from) {
                numbers << QString::fromStdString(m.envelope.singlecancellationrequest().origentrustno());
                if (markets)
                    *markets << int(m.envelope.singlecancellationrequest().marketcode());
            }
        }
        return numbers;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        ClientConfig::setFilePath(m_dir.filePath(QStringLiteral("config/config.ini")));
        qRegisterMetaType<int64_t>("int64_t");
        fillStore();
        MsgCenter::GetInstance()->Start();
        QVERIFY(m_link.start());
        m_quotes = std::make_unique<vextest::QuoteGateway>();
        auto *link = dynamic_cast<CQuotelinkImp *>(VexQuoteLogic::GetInstance()->quoteApi());
        QVERIFY(link);
        link->setUseTls(false);
        VexQuoteLogic::GetInstance()->init(QStringLiteral("127.0.0.1"), QString::number(m_quotes->port()), QString());
        VexQuoteLogic::GetInstance()->connect();
        QVERIFY(m_quotes->waitForConnections(1));
        // The gateway took the connection before the session heard it is up: what it sends until then is dropped.
        QTRY_VERIFY(VexQuoteLogic::GetInstance()->GetConnectStatus());
    }
    void init()
    {
        QFile::remove(ClientConfig::filePath());
        qotest::writeSettings({ { QStringLiteral("t0para/tradeTip"), 0 } });
    }

    void defaultsAreWrittenForMissingKeys();
    void hotKeysAndSecurityQuantities();
    void securitySwitchSubscribes_data();
    void securitySwitchSubscribes();
    void choosingInOneColumnSetsBoth();
    void unitsAndPriceValidators_data();
    void unitsAndPriceValidators();
    void pricesComeFromTheFirstQuoteOnly();
    void unknownCodeClearsAndSendsNothing_data();
    void unknownCodeClearsAndSendsNothing();
    void erasedCodeNamesTheMissingSecurity_data();
    void erasedCodeNamesTheMissingSecurity();
    void pricePartRange_data();
    void pricePartRange();
    void quantityProposal_data();
    void quantityProposal();
    void maximumAnswerReachesTheColumn();
    void removedPositionAsksTheMaximaAgain_data();
    void removedPositionAsksTheMaximaAgain();
    void accountPushesAskTheMaximaAgain_data();
    void accountPushesAskTheMaximaAgain();
    void quantityValidatorAcceptsOneDigit();
    void fundFiguresAndAccountKinds();
    void bondUnitsFollowTheSetting();
    void returnInQuantitySendsOneOrder_data();
    void returnInQuantitySendsOneOrder();
    void checksRefuseOrders_data();
    void checksRefuseOrders();
    void splitByMaximumOrderQuantity_data();
    void splitByMaximumOrderQuantity();
    void confirmationSendsWhatWasConfirmed_data();
    void confirmationSendsWhatWasConfirmed();
    void confirmationRefusedWhenTheDeskChanged_data();
    void confirmationRefusedWhenTheDeskChanged();
    void returnInPriceSendsOnTheMaximumAnswer();
    void returnInPriceWithTheLinkDownSendsAtOnce_data();
    void returnInPriceWithTheLinkDownSendsAtOnce();
    void returnInPriceWithNoAnswerComingSends_data();
    void returnInPriceWithNoAnswerComingSends();
    void pushAnswerLeavesTheTypedQuantity();
    void queriesLostWithTheLinkLeaveNoCapBehind();
    void pushFloodHoldsTheCap();
    void enteringAPriceTakesTheMemory();
    void keysAtThePanel_data();
    void keysAtThePanel();
    void tablesShowTheNewestOrders();
    void orderTableMenu();
    void closingWhileCancellingAll();
};

void tst_EntrustWidget::defaultsAreWrittenForMissingKeys()
{
    QFile::remove(ClientConfig::filePath());
    EntrustWidget panel;
    QVERIFY(settle(panel));
    const QList<QPair<QString, QString>> expected { { "maxwtsl", "2000" }, { "zdsxjg", "0" }, { "tradeTip", "1" },
        { "cancelLock", "0" }, { "yxmmgp", "1" }, { "zdsxkwtsl", "1" }, { "swjgzjfswt", "1" }, { "bljgxsws", "2" },
        { "mrgdje", "0" }, { "mrgdsl", "500" }, { "mcgdsl", "500" }, { "mrgdslShen", "500" }, { "mcgdslShen", "500" },
        { "stepprice", "0.01" }, { "huBondUnit", "0" }, { "shenBondUnit", "1" },
        { "nhgdm",
            "204001,204002,204003,204004,204007,204014,204028,204091,204182,131810,131811,131800,131809,131801,"
            "131802,131803,131805,131806" },
        { "refreshFund", "5" }, { "changeBuyAndSell", "9" }, { "checkOrder", "6" }, { "cancelNewestOrder", "3" },
        { "cancelAllOrder", "4" }, { "getSellInfo", "2" }, { "getBuyInfo", "1" },
        { "switchUnfinishedTableAndBuySecurity", "50" }, { "changeBuySide", "39" }, { "changeSellSide", "45" },
        { "positionShow", "8" }, { "dealShow", "11" } };
    QSettings settings(ClientConfig::filePath(), QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("t0para"));
    QStringList keys = settings.childKeys();
    QCOMPARE(keys.size(), 29);
    QVERIFY(!keys.contains(QStringLiteral("securityBSInfo")));
    for (const auto &pair : expected) {
        const QVariant value = settings.value(pair.first);
        const QString text
            = value.type() == QVariant::StringList ? value.toStringList().join(QLatin1Char(',')) : value.toString();
        QCOMPARE(text, pair.second);
    }
    QCOMPARE(panel.tradeTip, 1);
    QCOMPARE(panel.maxwtsl, qint64(2000));
    QCOMPARE(panel.stepprice, 0.01);
    QCOMPARE(panel.reverseRepoCodes.size(), 18);
    QCOMPARE(panel.reverseRepoCodes.first(), 204001);
    QCOMPARE(panel.hotKeyActions.size(), 12);
    QCOMPARE(panel.hotKeyActions.value(5), 0); // F5 refreshes the funds
    QCOMPARE(panel.hotKeyActions.value(50), 13);
    QCOMPARE(panel.keyIndexByKeyCode.value(Qt::Key_F1), 1);
}

void tst_EntrustWidget::hotKeysAndSecurityQuantities()
{
    qotest::writeSettings({ { "t0para/checkOrder", 5 }, { "t0para/refreshFund", 5 }, { "t0para/dealShow", 0 },
        { "t0para/positionShow", "x" },
        { "t0para/securityBSInfo",
            "ayxt600000.101yxt300yxtb__zyxt600000.101yxt200.7yxts__broken__qyxt000001.102yxt5yxtx____" } });
    EntrustWidget panel;
    QVERIFY(settle(panel));
    QCOMPARE(panel.hotKeyActions.value(5), 3); // the later setting wins
    QVERIFY(!panel.hotKeyActions.values().contains(17));
    QVERIFY(!panel.hotKeyActions.values().contains(16)); // text that does not convert counts as 0
    QCOMPARE(panel.dealShow, 0);
    QCOMPARE(panel.buyQuantityBySecurity, (QHash<QString, int> { { "600000.101", 300 } }));
    QCOMPARE(panel.sellQuantityBySecurity, (QHash<QString, int> { { "600000.101", 200 } }));
}

void tst_EntrustWidget::securitySwitchSubscribes_data()
{
    QTest::addColumn<int>("quoteSetting");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QStringList>("firstSent");
    QTest::addColumn<QStringList>("secondSent");

    // The embedded book subscribes snapshots too; the client sends a security's first subscription only.
    QTest::newRow("standard quotes") << 0 << "600000.101"
                                     << "000001.102" << QStringList { "600000.101.1:1" }
                                     << QStringList { "000001.102.1:1" };
    QTest::newRow("extended quotes") << 1 << "510300.101"
                                     << "019666.101" << QStringList { "510300.101.1:1", "510300.101.8:1" }
                                     << QStringList { "019666.101.1:1", "019666.101.8:1", "510300.101.8:2" };
}

void tst_EntrustWidget::securitySwitchSubscribes()
{
    QFETCH(int, quoteSetting);
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QStringList, firstSent);
    QFETCH(QStringList, secondSent);

    qotest::writeSettings({ { "Login/quote", quoteSetting } });
    EntrustWidget panel;
    QVERIFY(settle(panel));
    takeSubscriptions();
    panel.SlotSecurityIdBuyChanged(first);
    QCOMPARE(takeSubscriptions(), firstSent);
    panel.SlotSecurityIdBuyChanged(first); // the same again: nothing new
    QCOMPARE(takeSubscriptions(), QStringList());
    panel.SlotSecurityIdSellChanged(second);
    QCOMPARE(takeSubscriptions(), secondSent);
    panel.SlotSecurityIdBuyChanged(QStringLiteral("600000")); // no market: ignored
    panel.SlotSecurityIdBuyChanged(QStringLiteral("999999.101")); // unknown: the previous security is dropped
    QCOMPARE(takeSubscriptions(), QStringList());
    QCOMPARE(panel.currentSecurity, QString());
    QCOMPARE(panel.ui.lineEdit_zqdm2->text(), QStringLiteral("999999"));
    // Choosing the previous one again brings it back whole.
    panel.SlotSecurityIdSellChanged(second);
    QCOMPARE(panel.currentSecurity, second);
}

void tst_EntrustWidget::choosingInOneColumnSetsBoth()
{
    EntrustWidget panel;
    QVERIFY(settle(panel));
    panel.SlotSecurityIdSellChanged(QStringLiteral("600000.101"));
    QCOMPARE(panel.ui.lineEdit_zqdm->text(), QStringLiteral("600000"));
    QCOMPARE(panel.ui.lineEdit_zqdm2->text(), QStringLiteral("600000"));
    QCOMPARE(panel.buySecurityTool->changedSymbol(), QStringLiteral("600000"));
    QCOMPARE(panel.currentSecurity, QStringLiteral("600000.101"));
    QCOMPARE(panel.marketId, 101u);
    QCOMPARE(panel.ui.label_buyPice->text(), QStringLiteral("股"));
}

void tst_EntrustWidget::unitsAndPriceValidators_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("huBondUnit");
    QTest::addColumn<int>("shenBondUnit");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("accepted");
    QTest::addColumn<QString>("refused");

    QTest::newRow("stock") << "600000.101" << 0 << 1 << "股"
                           << "12.3"
                           << "12.345";
    QTest::newRow("fund") << "510300.101" << 0 << 1 << "份"
                          << "1.234"
                          << "1.2345";
    QTest::newRow("Shanghai bond in lots") << "019666.101" << 0 << 1 << "手"
                                           << "100.123"
                                           << "100.1234";
    QTest::newRow("Shanghai bond in sheets") << "019666.101" << 1 << 1 << "张"
                                             << "100.123"
                                             << "100.1234";
    QTest::newRow("Shenzhen bond in sheets") << "112233.102" << 0 << 1 << "张"
                                             << "99.5"
                                             << "99.5555";
    QTest::newRow("Shenzhen bond in lots") << "112233.102" << 0 << 0 << "手"
                                           << "99.5"
                                           << "9999999999999.1";
}

void tst_EntrustWidget::unitsAndPriceValidators()
{
    QFETCH(QString, key);
    QFETCH(int, huBondUnit);
    QFETCH(int, shenBondUnit);
    QFETCH(QString, unit);
    QFETCH(QString, accepted);
    QFETCH(QString, refused);

    qotest::writeSettings({ { "t0para/huBondUnit", huBondUnit }, { "t0para/shenBondUnit", shenBondUnit } });
    EntrustWidget panel;
    QVERIFY(settle(panel));
    panel.SlotSecurityIdBuyChanged(key);
    QCOMPARE(panel.ui.label_buyPice->text(), unit);
    QCOMPARE(panel.ui.label_sellPice->text(), unit);
    for (int side : { 0, 1 }) {
        const QValidator *validator = price(panel, side)->validator();
        QVERIFY(validator);
        int pos = 0;
        QString text = accepted;
        QCOMPARE(validator->validate(text, pos), QValidator::Acceptable);
        text = refused;
        QCOMPARE(validator->validate(text, pos), QValidator::Invalid);
    }
    // Without a quote the fields wait; the quantities and maxima restart at 0.
    QCOMPARE(quantity(panel, 0)->text(), QStringLiteral("0"));
    QCOMPARE(maximum(panel, 1)->text(), QStringLiteral("0"));
}

void tst_EntrustWidget::pricesComeFromTheFirstQuoteOnly()
{
    storeStockQuote(QStringLiteral("600000.101"), { 10.01, 10.00 }, { 10.02, 10.03 });
    EntrustWidget panel;
    QVERIFY(settle(panel));
    QSignalSpy queries(&panel, &EntrustWidget::sig_reqMaxEntrust);
    panel.SlotSecurityIdBuyChanged(QStringLiteral("600000.101"));
    QCOMPARE(price(panel, 0)->text(), QStringLiteral("10.01"));
    QCOMPARE(price(panel, 1)->text(), QStringLiteral("10.02"));
    QCOMPARE(panel.ui.labelSecurityCode_buy->text(), QStringLiteral("浦发银行"));
    // Both columns ask for their maximum at the quoted price.
    QVERIFY(queries.count() >= 2);
    QCOMPARE(queries.last().at(1).toInt(), 2);
    QCOMPARE(queries.last().at(3).toString(), QStringLiteral("10.02"));

    storeStockQuote(QStringLiteral("600000.101"), { 10.05 }, { 10.06 });
    panel.SlotUpdateQuoteInfo({ { KEY_SECURITY, QStringLiteral("600000.101") } });
    QCOMPARE(price(panel, 0)->text(), QStringLiteral("10.01"));
    QCOMPARE(panel.buyPriceMemory, 10.05);
    QCOMPARE(panel.sellPriceMemory, 10.06);
    // Another security's quote and one of the wrong level are not used.
    panel.SlotUpdateQuoteInfo({ { KEY_SECURITY, QStringLiteral("000001.102") } });
    storeStockQuote(QStringLiteral("600000.101"), { 11.0 }, { 11.1 }, 3);
    panel.SlotUpdateQuoteInfo({ { KEY_SECURITY, QStringLiteral("600000.101") } });
    QCOMPARE(panel.buyPriceMemory, 10.05);
}

void tst_EntrustWidget::unknownCodeClearsAndSendsNothing_data()
{
    QTest::addColumn<bool>("typed"); // typed into the field, or handed over by the look-up with a market
    QTest::newRow("typed") << true;
    QTest::newRow("from the look-up") << false;
}

void tst_EntrustWidget::unknownCodeClearsAndSendsNothing()
{
    QFETCH(bool, typed);
    storeStockQuote(QStringLiteral("600000.101"), { 10.01, 10.00 }, { 10.02, 10.03 });
    EntrustWidget panel;
    QVERIFY(settle(panel));
    panel.fundAccount = QStringLiteral("100200300401");
    panel.SlotSecurityIdBuyChanged(QStringLiteral("600000.101"));
    QCOMPARE(panel.ui.labelSecurityCode_buy->text(), QStringLiteral("浦发银行"));
    QCOMPARE(price(panel, 0)->text(), QStringLiteral("10.01"));

    if (typed) {
        panel.ui.lineEdit_zqdm->setFocus();
        panel.ui.lineEdit_zqdm->selectAll();
        QTest::keyClicks(panel.ui.lineEdit_zqdm, QStringLiteral("999999"));
    } else {
        panel.SlotSecurityIdBuyChanged(QStringLiteral("999999.101"));
    }
    QCOMPARE(panel.currentSecurity, QString());
    QCOMPARE(panel.ui.lineEdit_zqdm->text(), QStringLiteral("999999"));
    QCOMPARE(panel.ui.lineEdit_zqdm2->text(), QStringLiteral("999999"));
    for (int side : { 0, 1 }) {
        QCOMPARE(price(panel, side)->text(), QString());
        QCOMPARE((side == 0 ? panel.ui.labelSecurityCode_buy : panel.ui.labelSecurityCode_sell)->text(), QString());
    }
    // The quotes of the previous security no longer fill anything in.
    panel.SlotUpdateQuoteInfo({ { KEY_SECURITY, QStringLiteral("600000.101") } });
    QCOMPARE(price(panel, 0)->text(), QString());
    QCOMPARE(panel.quotePanel->getLastPrice(), 0.0);

    // An order typed in anyway goes nowhere.
    QSignalSpy sent(&panel, &EntrustWidget::sig_SingleEntrustReq);
    price(panel, 0)->setText(QStringLiteral("10.01"));
    panel.ui.lineEdit_wtsl->setText(QStringLiteral("100"));
    panel.sendDecision(0);
    QCOMPARE(sent.count(), 0);
    QCOMPARE(panel.lastRefusal, QStringLiteral("请输入正确的证券代码"));
}

void tst_EntrustWidget::erasedCodeNamesTheMissingSecurity_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("returnIn"); // the field the trader presses Return in
    QTest::newRow("buy column, Return in the quantity") << 0 << "lineEdit_wtsl";
    QTest::newRow("sell column, Return in the quantity") << 1 << "lineEdit_wtsl2";
    QTest::newRow("buy column, Return in the price") << 0 << "lineEdit_wtjg";
    QTest::newRow("sell column, Return in the price") << 1 << "lineEdit_wtjg2";
}

// The trader erases the code of the loaded security and types a price and a quantity: the panel holds no security
// any more, names what is missing and neither asks for confirmation nor sends.
void tst_EntrustWidget::erasedCodeNamesTheMissingSecurity()
{
    QFETCH(int, column);
    QFETCH(QString, returnIn);
    qotest::writeSettings({ { "t0para/tradeTip", 1 } });
    storeStockQuote(QStringLiteral("000001.102"), { 10.49 }, { 10.50 });
    EntrustWidget panel;
    panel.show();
    QVERIFY(QTest::qWaitForWindowActive(&panel, vextest::waitBound()));
    QVERIFY(settle(panel));
    QTRY_COMPARE(panel.ui.comboBox_fundAccountId->currentText(), QString::fromLatin1(kSpot));
    QMetaObject::invokeMethod(
        panel.worker, [] {}, Qt::BlockingQueuedConnection);
    QCoreApplication::processEvents(); // the opening account change has emptied the panel
    panel.SlotSecurityIdBuyChanged(QStringLiteral("000001.102"));
    QCOMPARE(panel.currentSecurity, QStringLiteral("000001.102"));

    QLineEdit *code = panel.findChild<QLineEdit *>(column == 0 ? "lineEdit_zqdm" : "lineEdit_zqdm2");
    code->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(code->hasFocus());
    code->selectAll();
    QTest::keyClick(code, Qt::Key_Backspace);
    QCOMPARE(panel.currentSecurity, QString());
    QCOMPARE(panel.ui.lineEdit_zqdm->text(), QString());
    QCOMPARE(panel.ui.lineEdit_zqdm2->text(), QString());
    QCOMPARE(panel.ui.labelSecurityCode_buy->text(), QString());

    QSignalSpy sent(&panel, &EntrustWidget::sig_SingleEntrustReq);
    QSignalSpy asked(&panel, &EntrustWidget::sig_reqMaxEntrust);
    QTest::keyClicks(price(panel, column), QStringLiteral("10.50"));
    QTest::keyClicks(quantity(panel, column), QStringLiteral("400"));
    QLineEdit *field = panel.findChild<QLineEdit *>(returnIn);
    field->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(field->hasFocus());
    QTest::keyClick(field, Qt::Key_Return);
    QTRY_COMPARE(panel.lastRefusal, QStringLiteral("请输入需要交易的证券标的！"));
    QVERIFY(!panel.confirmForm);
    QCOMPARE(sent.count(), 0);
    QCOMPARE(asked.count(), 0); // no market to ask in
}

void tst_EntrustWidget::pricePartRange_data()
{
    QTest::addColumn<int>("setting");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<int>("cursor"); // start of the selection

    QTest::newRow("2, three decimals: the last") << 2 << "12.345"
                                                 << "5" << 5;
    QTest::newRow("2, two decimals: cursor at end") << 2 << "12.34"
                                                    << "" << 5;
    QTest::newRow("1: decimals after the first") << 1 << "12.345"
                                                 << "45" << 4;
    QTest::newRow("0: all decimals") << 0 << "12.34"
                                     << "34" << 3;
    QTest::newRow("0 without point: cursor at end") << 0 << "12"
                                                    << "" << 2;
    QTest::newRow("-1: last digit before the point") << -1 << "12.34"
                                                     << "2" << 1;
    QTest::newRow("-1 without point") << -1 << "123"
                                      << "3" << 2;
    QTest::newRow("-2: two digits before the point") << -2 << "1234.5"
                                                     << "34" << 2;
    QTest::newRow("-2 without point") << -2 << "1234"
                                      << "34" << 2;
    QTest::newRow("-4 with a short integer part") << -4 << "12.5"
                                                  << "12" << 0;
    QTest::newRow("-5: the integer part") << -5 << "1234.5"
                                          << "1234" << 0;
    QTest::newRow("3: the last character") << 3 << "12.3"
                                           << "3" << 3;
    QTest::newRow("3 without decimals") << 3 << "12."
                                        << "" << 3;
}

void tst_EntrustWidget::pricePartRange()
{
    QFETCH(int, setting);
    QFETCH(QString, price);
    QFETCH(QString, selected);
    QFETCH(int, cursor);

    const QPair<int, int> range = EntrustRules::pricePartRange(price, setting);
    QCOMPARE(range.first, cursor);
    QCOMPARE(price.mid(range.first, range.second), selected);
}

void tst_EntrustWidget::quantityProposal_data()
{
    QTest::addColumn<qlonglong>("maximum");
    QTest::addColumn<int>("preset"); // -1: none
    QTest::addColumn<double>("fixedAmount");
    QTest::addColumn<QString>("priceText");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("market");
    QTest::addColumn<int>("defaultQuantity");
    QTest::addColumn<qlonglong>("expected");

    QTest::newRow("default below the maximum") << 3000LL << -1 << 0.0 << "10" << 2 << 101 << 500 << 500LL;
    QTest::newRow("maximum below the default") << 300LL << -1 << 0.0 << "10" << 2 << 101 << 500 << 300LL;
    QTest::newRow("no default") << 3000LL << -1 << 0.0 << "10" << 2 << 101 << 0 << 3000LL;
    QTest::newRow("preset wins") << 3000LL << 700 << 10000.0 << "10" << 2 << 101 << 500 << 700LL;
    QTest::newRow("preset above the maximum") << 300LL << 700 << 0.0 << "10" << 2 << 101 << 500 << 300LL;
    QTest::newRow("fixed amount in round lots") << 3000LL << -1 << 10000.0 << "10.5" << 2 << 101 << 500 << 900LL;
    QTest::newRow("fixed amount above the maximum") << 800LL << -1 << 10000.0 << "10.5" << 2 << 101 << 500 << 800LL;
    QTest::newRow("fixed amount, Shanghai bond") << 3000LL << -1 << 10000.0 << "100" << 4 << 101 << 500 << 10LL;
    QTest::newRow("fixed amount, Shenzhen bond") << 3000LL << -1 << 10000.0 << "99" << 4 << 102 << 500 << 100LL;
    QTest::newRow("fixed amount, empty price uses the default")
        << 3000LL << -1 << 10000.0 << "" << 2 << 101 << 500 << 500LL;
    QTest::newRow("fixed amount, zero price uses the default")
        << 3000LL << -1 << 10000.0 << "0.00" << 2 << 101 << 500 << 500LL;
    QTest::newRow("fixed amount, tiny price is bounded")
        << 3000LL << -1 << 1e300 << "0.001" << 2 << 101 << 500 << 3000LL;
}

void tst_EntrustWidget::quantityProposal()
{
    QFETCH(qlonglong, maximum);
    QFETCH(int, preset);
    QFETCH(double, fixedAmount);
    QFETCH(QString, priceText);
    QFETCH(int, type);
    QFETCH(int, market);
    QFETCH(int, defaultQuantity);
    QFETCH(qlonglong, expected);

    EntrustRules::QuantityInputs in;
    in.maximum = maximum;
    in.hasPreset = preset >= 0;
    in.preset = preset;
    in.fixedAmount = fixedAmount;
    in.priceText = priceText;
    in.securityType = type;
    in.market = market;
    in.defaultQuantity = defaultQuantity;
    QCOMPARE(qlonglong(EntrustRules::proposeQuantity(in)), expected);
}

void tst_EntrustWidget::maximumAnswerReachesTheColumn()
{
    qotest::writeSettings({ { "t0para/huBondUnit", 1 } });
    EntrustWidget panel;
    QVERIFY(settle(panel));
    panel.SlotSecurityIdBuyChanged(QStringLiteral("019666.101"));
    auto answer = [&](uint64_t id, int side, const char *code, int64_t quantity) {
        {
            std::lock_guard<std::mutex> lock(agwOrderMutex);
            panel.worker->maxQtyRequests[id] = MaxQtyRequest { side, code, 101, quantity };
        }
        panel.SlotMaxOrderUpdated(int64_t(id));
        std::lock_guard<std::mutex> lock(agwOrderMutex);
        return panel.worker->maxQtyRequests.count(id) == 0;
    };
    // A Shanghai bond counted in sheets: the counter's 30 lots show as 300.
    QVERIFY(answer(900001, 1, "019666", 30));
    QCOMPARE(maximum(panel, 0)->text(), QStringLiteral("300"));
    QCOMPARE(quantity(panel, 0)->text(), QStringLiteral("300"));
    QVERIFY(answer(900002, 15, "019666", 40)); // a sell-column side
    QCOMPARE(maximum(panel, 1)->text(), QStringLiteral("400"));
    // An answer for a security no longer shown is dropped, and removed all the same.
    QVERIFY(answer(900003, 1, "600000", 70));
    QCOMPARE(maximum(panel, 0)->text(), QStringLiteral("300"));
}

void tst_EntrustWidget::removedPositionAsksTheMaximaAgain_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("market");
    QTest::addColumn<bool>("asked");
    QTest::newRow("the shown security's position") << kSpot << "600000"
                                                   << "101" << true;
    QTest::newRow("another security's position") << kSpot << "000001"
                                                 << "102" << false;
    QTest::newRow("the same code in the other market") << kSpot << "600000"
                                                       << "102" << false;
    QTest::newRow("another account's position") << kCredit << "600000"
                                                << "101" << false;
}

// A re-read that took a position out (as the re-login's position answer announces it): both columns ask the
// counter again at the prices they show, without a new look-up of the code.
void tst_EntrustWidget::removedPositionAsksTheMaximaAgain()
{
    QFETCH(QString, account);
    QFETCH(QString, code);
    QFETCH(QString, market);
    QFETCH(bool, asked);
    storeStockQuote(QStringLiteral("600000.101"), { 10.01 }, { 10.02 });
    EntrustWidget panel;
    QVERIFY(settle(panel));
    panel.SlotSecurityIdBuyChanged(QStringLiteral("600000.101"));
    price(panel, 1)->setText(QStringLiteral("10.20")); // typed: the column asks at its own price
    QSignalSpy queries(&panel, &EntrustWidget::sig_reqMaxEntrust);
    emit QuickorderSignalCenter::GetInstance()->sig_shareUpdate({ { KEY_FUND_ACCOUNT, account }, { KEY_SECURITY, code },
        { KEY_MARKET_CODE, market }, { KEY_MSG_TYPE, EVT_OMS_POSITION_UPDATED }, { KEY_REMOVED, true } });
    if (!asked) {
        QCOMPARE(queries.count(), 0);
        return;
    }
    QCOMPARE(queries.count(), 2);
    QStringList sides;
    for (const QList<QVariant> &query : queries) {
        QCOMPARE(query.at(0).toInt(), 101);
        QCOMPARE(query.at(2).toString(), QStringLiteral("600000"));
        sides << QStringLiteral("%1@%2").arg(query.at(1).toInt()).arg(query.at(3).toString());
    }
    QCOMPARE(sides, (QStringList { "1@10.01", "2@10.20" }));
}

void tst_EntrustWidget::accountPushesAskTheMaximaAgain_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<int>("status"); // of the other desk's order pushed first
    QTest::addColumn<QString>("fundEvent"); // empty: no fund push
    QTest::addColumn<QString>("position"); // "code.market" of a position push; empty: none
    QTest::addColumn<int>("autoRefresh");
    QTest::addColumn<int>("unanswered"); // at least so many queries of the panel unanswered before the pushes
    QTest::addColumn<int>("asked");
    const QString fund = EVT_OMS_FUND_UPDATED;
    const QString shown = QStringLiteral("600000.101");
    QTest::newRow("order on another desk: fund push") << kSpot << 2 << fund << "" << 1 << 0 << 2;
    QTest::newRow("fill on another desk: fund and position pushes") << kSpot << 8 << fund << shown << 1 << 0 << 4;
    QTest::newRow("cancel on another desk: fund push") << kSpot << 18 << fund << "" << 1 << 0 << 2;
    QTest::newRow("credit balance push") << kSpot << 8 << EVT_CREDIT_BALANCE_UPDATED << "" << 1 << 0 << 2;
    QTest::newRow("fill of another security: its position asks nothing") << kSpot << 8 << ""
                                                                         << "000001.102" << 1 << 0 << 0;
    QTest::newRow("same code in the other market asks nothing") << kSpot << 8 << ""
                                                                << "600000.102" << 1 << 0 << 0;
    QTest::newRow("revaluation at new prices asks nothing")
        << kSpot << 2 << EVT_FUND_ASSETS_UPDATED << "" << 1 << 0 << 0;
    QTest::newRow("another account's pushes ask nothing") << "F999" << 8 << fund << shown << 1 << 0 << 0;
    QTest::newRow("automatic refresh off") << kSpot << 8 << fund << shown << 0 << 0 << 0;
    QTest::newRow("ten unanswered: still asked") << kSpot << 8 << fund << "" << 1 << 10 << 2;
    QTest::newRow("eleven unanswered: the cap holds") << kSpot << 8 << fund << shown << 1 << 11 << 0;
}

// Another desk's order, fill or cancel adds no row to this panel, but the cash and the position it moves are what
// the panel's maxima stand for: the pushes of the shown account ask both again, at the prices shown.
void tst_EntrustWidget::accountPushesAskTheMaximaAgain()
{
    QFETCH(QString, account);
    QFETCH(int, status);
    QFETCH(QString, fundEvent);
    QFETCH(QString, position);
    QFETCH(int, autoRefresh);
    QFETCH(int, unanswered);
    QFETCH(int, asked);
    qotest::writeSettings({ { "t0para/zdsxkwtsl", autoRefresh } });
    storeStockQuote(QStringLiteral("600000.101"), { 33.00 }, { 33.01 });
    EntrustWidget panel;
    QVERIFY(settle(panel));
    // Everything the engine was asked is done and its answers are on screen.
    const auto drainEngine = [&] {
        QMetaObject::invokeMethod(
            panel.worker, [] {}, Qt::BlockingQueuedConnection);
        QCoreApplication::processEvents();
    };
    drainEngine(); // the opening account change, which empties the panel
    panel.SlotSecurityIdBuyChanged(QStringLiteral("600000.101"));
    price(panel, 1)->setText(QStringLiteral("33.20"));
    // The engine has filed the queries of the choice and of the first quote; the test tops them up to the row's
    // count.
    drainEngine();
    QCOMPARE(price(panel, 0)->text(), QStringLiteral("33.00"));
    {
        std::lock_guard<std::mutex> lock(agwOrderMutex);
        QVERIFY(int(panel.worker->maxQtyRequests.size()) <= 10);
        for (uint64_t id = 990001; int(panel.worker->maxQtyRequests.size()) < unanswered; ++id)
            panel.worker->maxQtyRequests[id] = MaxQtyRequest { 1, "600000", 101, 0 };
    }
    QSignalSpy queries(&panel, &EntrustWidget::sig_reqMaxEntrust);

    OrderSpec other;
    static int pushed = 0;
    other.entrustNo = QByteArray("OD") + QByteArray::number(++pushed);
    other.account = account.toLatin1();
    other.status = status;
    other.source = 0;
    storeOrder(other);
    QuickorderSignalCenter *hub = QuickorderSignalCenter::GetInstance();
    emit hub->sig_orderPush(push(other.account, other.entrustNo));
    if (status == 8)
        emit hub->sig_tradePush(push(other.account, other.entrustNo));
    if (!fundEvent.isEmpty())
        emit hub->sig_fundPush({ { KEY_FUND_ACCOUNT, account }, { KEY_MSG_TYPE, fundEvent } });
    if (!position.isEmpty())
        emit hub->sig_shareUpdate({ { KEY_FUND_ACCOUNT, account }, { KEY_SECURITY, position.section('.', 0, 0) },
            { KEY_MARKET_CODE, position.section('.', 1) }, { KEY_MSG_TYPE, EVT_OMS_POSITION_UPDATED } });
    drainEngine();

    QCOMPARE(queries.count(), asked);
    QStringList sides;
    for (const QList<QVariant> &query : queries) {
        QCOMPARE(query.at(0).toInt(), 101);
        QCOMPARE(query.at(2).toString(), QStringLiteral("600000"));
        sides << QStringLiteral("%1@%2").arg(query.at(1).toInt()).arg(query.at(3).toString());
    }
    sides.removeDuplicates();
    if (asked > 0)
        QCOMPARE(sides, (QStringList { "1@33.00", "2@33.20" }));
    // The other desk's order is not this desk's: no row.
    std::lock_guard<std::mutex> lock(agwOrderMutex);
    QVERIFY(panel.worker->orderRowCache.empty());
}

void tst_EntrustWidget::quantityValidatorAcceptsOneDigit()
{
    EntrustWidget panel;
    QVERIFY(settle(panel));
    const QValidator *validator = quantity(panel, 0)->validator();
    for (const char *ok : { "5", "10", "123456" }) {
        QString text = QString::fromLatin1(ok);
        int pos = 0;
        QCOMPARE(validator->validate(text, pos), QValidator::Acceptable);
    }
    for (const char *bad : { "0", "05", "1.5", "-1", "a" }) {
        QString text = QString::fromLatin1(bad);
        int pos = 0;
        QCOMPARE(validator->validate(text, pos), QValidator::Invalid);
    }
}

void tst_EntrustWidget::fundFiguresAndAccountKinds()
{
    EntrustWidget panel;
    QVERIFY(settle(panel));
    // Accounts: ordinary first, then credit.
    QCOMPARE(panel.ui.comboBox_fundAccountId->count(), 2);
    QCOMPARE(panel.fundAccount, QString::fromLatin1(kSpot));
    panel.SlotFundUpdate(1e15, 2);
    QCOMPARE(panel.ui.label_shFund->text(), QStringLiteral("0.000"));
    QCOMPARE(panel.ui.label_szFund->text(), QStringLiteral("2.000"));

    panel.ui.comboBox_fundAccountId->setCurrentIndex(1);
    QVERIFY(panel.isCreditAccount);
    QVERIFY(panel.ui.radioButton_marginBuy->isEnabled());
    QCOMPARE(panel.ui.label_fundName1->text(), QStringLiteral("可用资金："));
    panel.ui.radioButton_marginBuy->setChecked(true);
    QCOMPARE(panel.buySide, 14);
    QCOMPARE(panel.buyBusinessType, 99);
    panel.SlotCreditFundUpdate(1e15, 2, 3);
    QCOMPARE(panel.ui.label_shFund->text(), QStringLiteral("1000000000000000.000"));
    QCOMPARE(panel.ui.label_fund3->text(), QStringLiteral("3.000"));

    panel.ui.comboBox_fundAccountId->setCurrentIndex(0);
    QVERIFY(!panel.isCreditAccount);
    QVERIFY(panel.ui.radioButton_buy->isChecked());
    QCOMPARE(panel.buySide, 1);
    QVERIFY(!panel.ui.radioButton_marginBuy->isEnabled());
    QVERIFY(panel.ui.label_fund3->isHidden());
    // The engine empties its book and tells the panel, which forgets the security.
    QTRY_VERIFY(panel.currentSecurity.isEmpty());
}

void tst_EntrustWidget::bondUnitsFollowTheSetting()
{
    EntrustWidget panel;
    QVERIFY(settle(panel));
    panel.SlotSecurityIdBuyChanged(QStringLiteral("019666.101"));
    quantity(panel, 0)->setText(QStringLiteral("50"));
    maximum(panel, 0)->setText(QStringLiteral("120"));
    qotest::writeSettings({ { "t0para/huBondUnit", 1 } });
    panel.SlotParamChanged();
    QCOMPARE(quantity(panel, 0)->text(), QStringLiteral("500"));
    QCOMPARE(maximum(panel, 0)->text(), QStringLiteral("1200"));
    QCOMPARE(panel.ui.label_buyPice->text(), QStringLiteral("张"));
    qotest::writeSettings({ { "t0para/huBondUnit", 0 } });
    panel.SlotParamChanged();
    QCOMPARE(quantity(panel, 0)->text(), QStringLiteral("50"));
    QCOMPARE(maximum(panel, 0)->text(), QStringLiteral("120"));
    QCOMPARE(panel.ui.label_buyPice->text(), QStringLiteral("手"));

    // A Shenzhen bond converts nothing.
    panel.SlotSecurityIdBuyChanged(QStringLiteral("112233.102"));
    quantity(panel, 0)->setText(QStringLiteral("50"));
    qotest::writeSettings({ { "t0para/huBondUnit", 1 } });
    panel.SlotParamChanged();
    QCOMPARE(quantity(panel, 0)->text(), QStringLiteral("50"));
}

void tst_EntrustWidget::returnInQuantitySendsOneOrder_data()
{
    QTest::addColumn<int>("side");
    QTest::addColumn<QString>("priceText");
    QTest::addColumn<QString>("quantityText");
    QTest::addColumn<bool>("sent");

    QTest::newRow("buy five shares") << 0 << "10.50"
                                     << "5" << true;
    QTest::newRow("sell") << 1 << "10.52"
                          << "200" << true;
    QTest::newRow("empty quantity refused") << 0 << "10.50"
                                            << "" << false;
    QTest::newRow("zero price refused") << 0 << "0.00"
                                        << "100" << false;
    QTest::newRow("empty price refused") << 1 << ""
                                         << "100" << false;
    QTest::newRow("at the single-order limit") << 0 << "10.50"
                                               << "2000" << true;
}

void tst_EntrustWidget::returnInQuantitySendsOneOrder()
{
    QFETCH(int, side);
    QFETCH(QString, priceText);
    QFETCH(QString, quantityText);
    QFETCH(bool, sent);

    EntrustWidget panel;
    QVERIFY(settle(panel));
    panel.SlotSecurityIdBuyChanged(QStringLiteral("600000.101"));
    price(panel, side)->setText(priceText);
    quantity(panel, side)->setText(quantityText);
    QTest::keyClick(quantity(panel, side), Qt::Key_Return);
    // A marker order from the engine tells whether anything went out before it.
    QMetaObject::invokeMethod(panel.worker, "SlotSingleEntrustReq", Qt::QueuedConnection, Q_ARG(int, 102),
        Q_ARG(int, 1), Q_ARG(QString, QStringLiteral("000001")), Q_ARG(QString, QStringLiteral("1")),
        Q_ARG(QString, QStringLiteral("1")));
    auto received = m_link.gateway.waitForMessage(pb::EntrustRequestMsg, ++m_orders);
    QVERIFY(received);
    if (sent) {
        const pb::EntrustRequest &r = received->envelope.entrustrequest();
        QCOMPARE(r.securitycode(), std::string("600000"));
        QCOMPARE(int(r.marketcode()), 101);
        QCOMPARE(int(r.side()), side == 0 ? 1 : 2);
        QCOMPARE(r.entrustprice(), priceText.toDouble());
        QCOMPARE(r.entrustquantity(), quantityText.toDouble());
        QCOMPARE(int(r.ordersource()), 14);
        QCOMPARE(r.requestparams().fundaccount(), std::string(kSpot));
        received = m_link.gateway.waitForMessage(pb::EntrustRequestMsg, ++m_orders);
        QVERIFY(received);
    }
    QCOMPARE(received->envelope.entrustrequest().securitycode(), std::string("000001"));
}

void tst_EntrustWidget::checksRefuseOrders_data()
{
    QTest::addColumn<QString>("security");
    QTest::addColumn<int>("side");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("priceText");
    QTest::addColumn<QString>("quantityText");
    QTest::addColumn<QString>("maximumText");
    QTest::addColumn<int>("yxmmgp");
    QTest::addColumn<QString>("refusal");

    const QString ok = QStringLiteral("600000.101");
    QTest::newRow("reverse repo bought") << "204001.101" << 0 << "204001"
                                         << "1.005"
                                         << "10"
                                         << "" << 1 << "证券[204001]为逆回购，无法进行！";
    QTest::newRow("trading switched off") << ok << 1 << "600000"
                                          << "10.50"
                                          << "100"
                                          << "" << 0 << "证券[600000]不允许买卖！";
    QTest::newRow("zero price") << ok << 0 << "600000"
                                << "0.00"
                                << "100"
                                << "" << 1 << "请输入正确的委托价格";
    QTest::newRow("negative price") << ok << 1 << "600000"
                                    << "-1.00"
                                    << "100"
                                    << "" << 1 << "请输入正确的委托价格";
    QTest::newRow("price no number") << ok << 0 << "600000"
                                     << "1e999"
                                     << "100"
                                     << "" << 1 << "请输入正确的委托价格";
    QTest::newRow("code never chosen") << ok << 0 << "600001"
                                       << "10.50"
                                       << "100"
                                       << "" << 1 << "请输入正确的证券代码";
    QTest::newRow("above the shown maximum") << ok << 0 << "600000"
                                             << "10.50"
                                             << "501"
                                             << "500" << 1 << "委托数量501超过最大可委托数量500";
    QTest::newRow("more parts than the limit") << ok << 1 << "600000"
                                               << "10.50"
                                               << "100001"
                                               << "" << 1 << "委托数量100001需拆成51笔，超过拆单上限50笔";
    QTest::newRow("empty quantity, silent") << ok << 0 << "600000"
                                            << "10.50"
                                            << ""
                                            << "" << 1 << "";
    QTest::newRow("empty price, silent") << ok << 1 << "600000"
                                         << ""
                                         << "100"
                                         << "" << 1 << "";
    QTest::newRow("zero quantity, silent") << ok << 0 << "600000"
                                           << "10.50"
                                           << "0"
                                           << "" << 1 << "";
}

void tst_EntrustWidget::checksRefuseOrders()
{
    QFETCH(QString, security);
    QFETCH(int, side);
    QFETCH(QString, code);
    QFETCH(QString, priceText);
    QFETCH(QString, quantityText);
    QFETCH(QString, maximumText);
    QFETCH(int, yxmmgp);
    QFETCH(QString, refusal);

    // Confirmation on: a refused order must not even be offered for confirming.
    qotest::writeSettings({ { "t0para/tradeTip", 1 }, { "t0para/yxmmgp", yxmmgp } });
    EntrustWidget panel;
    QVERIFY(settle(panel));
    panel.SlotSecurityIdBuyChanged(security);
    QSignalSpy sent(&panel, &EntrustWidget::sig_SingleEntrustReq);
    panel.codeField(side)->setText(code);
    price(panel, side)->setText(priceText);
    quantity(panel, side)->setText(quantityText);
    if (!maximumText.isEmpty()) {
        maximum(panel, side)->setText(maximumText);
        panel.maxAnswered[side] = true;
    }
    QTest::keyClick(quantity(panel, side), Qt::Key_Return);
    QCOMPARE(sent.count(), 0);
    QVERIFY(!panel.confirmForm);
    QCOMPARE(panel.lastRefusal, refusal);
}

void tst_EntrustWidget::splitByMaximumOrderQuantity_data()
{
    QTest::addColumn<QString>("security");
    QTest::addColumn<int>("side");
    QTest::addColumn<QVariantMap>("settings");
    QTest::addColumn<QString>("quantityText");
    QTest::addColumn<int>("orderSide");
    QTest::addColumn<QStringList>("orders");

    const QString stock = QStringLiteral("600000.101");
    QTest::newRow("1000 by 300") << stock << 0 << QVariantMap { { "t0para/maxwtsl", 300 } } << "1000" << 1
                                 << QStringList { "300", "300", "300", "100" };
    QTest::newRow("900 by 300") << stock << 1 << QVariantMap { { "t0para/maxwtsl", 300 } } << "900" << 2
                                << QStringList { "300", "300", "300" };
    QTest::newRow("no split") << stock << 0 << QVariantMap { { "t0para/maxwtsl", 0 } } << "1000000" << 1
                              << QStringList { "1000000" };
    QStringList fifty;
    for (int i = 0; i < 50; ++i)
        fifty << "1";
    QTest::newRow("fifty parts is the limit")
        << stock << 0 << QVariantMap { { "t0para/maxwtsl", 1 } } << "50" << 1 << fifty;
    QTest::newRow("limit raised by the setting")
        << stock << 0 << QVariantMap { { "t0para/maxwtsl", 1 }, { "t0para/maxSplitCount", 60 } } << "55" << 1
        << QStringList(fifty + QStringList { "1", "1", "1", "1", "1" });
    // Our own key is bounded: a huge or broken value reads as the default of 50.
    QTest::newRow("limit above the bound reads as 50")
        << stock << 0 << QVariantMap { { "t0para/maxwtsl", 1 }, { "t0para/maxSplitCount", 2147483647 } } << "51" << 1
        << QStringList();
    QTest::newRow("limit not a number reads as 50")
        << stock << 0 << QVariantMap { { "t0para/maxwtsl", 1 }, { "t0para/maxSplitCount", "lots" } } << "50" << 1
        << fifty;
    QTest::newRow("the bound itself is taken")
        << stock << 0 << QVariantMap { { "t0para/maxwtsl", 100 }, { "t0para/maxSplitCount", 200 } } << "20000" << 1
        << QStringList(QVector<QString>(200, "100").toList());
    QTest::newRow("Shanghai bond in sheets")
        << "019666.101" << 0 << QVariantMap { { "t0para/huBondUnit", 1 } } << "15" << 1 << QStringList { "1" };
    QTest::newRow("Shenzhen bond in hands")
        << "112233.102" << 1 << QVariantMap { { "t0para/shenBondUnit", 0 } } << "15" << 2 << QStringList { "150" };
    QTest::newRow("reverse repo sold as such")
        << "204001.101" << 1 << QVariantMap {} << "10" << 4 << QStringList { "10" };
}

void tst_EntrustWidget::splitByMaximumOrderQuantity()
{
    QFETCH(QString, security);
    QFETCH(int, side);
    QFETCH(QVariantMap, settings);
    QFETCH(QString, quantityText);
    QFETCH(int, orderSide);
    QFETCH(QStringList, orders);

    qotest::writeSettings(settings);
    EntrustWidget panel;
    QVERIFY(settle(panel));
    panel.SlotSecurityIdBuyChanged(security);
    QSignalSpy sent(&panel, &EntrustWidget::sig_SingleEntrustReq);
    price(panel, side)->setText(QStringLiteral("10.5"));
    quantity(panel, side)->setText(quantityText);
    QTest::keyClick(quantity(panel, side), Qt::Key_Return);
    QStringList quantities;
    for (const QList<QVariant> &order : sent) {
        QCOMPARE(order.at(0).toInt(), security.section(QLatin1Char('.'), 1).toInt());
        QCOMPARE(order.at(1).toInt(), orderSide);
        QCOMPARE(order.at(2).toString(), security.section(QLatin1Char('.'), 0, 0));
        QCOMPARE(order.at(3).toString(), QStringLiteral("10.5")); // the price as typed
        quantities << order.at(4).toString();
    }
    QCOMPARE(quantities, orders);
    QCOMPARE(panel.lastRefusal.isEmpty(), !orders.isEmpty());
}

void tst_EntrustWidget::confirmationSendsWhatWasConfirmed_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<bool>("sends");
    QTest::addColumn<int>("tradeTip");

    QTest::newRow("OK") << "ok" << false << true << 1;
    QTest::newRow("OK, do not ask again") << "ok" << true << true << 0;
    QTest::newRow("Cancel") << "cancel" << true << false << 1;
    QTest::newRow("Escape") << "escape" << false << false << 1;
    QTest::newRow("close button") << "close" << false << false << 1;
}

void tst_EntrustWidget::confirmationSendsWhatWasConfirmed()
{
    QFETCH(QString, answer);
    QFETCH(bool, ticked);
    QFETCH(bool, sends);
    QFETCH(int, tradeTip);

    qotest::writeSettings({ { "t0para/tradeTip", 1 }, { "t0para/maxwtsl", 1000 } });
    EntrustWidget panel;
    QVERIFY(settle(panel));
    panel.SlotSecurityIdBuyChanged(QStringLiteral("600000.101"));
    QSignalSpy sent(&panel, &EntrustWidget::sig_SingleEntrustReq);
    price(panel, 0)->setText(QStringLiteral("10.50"));
    quantity(panel, 0)->setText(QStringLiteral("1500"));
    QTest::keyClick(quantity(panel, 0), Qt::Key_Return);
    QPointer<TradeConfirmForm> form = panel.confirmForm;
    QVERIFY(form);
    QVERIFY(form->isVisible());
    QCOMPARE(sent.count(), 0);
    QStringList shown;
    for (QLabel *value : form->findChildren<QLabel *>(QStringLiteral("labelCommon")))
        shown << value->text();
    QCOMPARE(shown, QStringList({ "买入", "600000", "F100", "10.50", "1500" }));

    // A maximum-quantity answer while the dialog is open shows the maximum but leaves the order alone.
    {
        std::lock_guard<std::mutex> lock(agwOrderMutex);
        panel.worker->maxQtyRequests[990001] = MaxQtyRequest { 1, "600000", 101, 5000 };
    }
    panel.SlotMaxOrderUpdated(990001);
    QCOMPARE(maximum(panel, 0)->text(), QStringLiteral("5000"));
    QCOMPARE(quantity(panel, 0)->text(), QStringLiteral("1500"));
    // A second Return cannot stack a second confirmation.
    QTest::keyClick(quantity(panel, 0), Qt::Key_Return);
    QCOMPARE(panel.confirmForm, form.data());

    form->findChild<QCheckBox *>(QStringLiteral("checkBox_confirm"))->setChecked(ticked);
    if (answer == QLatin1String("ok"))
        form->findChild<QPushButton *>(QStringLiteral("btnCommon1"))->click();
    else if (answer == QLatin1String("cancel"))
        form->findChild<QPushButton *>(QStringLiteral("btnCommon"))->click();
    else if (answer == QLatin1String("escape"))
        QTest::keyClick(form.data(), Qt::Key_Escape);
    else
        form->slotBtnCloseClicked();

    QVERIFY(!panel.confirmForm);
    QTRY_VERIFY(form.isNull());
    QStringList quantities;
    for (const QList<QVariant> &order : sent) {
        QCOMPARE(order.at(1).toInt(), 1);
        QCOMPARE(order.at(2).toString(), QStringLiteral("600000"));
        QCOMPARE(order.at(3).toString(), QStringLiteral("10.50"));
        quantities << order.at(4).toString();
    }
    QCOMPARE(quantities, sends ? QStringList({ "1000", "500" }) : QStringList());
    QCOMPARE(QSettings(ClientConfig::filePath(), QSettings::IniFormat).value("t0para/tradeTip").toInt(), tradeTip);

    // The next Return asks again, or sends at once once asking was turned off. (The engine's account switch and
    // answers of its own maximum queries may have arrived meanwhile; the entry is made again.)
    panel.SlotSecurityIdBuyChanged(QStringLiteral("600000.101"));
    {
        std::lock_guard<std::mutex> lock(agwOrderMutex);
        panel.worker->maxQtyRequests[990002] = MaxQtyRequest { 1, "600000", 101, 5000 };
    }
    panel.SlotMaxOrderUpdated(990002);
    price(panel, 0)->setText(QStringLiteral("10.50"));
    quantity(panel, 0)->setText(QStringLiteral("1500"));
    sent.clear();
    QTest::keyClick(quantity(panel, 0), Qt::Key_Return);
    QCOMPARE(panel.lastRefusal, QString());
    QCOMPARE(bool(panel.confirmForm), tradeTip == 1);
    QCOMPARE(sent.count(), tradeTip == 1 ? 0 : 2);
}

void tst_EntrustWidget::confirmationRefusedWhenTheDeskChanged_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("refusal");

    QTest::newRow("nothing changed") << "none"
                                     << "";
    QTest::newRow("same security chosen again") << "same security"
                                                << "";
    QTest::newRow("fund account switched") << "account"
                                           << "资金账户已由F100切换为C700，委托未发送，请重新下单";
    QTest::newRow("security of the other market") << "security"
                                                  << "证券已由600000.101切换为000001.102，委托未发送，请重新下单";
}

void tst_EntrustWidget::confirmationRefusedWhenTheDeskChanged()
{
    QFETCH(QString, change);
    QFETCH(QString, refusal);

    qotest::writeSettings({ { "t0para/tradeTip", 1 }, { "t0para/maxwtsl", 1000 } });
    EntrustWidget panel;
    QVERIFY(settle(panel));
    panel.SlotSecurityIdBuyChanged(QStringLiteral("600000.101"));
    QSignalSpy sent(&panel, &EntrustWidget::sig_SingleEntrustReq);
    price(panel, 0)->setText(QStringLiteral("10.50"));
    quantity(panel, 0)->setText(QStringLiteral("500"));
    QTest::keyClick(quantity(panel, 0), Qt::Key_Return);
    QPointer<TradeConfirmForm> form = panel.confirmForm;
    QVERIFY(form);

    if (change == QLatin1String("account")) {
        auto *accounts = panel.findChild<QComboBox *>(QStringLiteral("comboBox_fundAccountId"));
        QVERIFY(accounts);
        accounts->setCurrentText(QString::fromLatin1(qotest::kCredit));
        QCOMPARE(panel.fundAccount, QString::fromLatin1(qotest::kCredit));
    } else if (change == QLatin1String("security")) {
        panel.SlotSecurityIdBuyChanged(QStringLiteral("000001.102"));
    } else if (change == QLatin1String("same security")) {
        panel.SlotSecurityIdBuyChanged(QStringLiteral("600000.101"));
    }
    form->findChild<QPushButton *>(QStringLiteral("btnCommon1"))->click();
    QVERIFY(!panel.confirmForm);
    QTRY_VERIFY(form.isNull());

    QCOMPARE(panel.lastRefusal, refusal);
    if (!refusal.isEmpty()) {
        QCOMPARE(sent.count(), 0);
        return;
    }
    QCOMPARE(sent.count(), 1);
    QCOMPARE(sent.at(0).at(0).toInt(), 101);
    QCOMPARE(sent.at(0).at(2).toString(), QStringLiteral("600000"));
    QCOMPARE(sent.at(0).at(4).toString(), QStringLiteral("500"));
}

void tst_EntrustWidget::returnInPriceSendsOnTheMaximumAnswer()
{
    EntrustWidget panel;
    panel.show();
    QVERIFY(QTest::qWaitForWindowActive(&panel, vextest::waitBound()));
    QVERIFY(settle(panel));
    panel.SlotSecurityIdBuyChanged(QStringLiteral("600000.101"));
    QSignalSpy sent(&panel, &EntrustWidget::sig_SingleEntrustReq);
    price(panel, 0)->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(price(panel, 0)->hasFocus());
    price(panel, 0)->setText(QStringLiteral("10.50"));
    QTest::keyClick(price(panel, 0), Qt::Key_Return);
    // The focus stays for the answer, which fills the quantity and sends it.
    QVERIFY(price(panel, 0)->hasFocus());
    QCOMPARE(sent.count(), 0);
    {
        std::lock_guard<std::mutex> lock(agwOrderMutex);
        panel.worker->maxQtyRequests[990101] = MaxQtyRequest { 1, "600000", 101, 800 };
    }
    panel.SlotMaxOrderUpdated(990101);
    QCOMPARE(sent.count(), 1);
    QCOMPARE(sent.at(0).at(4).toString(), quantity(panel, 0)->text());
    QVERIFY(!quantity(panel, 0)->text().isEmpty());
    // After a buy the trader lands on the sell price.
    QVERIFY(price(panel, 1)->hasFocus());
}

void tst_EntrustWidget::returnInPriceWithTheLinkDownSendsAtOnce_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("tradeTip");
    QTest::newRow("buy, sent at once") << 0 << 0;
    QTest::newRow("sell, sent at once") << 1 << 0;
    QTest::newRow("buy, confirmed first") << 0 << 1;
}

// With the trade link down no maximum answers: Return in a price field goes on to the send as Return in the
// quantity field does, and the order, refused on the spot, is listed among the finished ones.
void tst_EntrustWidget::returnInPriceWithTheLinkDownSendsAtOnce()
{
    QFETCH(int, column);
    QFETCH(int, tradeTip);
    qotest::writeSettings({ { "t0para/tradeTip", tradeTip } });
    QuickorderController bus(QStringLiteral("Quickorder"));
    storeStockQuote(QStringLiteral("600000.101"), { 10.49 }, { 10.51 });
    EntrustWidget panel;
    panel.show();
    QVERIFY(QTest::qWaitForWindowActive(&panel, vextest::waitBound()));
    QVERIFY(settle(panel));
    QMetaObject::invokeMethod(
        panel.worker, [] {}, Qt::BlockingQueuedConnection);
    QCoreApplication::processEvents(); // the opening account change has emptied the panel
    panel.SlotSecurityIdBuyChanged(QStringLiteral("600000.101"));
    quantity(panel, column)->setText(QStringLiteral("300"));

    VexBizLogic *session = VexBizLogic::GetInstance();
    const auto relink = vextest::takeTradeLinkDown(m_link.gateway);
    QTRY_VERIFY(!session->GetConnectStatus());
    QSignalSpy sent(&panel, &EntrustWidget::sig_SingleEntrustReq);
    QLineEdit *field = price(panel, column);
    field->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(field->hasFocus());
    field->setText(QStringLiteral("10.50"));
    QTest::keyClick(field, Qt::Key_Return);
    if (tradeTip == 1) {
        QTRY_VERIFY(panel.confirmForm);
        QCOMPARE(sent.count(), 0);
        panel.confirmForm->findChild<QPushButton *>(QStringLiteral("btnCommon1"))->click();
    }
    QTRY_COMPARE(sent.count(), 1);
    QCOMPARE(sent.at(0).at(1).toInt(), column == 0 ? 1 : 2);
    QCOMPARE(sent.at(0).at(3).toString(), QStringLiteral("10.50"));
    QCOMPARE(sent.at(0).at(4).toString(), QStringLiteral("300"));
    // The refusal comes back as the desk's own order: listed, and finished.
    QTRY_VERIFY(panel.ui.tableWidget_tran->rowCount() >= 1);
    QCOMPARE(panel.ui.tableWidget_entrust->rowCount(), 0);
}

void tst_EntrustWidget::returnInPriceWithNoAnswerComingSends_data()
{
    QTest::addColumn<QString>("link");
    QTest::newRow("the counter answers: sent with the proposal") << "answers";
    QTest::newRow("the other column's answer comes after the Return: sent with the proposal") << "other after";
    QTest::newRow("frozen link, the query not handed over: sent, refused, listed") << "frozen";
    QTest::newRow("the link drops while the answer is awaited: sent, refused, listed") << "drops";
}

// Return in the price field sends on the maximum answer. Where that answer cannot come (the query never left on a
// frozen link, or the link dropped while it was out) the key is not lost: the order goes on with the quantity on
// screen and the link's refusal is listed.
void tst_EntrustWidget::returnInPriceWithNoAnswerComingSends()
{
    QFETCH(QString, link);
    qotest::writeSettings({ { "t0para/tradeTip", 0 } });
    QuickorderController bus(QStringLiteral("Quickorder"));
    storeStockQuote(QStringLiteral("600000.101"), { 10.49 }, { 10.51 });
    vextest::TradeGateway &gateway = m_link.gateway;
    // For "other after": the first sell query's answer is held until the Return has been pressed in the buy
    // price, so that it reaches the panel between the Return and the buy column's answers queued behind it.
    // Only a query of this row's panel is held: one an earlier panel sent last (its sell price took the focus
    // after its send) may reach the gateway only now, and held it would stall every answer behind it. The ids
    // grow, so this row's queries carry ids above one taken before the panel is made.
    struct Hold
    {
        std::mutex mutex;
        std::condition_variable changed;
        bool armed = false;
        bool held = false;
        int generation = 0;
        quint64 idsAbove = 0;
    };
    const auto hold = std::make_shared<Hold>();
    hold->armed = link == QLatin1String("other after");
    hold->idsAbove = VexComUtils::GetInstance()->GetClientSeqID();
    const auto letGo = [hold] {
        std::lock_guard<std::mutex> lock(hold->mutex);
        ++hold->generation;
        hold->changed.notify_all();
    };
    if (link != QLatin1String("frozen") && link != QLatin1String("drops")) {
        gateway.setScript(pb::MaxOrderQtyQueryRequestMsg, [hold](const pb::KalMessage &request) {
            const auto &query = request.maxorderqtyqueryreq();
            if (query.side() == pb::SELL) {
                std::unique_lock<std::mutex> lock(hold->mutex);
                if (hold->armed
                    && QByteArray::fromStdString(query.requestparams().clientseqid()).toULongLong() > hold->idsAbove) {
                    hold->armed = false;
                    hold->held = true;
                    const int entered = hold->generation;
                    hold->changed.notify_all();
                    hold->changed.wait(lock, [&] { return hold->generation != entered; });
                }
            }
            pb::KalMessage reply;
            reply.set_messagetype(pb::MaxOrderQtyQueryResponseMsg);
            const auto &asked = request.maxorderqtyqueryreq();
            auto *answer = reply.mutable_maxorderqtyqueryreply();
            answer->mutable_responseparams()->set_clientseqid(asked.requestparams().clientseqid());
            answer->mutable_responseparams()->set_fundaccount(asked.requestparams().fundaccount());
            answer->set_maxorderqty(4200);
            answer->set_theoreticalorderqty(4200);
            return std::optional<pb::KalMessage>(reply);
        });
    }
    const auto silence = qScopeGuard([&] {
        letGo();
        gateway.setScript(
            pb::MaxOrderQtyQueryRequestMsg, [](const pb::KalMessage &) { return std::optional<pb::KalMessage>(); });
    });
    EntrustWidget panel;
    panel.show();
    QVERIFY(QTest::qWaitForWindowActive(&panel, vextest::waitBound()));
    QVERIFY(settle(panel));
    const auto drainEngine = [&] {
        QMetaObject::invokeMethod(
            panel.worker, [] {}, Qt::BlockingQueuedConnection);
        QCoreApplication::processEvents();
    };
    panel.SlotSecurityIdBuyChanged(QStringLiteral("600000.101"));
    drainEngine();
    if (link == QLatin1String("other after")) {
        // The switch asked both columns; the buy answer before the held sell one is on screen.
        QTRY_VERIFY(
            [&] {
                std::lock_guard<std::mutex> lock(hold->mutex);
                return hold->held;
            }());
        QTRY_COMPARE(maximum(panel, 0)->text(), QStringLiteral("4200"));
    }
    quantity(panel, 0)->setText(QStringLiteral("300"));

    int fills = 0;
    const auto thaw = qScopeGuard([&] {
        if (fills > 0 && !vextest::thawTradeLink(gateway, fills))
            qWarning("the trade link did not thaw");
    });
    if (link == QLatin1String("frozen"))
        fills = vextest::freezeTradeLink(gateway);
    const int ordersBefore = gateway.receivedCount(pb::EntrustRequestMsg);
    QSignalSpy sent(&panel, &EntrustWidget::sig_SingleEntrustReq);
    QLineEdit *field = price(panel, 0);
    field->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(field->hasFocus());
    field->setText(QStringLiteral("10.50"));
    QTest::keyClick(field, Qt::Key_Return);

    if (link == QLatin1String("answers") || link == QLatin1String("other after")) {
        letGo();
        QTRY_COMPARE(sent.count(), 1);
        QCOMPARE(maximum(panel, 0)->text(), QStringLiteral("4200"));
        QVERIFY(sent.at(0).at(4).toString() != QLatin1String("300"));
        const auto order = gateway.waitForMessage(pb::EntrustRequestMsg, ordersBefore + 1);
        QVERIFY(order);
        QCOMPARE(QString::number(order->envelope.entrustrequest().entrustquantity()), sent.at(0).at(4).toString());
        return;
    }
    std::optional<decltype(vextest::takeTradeLinkDown(gateway))> relink;
    if (link == QLatin1String("drops")) {
        // The query is out and the counter keeps still: nothing is sent while the answer may come.
        drainEngine();
        {
            std::lock_guard<std::mutex> lock(agwOrderMutex);
            QVERIFY(panel.worker->queriesOnTheWay == 0 && !panel.worker->maxQtyRequests.empty());
        }
        QCOMPARE(sent.count(), 0);
        relink.emplace(vextest::takeTradeLinkDown(gateway));
    }
    QTRY_COMPARE(sent.count(), 1);
    QCOMPARE(sent.at(0).at(1).toInt(), 1);
    QCOMPARE(sent.at(0).at(3).toString(), QStringLiteral("10.50"));
    QCOMPARE(sent.at(0).at(4).toString(), QStringLiteral("300"));
    // The refusal comes back as the desk's own order: listed, and finished.
    QTRY_VERIFY(panel.ui.tableWidget_tran->rowCount() >= 1);
    QCOMPARE(panel.ui.tableWidget_entrust->rowCount(), 0);
}

// The trader is typing a quantity when another desk's fill moves the cash: the answer to the maxima asked again
// shows the new maximum and leaves the digits being typed alone.
void tst_EntrustWidget::pushAnswerLeavesTheTypedQuantity()
{
    qotest::writeSettings({ { "t0para/zdsxkwtsl", 1 } });
    storeStockQuote(QStringLiteral("600000.101"), { 33.00 }, { 33.01 });
    EntrustWidget panel;
    panel.show();
    QVERIFY(QTest::qWaitForWindowActive(&panel, vextest::waitBound()));
    QVERIFY(settle(panel));
    const auto drainEngine = [&] {
        QMetaObject::invokeMethod(
            panel.worker, [] {}, Qt::BlockingQueuedConnection);
        QCoreApplication::processEvents();
    };
    drainEngine();
    panel.SlotSecurityIdBuyChanged(QStringLiteral("600000.101"));
    drainEngine();
    std::set<uint64_t> before;
    {
        std::lock_guard<std::mutex> lock(agwOrderMutex);
        for (const auto &entry : panel.worker->maxQtyRequests)
            before.insert(entry.first);
    }
    QLineEdit *field = quantity(panel, 0);
    field->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(field->hasFocus());
    field->clear();
    QTest::keyClicks(field, QStringLiteral("30"));
    emit QuickorderSignalCenter::GetInstance()->sig_fundPush(
        { { KEY_FUND_ACCOUNT, QString::fromLatin1(kSpot) }, { KEY_MSG_TYPE, EVT_OMS_FUND_UPDATED } });
    // The push reaches the panel through the engine and its re-ask goes back to the engine to be filed; the focus on
    // the quantity field has asked too, for a proposal. The counter answers the buy column's re-ask of the push, told
    // by its kind, once the engine has filed it.
    uint64_t pushed = 0;
    const auto reAskFiled = [&] {
        std::lock_guard<std::mutex> lock(agwOrderMutex);
        for (auto &entry : panel.worker->maxQtyRequests) {
            if (!before.count(entry.first) && entry.second.side == 1 && entry.second.labelsOnly) {
                pushed = entry.first;
                entry.second.quantity = 32200;
                return true;
            }
        }
        return false;
    };
    QTRY_VERIFY2(reAskFiled(), "the push's re-ask of the buy column was never filed");
    panel.SlotMaxOrderUpdated(int64_t(pushed));
    QCOMPARE(maximum(panel, 0)->text(), QStringLiteral("32200"));
    QTest::keyClicks(field, QStringLiteral("00"));
    QCOMPARE(field->text(), QStringLiteral("3000"));
}

// Queries the session drops on a down link are never answered, nor are those out when the link dropped: neither
// stays counted among the unanswered, so the pushes after the outage ask the maxima again.
void tst_EntrustWidget::queriesLostWithTheLinkLeaveNoCapBehind()
{
    qotest::writeSettings({ { "t0para/zdsxkwtsl", 1 } });
    QuickorderController bus(QStringLiteral("Quickorder"));
    storeStockQuote(QStringLiteral("600000.101"), { 33.00 }, { 33.01 });
    EntrustWidget panel;
    QVERIFY(settle(panel));
    const auto drainEngine = [&] {
        QMetaObject::invokeMethod(
            panel.worker, [] {}, Qt::BlockingQueuedConnection);
        QCoreApplication::processEvents();
    };
    const auto filed = [&] {
        std::lock_guard<std::mutex> lock(agwOrderMutex);
        return int(panel.worker->maxQtyRequests.size());
    };
    drainEngine();
    panel.SlotSecurityIdBuyChanged(QStringLiteral("600000.101"));
    price(panel, 1)->setText(QStringLiteral("33.20"));
    drainEngine();
    QVERIFY(filed() > 0); // the choice's queries, their answers not taken in

    VexBizLogic *session = VexBizLogic::GetInstance();
    const auto relink = vextest::takeTradeLinkDown(m_link.gateway);
    QTRY_VERIFY(!session->GetConnectStatus());
    QTRY_COMPARE(
        [&] {
            drainEngine();
            return filed();
        }(),
        0);
    QuickorderSignalCenter *hub = QuickorderSignalCenter::GetInstance();
    QSignalSpy queries(&panel, &EntrustWidget::sig_reqMaxEntrust);
    for (int i = 0; i < 8; ++i) {
        emit hub->sig_fundPush(
            { { KEY_FUND_ACCOUNT, QString::fromLatin1(kSpot) }, { KEY_MSG_TYPE, EVT_OMS_FUND_UPDATED } });
        drainEngine();
    }
    QCOMPARE(queries.count(), 16);
    QCOMPARE(filed(), 0);

    m_link.gateway.refuseConnections(false);
    session->connect();
    QTRY_VERIFY(session->GetConnectStatus());
    drainEngine();
    queries.clear();
    emit hub->sig_fundPush(
        { { KEY_FUND_ACCOUNT, QString::fromLatin1(kSpot) }, { KEY_MSG_TYPE, EVT_OMS_FUND_UPDATED } });
    drainEngine();
    QCOMPARE(queries.count(), 2);
}

// A burst of fund pushes faster than the engine files the queries: the cap counts what the panel has asked, so
// no more than ten unanswered and the pair of the last push are ever out.
void tst_EntrustWidget::pushFloodHoldsTheCap()
{
    qotest::writeSettings({ { "t0para/zdsxkwtsl", 1 } });
    storeStockQuote(QStringLiteral("600000.101"), { 33.00 }, { 33.01 });
    EntrustWidget panel;
    QVERIFY(settle(panel));
    const auto drainEngine = [&] {
        QMetaObject::invokeMethod(
            panel.worker, [] {}, Qt::BlockingQueuedConnection);
        QCoreApplication::processEvents();
    };
    drainEngine();
    panel.SlotSecurityIdBuyChanged(QStringLiteral("600000.101"));
    drainEngine();
    QuickorderSignalCenter *hub = QuickorderSignalCenter::GetInstance();
    for (int i = 0; i < 2000; ++i)
        emit hub->sig_fundPush(
            { { KEY_FUND_ACCOUNT, QString::fromLatin1(kSpot) }, { KEY_MSG_TYPE, EVT_OMS_FUND_UPDATED } });
    // Every push has reached the panel, and every query it asked has come back to the engine and been filed.
    drainEngine();
    const auto onTheWay = [&] {
        std::lock_guard<std::mutex> lock(agwOrderMutex);
        return panel.worker->queriesOnTheWay;
    };
    QTRY_COMPARE(onTheWay(), 0);
    std::lock_guard<std::mutex> lock(agwOrderMutex);
    QVERIFY2(
        panel.worker->maxQtyRequests.size() <= 12, QByteArray::number(qulonglong(panel.worker->maxQtyRequests.size())));
    QVERIFY2(
        panel.worker->maxQtyRequests.size() >= 11, QByteArray::number(qulonglong(panel.worker->maxQtyRequests.size())));
}

void tst_EntrustWidget::enteringAPriceTakesTheMemory()
{
    EntrustWidget panel;
    panel.show();
    QVERIFY(QTest::qWaitForWindowActive(&panel, vextest::waitBound()));
    QVERIFY(settle(panel));
    panel.SlotSecurityIdBuyChanged(QStringLiteral("600000.101"));
    // Choosing the security from the code field moved the focus on; start from the other code field.
    panel.codeField(1)->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(panel.codeField(1)->hasFocus());
    panel.buyPriceMemory = 10.5;
    QSignalSpy asked(&panel, &EntrustWidget::sig_reqMaxEntrust);
    QLineEdit *buyPrice = price(panel, 0);
    buyPrice->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(buyPrice->hasFocus());
    const QString memory = QString::number(10.5, 'f', panel.priceDecimals);
    QCOMPARE(buyPrice->text(), memory);
    QCOMPARE(asked.count(), 1); // the maximum at the remembered price
    buyPrice->setText(QStringLiteral("11.00"));

    // The window only lost and got back the focus: what was typed stays.
    QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QFocusEvent in(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
    QCoreApplication::sendEvent(buyPrice, &out);
    QCoreApplication::sendEvent(buyPrice, &in);
    QCOMPARE(buyPrice->text(), QStringLiteral("11.00"));

    // Entering the quantity asks for its maximum; coming back to the price takes the memory again.
    quantity(panel, 0)->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(quantity(panel, 0)->hasFocus());
    QCOMPARE(asked.count(), 2);
    QCOMPARE(asked.last().at(3).toString(), QStringLiteral("11.00"));
    buyPrice->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(buyPrice->hasFocus());
    QCOMPARE(buyPrice->text(), memory);
}

void tst_EntrustWidget::keysAtThePanel_data()
{
    QTest::addColumn<QVariantMap>("settings");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("newFocus");
    QTest::addColumn<QString>("newText"); // of the field that had the focus
    QTest::addColumn<int>("fundQueries");
    QTest::addColumn<int>("orderQueries");

    const QVariantMap defaults;
    const int none = Qt::NoModifier;
    // Letters never enter a field; digits do, and are hot keys only away from the fields.
    QTest::newRow("letter blocked in the code field") << defaults << "lineEdit_zqdm"
                                                      << "60" << int(Qt::Key_A) << none << "lineEdit_zqdm"
                                                      << "60" << 0 << 0;
    QTest::newRow("letter runs its binding") << QVariantMap { { "t0para/refreshFund", 23 } } << "lineEdit_wtsl"
                                             << "100" << int(Qt::Key_A) << none << "lineEdit_wtsl"
                                             << "100" << 1 << 0;
    QTest::newRow("digit typed in the code field") << QVariantMap { { "t0para/checkOrder", 17 } } << "lineEdit_zqdm"
                                                   << "60" << int(Qt::Key_5) << none << "lineEdit_zqdm"
                                                   << "605" << 0 << 0;
    QTest::newRow("digit is a hot key on a side button")
        << QVariantMap { { "t0para/checkOrder", 17 } } << "radioButton_buy"
        << "" << int(Qt::Key_5) << none << "radioButton_buy"
        << "" << 0 << 1;
    // The default hot keys that work without the tables and pop-ups.
    QTest::newRow("F5 refreshes the funds") << defaults << "lineEdit_wtjg"
                                            << "10.50" << int(Qt::Key_F5) << none << "lineEdit_wtjg"
                                            << "10.50" << 1 << 0;
    QTest::newRow("Ctrl+F6 re-queries the orders")
        << defaults << "lineEdit_zqdm"
        << "" << int(Qt::Key_F6) << int(Qt::ControlModifier) << "lineEdit_zqdm"
        << "" << 0 << 1;
    QTest::newRow("F9 swaps the code fields") << defaults << "lineEdit_zqdm"
                                              << "" << int(Qt::Key_F9) << none << "lineEdit_zqdm2"
                                              << "" << 0 << 0;
    QTest::newRow("F9 back to the buy code") << defaults << "lineEdit_wtsl2"
                                             << "" << int(Qt::Key_F9) << none << "lineEdit_zqdm"
                                             << "" << 0 << 0;
    QTest::newRow("backquote to the order table") << defaults << "lineEdit_wtjg"
                                                  << "" << int(Qt::Key_QuoteLeft) << none << "tableWidget_entrust"
                                                  << "" << 0 << 0;
    QTest::newRow("Ctrl+Shift+Q nothing")
        << QVariantMap { { "t0para/refreshFund", 79 } } << "lineEdit_wtsl"
        << "1" << int(Qt::Key_Q) << int(Qt::ControlModifier | Qt::ShiftModifier) << "lineEdit_wtsl"
        << "1" << 0 << 0;
    QTest::newRow("Ctrl+Q runs index 79") << QVariantMap { { "t0para/refreshFund", 79 } } << "lineEdit_wtsl"
                                          << "1" << int(Qt::Key_Q) << int(Qt::ControlModifier) << "lineEdit_wtsl"
                                          << "1" << 1 << 0;
    QTest::newRow("Ctrl+L runs index 80") << QVariantMap { { "t0para/checkOrder", 80 } } << "lineEdit_zqdm"
                                          << "" << int(Qt::Key_L) << int(Qt::ControlModifier) << "lineEdit_zqdm"
                                          << "" << 0 << 1;
    QTest::newRow("the later of two bindings wins")
        << QVariantMap { { "t0para/refreshFund", 5 }, { "t0para/checkOrder", 5 } } << "lineEdit_zqdm"
        << "" << int(Qt::Key_F5) << none << "lineEdit_zqdm"
        << "" << 0 << 1;
    // Fixed keys.
    QTest::newRow("space drops the last price digit") << defaults << "lineEdit_wtjg"
                                                      << "12.34" << int(Qt::Key_Space) << none << "lineEdit_wtjg"
                                                      << "12.3" << 0 << 0;
    QTest::newRow("space in a quantity does nothing") << defaults << "lineEdit_wtsl"
                                                      << "100" << int(Qt::Key_Space) << none << "lineEdit_wtsl"
                                                      << "100" << 0 << 0;
    QTest::newRow("plus steps up") << defaults << "lineEdit_wtjg2"
                                   << "12.34" << int(Qt::Key_Plus) << none << "lineEdit_wtjg2"
                                   << "12.35" << 0 << 0;
    QTest::newRow("equals steps up") << defaults << "lineEdit_wtjg"
                                     << "12345.67" << int(Qt::Key_Equal) << none << "lineEdit_wtjg"
                                     << "12345.68" << 0 << 0;
    QTest::newRow("minus steps down") << defaults << "lineEdit_wtjg"
                                      << "12.34" << int(Qt::Key_Minus) << none << "lineEdit_wtjg"
                                      << "12.33" << 0 << 0;
    QTest::newRow("minus stops at the smallest tick") << defaults << "lineEdit_wtjg"
                                                      << "0.01" << int(Qt::Key_Minus) << none << "lineEdit_wtjg"
                                                      << "0.01" << 0 << 0;
    QTest::newRow("minus from a tick and a half") << defaults << "lineEdit_wtjg"
                                                  << "0.015" << int(Qt::Key_Minus) << none << "lineEdit_wtjg"
                                                  << "0.01" << 0 << 0;
    QTest::newRow("minus on zero does nothing") << defaults << "lineEdit_wtjg"
                                                << "0" << int(Qt::Key_Minus) << none << "lineEdit_wtjg"
                                                << "0" << 0 << 0;
    QTest::newRow("minus in a quantity is not typed") << defaults << "lineEdit_wtsl"
                                                      << "100" << int(Qt::Key_Minus) << none << "lineEdit_wtsl"
                                                      << "100" << 0 << 0;
    QTest::newRow("Return in a code field moves nothing") << defaults << "lineEdit_zqdm"
                                                          << "" << int(Qt::Key_Return) << none << "lineEdit_zqdm"
                                                          << "" << 0 << 0;
    // Tab, Down and Up.
    QTest::newRow("Tab buy quantity -> sell code") << defaults << "lineEdit_wtsl"
                                                   << "" << int(Qt::Key_Tab) << none << "lineEdit_zqdm2"
                                                   << "" << 0 << 0;
    QTest::newRow("Tab sell quantity -> account") << defaults << "lineEdit_wtsl2"
                                                  << "" << int(Qt::Key_Tab) << none << "comboBox_fundAccountId"
                                                  << "" << 0 << 0;
    QTest::newRow("Tab account -> buy code") << defaults << "comboBox_fundAccountId"
                                             << "" << int(Qt::Key_Tab) << none << "lineEdit_zqdm"
                                             << "" << 0 << 0;
    QTest::newRow("Down buy code -> buy price") << defaults << "lineEdit_zqdm"
                                                << "" << int(Qt::Key_Down) << none << "lineEdit_wtjg"
                                                << "" << 0 << 0;
    QTest::newRow("Down sell quantity -> buy code") << defaults << "lineEdit_wtsl2"
                                                    << "" << int(Qt::Key_Down) << none << "lineEdit_zqdm"
                                                    << "" << 0 << 0;
    QTest::newRow("Up buy code -> sell quantity") << defaults << "lineEdit_zqdm"
                                                  << "" << int(Qt::Key_Up) << none << "lineEdit_wtsl2"
                                                  << "" << 0 << 0;
    QTest::newRow("Up sell code -> buy quantity") << defaults << "lineEdit_zqdm2"
                                                  << "" << int(Qt::Key_Up) << none << "lineEdit_wtsl"
                                                  << "" << 0 << 0;
    QTest::newRow("Down from a side button -> buy code") << defaults << "radioButton_sell"
                                                         << "" << int(Qt::Key_Down) << none << "lineEdit_zqdm"
                                                         << "" << 0 << 0;
}

void tst_EntrustWidget::keysAtThePanel()
{
    QFETCH(QVariantMap, settings);
    QFETCH(QString, focus);
    QFETCH(QString, text);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, newFocus);
    QFETCH(QString, newText);
    QFETCH(int, fundQueries);
    QFETCH(int, orderQueries);

    qotest::writeSettings(settings);
    EntrustWidget panel;
    panel.priceDecimals = 2;
    panel.show();
    QVERIFY(QTest::qWaitForWindowActive(&panel, vextest::waitBound()));
    QVERIFY(settle(panel));
    QWidget *start = panel.findChild<QWidget *>(focus);
    QVERIFY(start);
    start->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(start->hasFocus());
    auto *field = qobject_cast<QLineEdit *>(start);
    if (field) {
        field->setText(text);
        field->end(false);
    }
    QSignalSpy funds(&panel, &EntrustWidget::sig_queryFund);
    QSignalSpy orders(&panel, &EntrustWidget::sig_queryAllOrder);
    QTest::keyClick(start, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(), newFocus);
    if (field)
        QCOMPARE(field->text(), newText);
    QCOMPARE(funds.count(), fundQueries);
    QCOMPARE(orders.count(), orderQueries);
    QVERIFY(!panel.skipNextReturn);
}

void tst_EntrustWidget::tablesShowTheNewestOrders()
{
    VexBusinessData::GetInstance()->ClearAll();
    fillStore();
    for (int i = 0; i < 12; ++i) {
        OrderSpec spec;
        spec.entrustNo = "N" + QByteArray::number(i);
        spec.insertTime = 94000000 + i;
        spec.status = i == 11 ? 8 : 2;
        spec.cumQty = i == 11 ? 1000 : 0;
        storeOrder(spec);
    }
    EntrustWidget panel;
    QVERIFY(settle(panel));
    QTableWidget *open = panel.ui.tableWidget_entrust;
    QTRY_COMPARE(open->rowCount(), 10);
    QCOMPARE(open->item(0, 1)->text(), QStringLiteral("N10"));
    QCOMPARE(open->item(9, 1)->text(), QStringLiteral("N1"));
    QCOMPARE(open->item(0, 0)->text(), QStringLiteral("1"));
    QCOMPARE(open->item(0, 11)->text(), QStringLiteral("上海"));
    QCOMPARE(int(open->item(0, 2)->flags()), 0x3D); // selectable, never editable
    QCOMPARE(open->columnCount(), 13);
    QCOMPARE(panel.ui.tableWidget_tran->rowCount(), 1);
    QCOMPARE(panel.ui.tableWidget_tran->columnCount(), 11);
    QCOMPARE(panel.ui.tableWidget_tran->item(0, 8)->text(), QStringLiteral("已成交"));
    QCOMPARE(panel.ui.tableWidget_tran->item(0, 9)->text(), QStringLiteral("N11"));

    // Cancelling from the table: a locked order is refused and spared by cancel-all; the lock survives rebuilds.
    QSignalSpy one(&panel, &EntrustWidget::sig_cancelOrder);
    QSignalSpy all(&panel, &EntrustWidget::sig_cancelAllOrder);
    panel.setRowsLocked({ 0 }, true);
    panel.SlotAllOrderUpdate();
    QCOMPARE(open->item(0, 1)->text(), QStringLiteral("【锁】N10"));
    QCOMPARE(open->item(0, 1)->background().color(), QColor(Qt::red));
    QTest::keyClick(quantity(panel, 0), Qt::Key_F3); // the newest order, locked
    QCOMPARE(one.count(), 0);
    QCOMPARE(panel.lastRefusal, QStringLiteral("最新委托已锁定，不支持撤单！"));
    panel.cancelOrderAtRow(1);
    panel.cancelOrderAtRow(10); // past the last row
    QCOMPARE(one.count(), 1);
    QCOMPARE(one.at(0).at(0).toInt(), 101);
    QCOMPARE(one.at(0).at(1).toString(), QStringLiteral("N9"));
    QTest::keyClick(quantity(panel, 0), Qt::Key_Slash);
    QCOMPARE(all.count(), 1);
    QCOMPARE(all.at(0).at(0).value<QSet<QString>>(), QSet<QString>({ "N10" }));
    QCOMPARE(all.at(0).at(1).toInt(), 0);
    panel.setRowsLocked({ 0 }, false);
    QCOMPARE(open->item(0, 1)->text(), QStringLiteral("N10"));
    QTest::keyClick(quantity(panel, 0), Qt::Key_F4);
    QCOMPARE(all.count(), 2);
    QVERIFY(all.at(1).at(0).value<QSet<QString>>().isEmpty());
}

void tst_EntrustWidget::orderTableMenu()
{
    VexBusinessData::GetInstance()->ClearAll();
    fillStore();
    // M4 is the newest (row 0); M2 trades in Shenzhen.
    for (int i = 0; i < 5; ++i) {
        OrderSpec spec;
        spec.entrustNo = "M" + QByteArray::number(i);
        spec.insertTime = 95000000 + i;
        if (i == 2) {
            spec.market = 102;
            spec.code = "000001";
        }
        storeOrder(spec);
    }
    EntrustWidget panel;
    panel.show();
    QVERIFY(QTest::qWaitForWindowActive(&panel, vextest::waitBound()));
    QVERIFY(settle(panel));
    QTableWidget *t = panel.ui.tableWidget_entrust;
    QTRY_COMPARE(t->rowCount(), 5);
    QCOMPARE(t->item(2, 1)->text(), QStringLiteral("M2"));
    QSignalSpy shown(panel.tableMenu, &QMenu::aboutToShow);
    // Everything the gateway got so far has arrived once a marker order has.
    const int base = cancelsSince(panel, 0).size();
    const std::optional<QStringList> cancelAndLock
        = QStringList { QStringLiteral("   撤单"), QStringLiteral("   锁定") };
    const std::optional<QStringList> onlyUnlock = QStringList { QStringLiteral("   解锁") };

    // Cancel of a two-row selection: each order exactly once, Shanghai first.
    t->selectionModel()->select(
        QItemSelection(t->model()->index(1, 0), t->model()->index(2, 12)), QItemSelectionModel::ClearAndSelect);
    // The menu opens where the click was.
    QPoint menuAt;
    QCOMPARE(rightClickRow(
                 panel, 1, QStringLiteral("   撤单"), [&menuAt] { menuAt = QApplication::activePopupWidget()->pos(); }),
        cancelAndLock);
    QCOMPARE(menuAt, t->viewport()->mapToGlobal(t->visualRect(t->model()->index(1, 2)).center()));
    // The offscreen platform leaves no window active after a popup; the panel's focus child is what counts.
    QCOMPARE(panel.focusWidget(), panel.ui.lineEdit_zqdm);
    QList<int> markets;
    QCOMPARE(cancelsSince(panel, base, &markets), QStringList({ "M3", "M2" }));
    QCOMPARE(markets, QList<int>({ 101, 102 }));

    // A right click on an unselected row selects it alone; lock marks it, and the mark survives a rebuild.
    QCOMPARE(rightClickRow(panel, 0, QStringLiteral("   锁定")), cancelAndLock);
    QCOMPARE(t->selectionModel()->selectedRows().size(), 1);
    panel.SlotAllOrderUpdate();
    QCOMPARE(t->item(0, 1)->text(), QStringLiteral("【锁】M4"));
    QCOMPARE(t->item(0, 1)->background().color(), QColor(Qt::red));
    QCOMPARE(panel.lockedOrders.value(QString::fromLatin1(kSpot)), QSet<QString>({ "M4" }));

    // Over a locked order only unlock is offered; a mixed selection gets no menu at all.
    QCOMPARE(rightClickRow(panel, 0, QString()), onlyUnlock);
    t->selectionModel()->select(
        QItemSelection(t->model()->index(0, 0), t->model()->index(0, 12)), QItemSelectionModel::ClearAndSelect);
    t->selectionModel()->select(
        QItemSelection(t->model()->index(3, 0), t->model()->index(3, 12)), QItemSelectionModel::Select);
    const int menus = shown.count();
    QCOMPARE(rightClickRow(panel, 3, QStringLiteral("   撤单")), std::optional<QStringList>());
    QCOMPARE(shown.count(), menus);

    // Cancel-all spares the locked order (the cancelled ones stay open until the counter answers).
    const int beforeAll = base + 2;
    QTest::keyClick(quantity(panel, 0), Qt::Key_Slash);
    QStringList all = cancelsSince(panel, beforeAll);
    all.sort();
    QCOMPARE(all, QStringList({ "M0", "M1", "M2", "M3" }));

    // Unlock acts on the orders picked when the menu opened, even if the selection moves while it is open.
    t->clearSelection();
    QCOMPARE(rightClickRow(panel, 0, QStringLiteral("   解锁"), [t] { t->selectRow(4); }), onlyUnlock);
    QCOMPARE(t->item(0, 1)->text(), QStringLiteral("M4"));
    QCOMPARE(t->item(0, 1)->background().color(), QColor(Qt::transparent));
    QCOMPARE(t->item(4, 1)->text(), QStringLiteral("M0"));
    QVERIFY(panel.lockedOrders.value(QString::fromLatin1(kSpot)).isEmpty());
    QVERIFY(panel.menuClosed);
    QCOMPARE(cancelsSince(panel, beforeAll + 4).size(), 0);
}

void tst_EntrustWidget::closingWhileCancellingAll()
{
    // Many open desk orders, so the cancel-all is still running when the panel goes.
    for (int i = 0; i < 2000; ++i) {
        OrderSpec spec;
        spec.entrustNo = "Z" + QByteArray::number(i);
        spec.insertTime = 100000000 + i;
        storeOrder(spec);
    }
    auto panel = std::make_unique<EntrustWidget>();
    QSignalSpy rebuilt(panel->worker, &AgwEntrust::sig_allOrderUpdate);
    QVERIFY(rebuilt.wait(vextest::waitBound()));
    QThread *thread = panel->workerThread;
    QPointer<AgwEntrust> engine(panel->worker);
    emit panel->sig_cancelAllOrder(QVariant(), 1);
    panel.reset();
    // The engine went with its thread; nothing runs on freed memory and the process is still here.
    QVERIFY(engine.isNull());
    Q_UNUSED(thread);
    QVERIFY(m_link.gateway.waitForMessage(pb::SingleCancellationRequestMsg, 1));
}

QTEST_MAIN(tst_EntrustWidget)
#include "tst_entrustwidget.moc"
