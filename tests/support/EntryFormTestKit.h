#pragma once

// Pieces shared by the tests of the desks' order entry forms: a TWAP strategy record for an account, the reader
// of the next modal message box a check opens, and the records, routes and ways out of the confirmations.

#include <HVMessageBox.h>
#include <RecordText.h>
#include <SecurityTools.h>
#include <TradeRecords.h>
#include <TransationBackstage.h>

#include <SkinChangeInterface.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QByteArray>
#include <QColor>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include "WaitBound.h"

namespace entrytest {

// The parameters of a TWAP task running from 09:30 to 14:30.
inline const QByteArray &twapParams()
{
    static const QByteArray params = R"([{"paramName":"timeStart","parametersType":"Time","paramValue":"09:30:00"},
    {"paramName":"timeEnd","parametersType":"Time","paramValue":"14:30:00"}])";
    return params;
}

// The TWAP strategy as the algo server lists it for `account`.
inline TSAlgoStrategyTypeField twap(const QByteArray &account)
{
    TSAlgoStrategyTypeField record {};
    const auto set = [](auto &member, const QByteArray &value) {
        RecordText::fill(member, value.constData(), std::size_t(value.size()));
    };
    set(record.Code, "TWAP");
    set(record.algoParam, twapParams());
    set(record.agentCode, "AGTWAP");
    set(record.fundAccount, account);
    return record;
}

// Reads the texts of the next modal message box (joined by '|') into `text` and closes it. A caller that may see
// no box deletes the returned watch (it is gone once a box was closed) before `text` goes out of scope.
inline QTimer *closeNextBox(QString *text)
{
    auto *timer = new QTimer;
    timer->setInterval(2);
    QObject::connect(timer, &QTimer::timeout, [timer, text] {
        auto *box = qobject_cast<HVMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        QStringList texts;
        for (QLabel *label : box->findChildren<QLabel *>())
            texts << label->text();
        *text = texts.join(QLatin1Char('|'));
        box->close();
    });
    timer->start();
    return timer;
}

template <std::size_t N> void fillText(char (&member)[N], const QByteArray &value)
{
    RecordText::fill(member, value.constData(), std::size_t(value.size()));
}

// An order of `quantity` at 10.5, a limit order of source 7, as the entry form builds it for a confirmation.
inline TSSingleEntrustField entrustRecord(const QByteArray &fundAccount, const QByteArray &orderNo, double quantity,
    int side, const QByteArray &code, int market)
{
    TSSingleEntrustField o {};
    fillText(o.requestParams.fundAccount, fundAccount);
    fillText(o.securityCode, code);
    fillText(o.kalOrderNo, orderNo);
    o.marketCode = TSMarketCodeEnum(market);
    o.side = TSSideEnum(side);
    o.entrustQuantity = quantity;
    o.entrustPrice = 10.5;
    o.orderType = TSOrderTypeEnum(2);
    o.orderSource = TSOrderSourceEnum(7);
    return o;
}

// A TWAP task on 600000 from 09:30 today to `end`.
inline TSAlgoTaskField algoTaskRecord(
    const QByteArray &fundAccount, double quantity, int market, const QByteArray &params, int side, QTime end)
{
    TSAlgoTaskField t {};
    fillText(t.requestParams.fundAccount, fundAccount);
    fillText(t.securityCode, "600000");
    fillText(t.strategyName, "TWAP");
    fillText(t.strategyParam, params);
    t.marketCode = TSMarketCodeEnum(market);
    t.side = TSSideEnum(side);
    t.entrustQuantity = quantity;
    const QDate today = QDate::currentDate();
    t.timeStart = QDateTime(today, QTime(9, 30)).toSecsSinceEpoch();
    t.timeEnd = QDateTime(today, end).toSecsSinceEpoch();
    return t;
}

inline QColor skin(const char *key)
{
    return QColor(SkinChangeInterface::getInstance()->getSkinValue(QLatin1String(key)));
}

// The opener's part: on orderClose count it, read the result, close the dialog and release it once, later.
template <typename Dialog> void ownRelease(Dialog *dialog, bool *committed, int *closes = nullptr)
{
    QObject::connect(dialog, &Dialog::orderClose, dialog, [dialog, closes, committed] {
        if (closes)
            ++*closes;
        *committed = dialog->isCommitted();
        dialog->close();
        dialog->deleteLater();
    });
}

// A route that only counts what reaches it, registrations and sends alike.
template <typename Route> Route countingRoute(int *routed)
{
    Route route;
    route.registerWait = [routed](const QString &, const QString &, QWidget *) { ++*routed; };
    route.send = [routed](const TSSingleEntrustField &) { ++*routed; };
    return route;
}

// A route that writes down "register <order> <title>" and "send <order>" in turn, and the order sources sent,
// checking that every registration names `page`.
template <typename Route> Route recordingRoute(QStringList *calls, QList<int> *sources, QWidget *page)
{
    Route route;
    route.registerWait = [calls, page](const QString &orderNo, const QString &title, QWidget *widget) {
        *calls << "register " + orderNo + " " + title;
        QCOMPARE(widget, page);
    };
    route.send = [calls, sources](const TSSingleEntrustField &o) {
        *calls << "send " + QString::fromUtf8(o.kalOrderNo);
        *sources << int(o.orderSource);
    };
    return route;
}

// The colours of a confirmation model whose rows 0 to 2 are buy-like sides (1, 14, 16) and row 3 a sell: the side
// cell red or green, the fund account in its colour, other cells in the basic colour without a background.
inline void checkConfirmColours(const QAbstractItemModel &m)
{
    for (int row = 0; row < 3; ++row) {
        QCOMPARE(m.index(row, 5).data(Qt::ForegroundRole).value<QColor>(), skin("tableTextRed"));
        QCOMPARE(m.index(row, 5).data(Qt::BackgroundRole).value<QColor>(), skin("tableCellBackgroundRed"));
    }
    QCOMPARE(m.index(3, 5).data(Qt::ForegroundRole).value<QColor>(), skin("tableTextGreen"));
    QCOMPARE(m.index(3, 5).data(Qt::BackgroundRole).value<QColor>(), skin("tableCellBackgroundGreen"));
    QCOMPARE(m.index(3, 1).data(Qt::ForegroundRole).value<QColor>(), skin("OrderConfirmModel_pt_fa"));
    QCOMPARE(m.index(3, 2).data(Qt::ForegroundRole).value<QColor>(), skin("basicFontColor"));
    QVERIFY(!m.index(3, 2).data(Qt::BackgroundRole).isValid());
}

// The cells of an algo confirmation's one TWAP task of 1000 on 600000 in `market`: ten columns, the market's
// text, the parameters as JSON, the time `window`, the quantity, the strategy, the name the store holds (Shanghai
// only), tool tips as the texts, the last header.
inline void checkAlgoCells(
    const QAbstractItemModel &model, int market, const QString &marketText, const QString &json, const QString &window)
{
    QCOMPARE(model.columnCount(), 10);
    QCOMPARE(model.index(0, 4).data().toString(), marketText);
    QCOMPARE(model.index(0, 9).data().toString(), json);
    QCOMPARE(model.index(0, 8).data().toString(), window);
    QCOMPARE(model.index(0, 6).data().toString(), QStringLiteral("1000"));
    QCOMPARE(model.index(0, 7).data().toString(), QStringLiteral("TWAP"));
    QCOMPARE(model.index(0, 3).data().toString(), market == 101 ? QStringLiteral("浦发银行") : QString());
    for (int column = 0; column < 10; ++column)
        QCOMPARE(model.index(0, column).data(Qt::ToolTipRole), model.index(0, column).data());
    QCOMPARE(model.headerData(9, Qt::Horizontal).toString(), QStringLiteral("其他参数"));
}

// Leaves a shown confirmation by the cancel button ("cancel"), Esc on the dialog ("esc") or the title-bar close
// button ("close").
inline void leaveBy(QWidget *dialog, const QString &way)
{
    if (way == QLatin1String("cancel"))
        QTest::mouseClick(dialog->findChild<QPushButton *>("btnCommon"), Qt::LeftButton);
    else if (way == QLatin1String("esc"))
        QTest::keyClick(dialog, Qt::Key_Escape);
    else
        QTest::mouseClick(dialog->findChild<QPushButton *>("btnClose"), Qt::LeftButton);
}

// Return commits a shown order confirmation only from its commit button, and only once.
template <typename Dialog, typename Route> void checkReturnCommitsOnlyFromCommit(Dialog &dialog)
{
    int sends = 0;
    Route route;
    route.registerWait = [](const QString &, const QString &, QWidget *) {};
    route.send = [&](const TSSingleEntrustField &) { ++sends; };
    dialog.setRoute(route);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog, vextest::waitBound()));
    auto *commit = dialog.template findChild<QPushButton *>("btnCommon1");
    auto *cancel = dialog.template findChild<QPushButton *>("btnCommon");
    QTRY_VERIFY(commit->hasFocus());
    cancel->setFocus();
    QTest::keyClick(cancel, Qt::Key_Return);
    QCOMPARE(sends, 0);
    QVERIFY(!dialog.isCommitted());
    commit->setFocus();
    QTest::keyClick(commit, Qt::Key_Return);
    QCOMPARE(sends, 1);
    // Another Return or a click before the opener closes it sends nothing twice.
    QTest::keyClick(commit, Qt::Key_Enter);
    QTest::mouseClick(commit, Qt::LeftButton);
    QCOMPARE(sends, 1);
}

// An algo confirmation without tasks commits, sends nothing and asks to be closed once.
template <typename Dialog> void checkEmptyAlgoCommit(QWidget *page)
{
    Dialog empty({}, page);
    int sends = 0;
    empty.setSender([&](const TSAlgoTaskField &) { ++sends; });
    QSignalSpy closed(&empty, &Dialog::orderClose);
    empty.slotBtnCommitClicked();
    QCOMPARE(sends, 0);
    QVERIFY(empty.isCommitted());
    QCOMPARE(closed.size(), 1);
}

// The gateway got exactly two more orders after `seen`: `first`, then `second`, each of order source 1.
template <typename Gateway, typename Msg>
void checkTwoOrdersArrived(Gateway &gateway, Msg type, int seen, const QString &first, const QString &second)
{
    const auto last = gateway.waitForMessage(type, seen + 2);
    QVERIFY(last);
    const auto one = gateway.waitForMessage(type, seen + 1);
    QCOMPARE(QString::fromStdString(one->envelope.entrustrequest().kalorderno()), first);
    QCOMPARE(int(one->envelope.entrustrequest().ordersource()), 1);
    QCOMPARE(QString::fromStdString(last->envelope.entrustrequest().kalorderno()), second);
    QCOMPARE(gateway.receivedCount(type), seen + 2);
}

// Every order `dialog` offers is at `price`; committed, each reaches the gateway (which had `seen` orders) at it.
template <typename Dialog, typename Gateway, typename Msg>
void checkConfirmedAndSentAt(Dialog *dialog, Gateway &gateway, Msg type, int seen, double price)
{
    QPointer<Dialog> open(dialog);
    QVERIFY(open);
    const QList<TSSingleEntrustField> confirmed = open->model()->entrustList();
    QVERIFY(!confirmed.isEmpty());
    for (const TSSingleEntrustField &row : confirmed) {
        const double offered = row.entrustPrice; // a packed record: no reference into it
        QCOMPARE(offered, price);
    }
    open->slotBtnCommitClicked();
    QTRY_VERIFY(open.isNull());
    for (int i = 1; i <= confirmed.size(); ++i) {
        const auto sent = gateway.waitForMessage(type, seen + i);
        QVERIFY(sent);
        QCOMPARE(sent->envelope.entrustrequest().entrustprice(), price);
    }
    QCOMPARE(gateway.receivedCount(type), seen + confirmed.size());
}

// The orders of a confirmation for the allocated rows of a split table (each with `fundAccount.FundAccount` and
// `allocatedQty`), numbered from 1: 600000 in Shanghai at 10.5.
template <typename Rows> QList<TSSingleEntrustField> allocatedOrders(const Rows &rows, int side)
{
    QList<TSSingleEntrustField> orders;
    int n = 0;
    for (const auto &row : rows)
        orders << entrustRecord(QByteArray(row.fundAccount.FundAccount), QByteArray::number(++n),
            double(row.allocatedQty), side, "600000", 101);
    return orders;
}

// A TWAP task to 14:57 for each of `orders`, with a participation rate and a limit price.
inline QList<TSAlgoTaskField> twapTasksFor(const QList<TSSingleEntrustField> &orders, int side)
{
    QList<TSAlgoTaskField> tasks;
    for (const TSSingleEntrustField &o : orders)
        tasks << algoTaskRecord(QByteArray(o.requestParams.fundAccount), o.entrustQuantity, 101,
            "participationRate&&0.2||limitPrice&&10.6", side, QTime(14, 57));
    return tasks;
}

// Shows `widget`, lets it lay out and saves its picture to `file`.
inline void shoot(QWidget &widget, const QString &file)
{
    widget.show();
    QApplication::processEvents();
    widget.grab().save(file);
}

// A "security" column with a Shanghai and a Shenzhen stock, whose prices follow different offer-type rules.
inline void addMarketRows()
{
    QTest::addColumn<QString>("security");
    QTest::newRow("Shanghai") << QStringLiteral("600000.101");
    QTest::newRow("Shenzhen") << QStringLiteral("000001.102");
}

// The road on which a page once kept its price locked and sent the proposal: 算法 then 普通 in the page's order
// header before any security, a code typed into the header and Return (which moves on to the price), `typed`
// typed into the price and Return, then "+" once. The caller checks what is confirmed and sent.
inline void algoThenNormalThenCodeAndPrice(QWidget *page, QWidget *header, const QString &code, const QString &typed)
{
    QLineEdit *price = page->findChild<QLineEdit *>(QStringLiteral("lineEdit_price"));
    QTest::mouseClick(header->findChild<QPushButton *>(QStringLiteral("pushButton_intelligence")), Qt::LeftButton);
    QVERIFY(!price->isEnabled());
    auto *normal = header->findChild<QPushButton *>(QStringLiteral("pushButton_common"));
    QTest::mouseClick(normal, Qt::LeftButton);
    QVERIFY(normal->isChecked());
    QVERIFY(!header->findChild<QPushButton *>(QStringLiteral("pushButton_intelligence"))->isChecked());
    page->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(page, vextest::waitBound()));
    // The look-up reads the store on its own thread; type once it offers the code.
    QTRY_VERIFY(!TransationBackstage::GetInstance()->securityTools()->candidates(code, nullptr).isEmpty());
    auto *codeEdit = header->findChild<QLineEdit *>(QStringLiteral("lineEdit_securityId"));
    codeEdit->setFocus();
    QTest::keyClicks(codeEdit, code);
    QTest::keyClick(codeEdit, Qt::Key_Return);
    QTRY_VERIFY(price->hasFocus());
    QTest::keyClicks(price, typed);
    QCOMPARE(price->text(), typed);
    QTest::keyClick(price, Qt::Key_Return);
    QTest::mouseClick(page->findChild<QToolButton *>(QStringLiteral("toolButton_priceUp")), Qt::LeftButton);
}

} // namespace entrytest
