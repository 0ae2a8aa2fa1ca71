// Shows the fund transfer desk's two pages with a few days of history and saves pictures of them, then the
// transfer page's history query with the trade link down, the whole screen with its toast:
// fundsdesk_screens <folder> [dark|light], under Xvfb. Not a test.

#include "FundsdeskFixture.h"

#include <BankTransferDetailModel.h>
#include <BankTransferWidget.h>
#include <ClientConfig.h>
#include <FundTransfer.h>
#include <Fundsdesk.h>
#include <FundsdeskSignalCenter.h>
#include <FundsdeskWidget.h>
#include <GuiTestKit.h>
#include <MsgCenter.h>
#include <SkinChangeInterface.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QScreen>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <VexComUtils.h>
#include <WaitBound.h>

using namespace fdtest;

namespace {

// Builds one history row for F100, with unset fields zeroed. The serial number is made from the
// last four characters of the date and the first four of the time: "20261218" and "101502312" give
// "B12181015". Code 0102 gets the first bank's account number and any other code the second's, the
// same numbers main() gives to its two banks.
TSBankSecTransferRecordField bankRecord(
    const QByteArray &date, const QByteArray &time, const QByteArray &code, double amount, int category, int status)
{
    TSBankSecTransferRecordField r {};
    setText(r.custNo, kAgw);
    setText(r.transferDate, date);
    setText(r.transferTime, time);
    setText(r.BankCode, code);
    setText(r.BankAccount, code == "0102" ? "6222020000880001" : "6217000000880001");
    setText(r.serialNo, "B" + date.right(4) + time.left(4));
    r.transferAmount = amount;
    r.TransferCategory = TSTransferCategoryEnum(category);
    r.transferStatus = TSTransferStatusEnum(status);
    return r;
}

// Allocation counterpart of bankRecord(), with the serial number built the same way: "20261218"
// and "94512010" give "T12189451". A time without its leading zero therefore puts "9451" in the
// serial number, not "0945".
TSTransferRecordField allocation(
    const QByteArray &date, const QByteArray &time, double amount, int category, int status)
{
    TSTransferRecordField r {};
    setText(r.TransferDate, date);
    setText(r.TransferTime, time);
    setText(r.serialNo, "T" + date.right(4) + time.left(4));
    r.transferAmount = amount;
    r.TransferCategory = TSTransferCategoryEnum(category);
    r.transferStatus = TSTransferStatusEnum(status);
    return r;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Only the exact word "light" as second argument selects the light skin; a missing or
    // different word gives the dark one. The same choice sets the skin kind, the style sheet and
    // the ending of the picture names.
    const bool light = argc > 2 && QString::fromLocal8Bit(argv[2]) == QLatin1String("light");
    SkinChangeInterface::getInstance()->skinKind = light ? 1 : 0;
    app.setStyleSheet(SkinChangeInterface::styleSheet(light ? 1 : 0));
    const QString skin = light ? QStringLiteral("light") : QStringLiteral("dark");
    // Without a folder argument the pictures go to the current directory.
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    // The settings file lives in a temporary folder that is removed when main() returns, so a run
    // neither reads nor changes a user's settings. The path is set before any page is built.
    QTemporaryDir config;
    ClientConfig::setFilePath(config.filePath(QStringLiteral("config.ini")));

    MsgCenter::GetInstance()->Start();
    fillStore();
    // A gateway that takes the queries and answers none: the replies are given below.
    TradeLink link;
    if (!link.start()) {
        qWarning("the trade link did not come up");
        return 1;
    }
    // Replaces the figures fillStore() gave F100 with larger ones for the pictures. storeFund()
    // derives the rest: 1003250.75 available gives a balance of 1003350.75 and a withdrawal quota
    // of 1003240.75. This happens before the page is created, so the page starts with these
    // figures.
    storeFund(kAgw, 0, 1003250.75);
    storeFund(kAgw, 1, 210000);

    Fundsdesk page;
    page.Initialize();
    page.resize(1880, 720);
    page.show();
    FundsdeskSignalCenter *hub = FundsdeskSignalCenter::GetInstance();
    TSBankAccountField banks[2] {};
    setText(banks[0].BankCode, "0102");
    setText(banks[0].BankName, "工商银行");
    setText(banks[0].BankAccount, "6222020000880001");
    setText(banks[1].BankCode, "0105");
    setText(banks[1].BankName, "建设银行");
    setText(banks[1].BankAccount, "6217000000880001");
    // The gateway answers nothing, so the bank list is handed to the signal centre directly. Its
    // codes 0102 and 0105 are the ones the history rows below use.
    emit hub->signalSecTransferCustBankResponse(
        { { KEY_FUND_ACCOUNT, QString::fromLatin1(kAgw) }, { KEY_ERROR_CODE, 0 },
            { KEY_BANK_ACCOUNT_LIST, QVariant::fromValue(QList<TSBankAccountField> { banks[0], banks[1] }) } });

    // The history as the gateway would answer the page's first query.
    BankTransferWidget *bank = page.desk()->bankTransferPage();
    bank->findChild<QComboBox *>(QStringLiteral("comboFundAccDetail"))->setCurrentIndex(0);
    // The slot is invoked by name, as a click on the search button would run it. It has to come
    // before the replies, because it creates the query id they must carry.
    QMetaObject::invokeMethod(bank, "on_searchBtn_clicked");
    guitest::settle(200);
    const QList<TSBankSecTransferRecordField> history { bankRecord("20261218", "101502312", "0102", 10000, 1, 2),
        bankRecord("20261218", "93106771", "0105", 2500, 2, 2), bankRecord("20261217", "143000120", "0102", 800, 2, 3),
        bankRecord("20261216", "110012000", "0102", 50000, 1, 2),
        bankRecord("20261215", "95959000", "0105", 1200.5, 1, 2) };
    // The reply carries the id of the query just sent; the page takes nothing else.
    QVariantMap reply { { KEY_FUND_ACCOUNT, QString::fromLatin1(kAgw) }, { KEY_ERROR_CODE, 0 },
        { KEY_BANK_TRANSFER_RECORD_LIST, QVariant::fromValue(history) } };
    // Each id still pending gets the same records. insert() replaces the id left by the previous
    // round, so a single map serves every reply.
    for (const qint64 id : bank->pendingHistoryIds()) {
        reply.insert(KEY_CLIENT_SEQ_ID, QString::number(quint64(id)));
        emit hub->signalSecTransferHistoryResponse(reply);
    }
    // The rows are built on a worker.
    if (!QTest::qWaitFor(
            [bank, &history] { return bank->historyModel()->rowCount() == history.size(); }, vextest::waitBound())) {
        qWarning("the history did not show");
        return 1;
    }
    bank->findChild<QLineEdit *>(QStringLiteral("lineEditMoney"))->setText(QStringLiteral("10000"));
    guitest::settle(200);
    page.grab().save(out + QStringLiteral("/fundsdesk-transfer-%1.png").arg(skin));

    // Item 1 of the tree opens the allocation page and item 0 the transfer page. setCurrentItem()
    // does not emit itemClicked, so the signal is emitted by hand to switch pages as a mouse click
    // would.
    auto *tree = page.desk()->findChild<QTreeWidget *>(QStringLiteral("treeWidget_left"));
    tree->setCurrentItem(tree->topLevelItem(1));
    emit tree->itemClicked(tree->topLevelItem(1), 0);
    FundTransfer *allocationPage = page.desk()->allocationPage();
    // KEY_RECORD_NUM has to agree with the length of the list, four here.
    emit hub->signalTransferRecordReply({ { KEY_MSG_TYPE, MSG_TRANSFER_QUERY_REPLY },
        { KEY_FUND_ACCOUNT, QString::fromLatin1(kAgw) }, { KEY_RECORD_NUM, 4 },
        { KEY_TRANSFER_RECORD_LIST,
            QVariant::fromValue(QList<TSTransferRecordField> { allocation("20261218", "101800455", 1000, 3, 2),
                allocation("20261218", "94512010", 20000, 4, 2), allocation("20261217", "133000000", 5000, 3, 3),
                allocation("20261216", "100000000", 800, 4, 2) }) } });
    // The balance replies of the page's two queries: the grid is painted from the store.
    for (const QString &id : allocationPage->pendingBalanceIds())
        emit hub->signalAllFundReply({ { KEY_FUND_ACCOUNT, QString::fromLatin1(kAgw) }, { KEY_CLIENT_SEQ_ID, id } });
    guitest::settle(200);
    auto *amount = allocationPage->findChild<QLineEdit *>(QStringLiteral("lineEdit_transAmount"));
    amount->setFocus();
    // The amount is typed as key events, so it passes through the field's input handling, which
    // setText() would bypass in part.
    QTest::keyClicks(amount, QStringLiteral("1001.5"));
    guitest::settle(200);
    page.grab().save(out + QStringLiteral("/fundsdesk-allocation-%1.png").arg(skin));

    // The link goes down; the history query on the transfer page is refused and says so.
    link.gateway.refuseConnections(true);
    // New connections are refused before the present one is dropped; in the other order a
    // reconnect could slip in between and the link would stay up.
    link.gateway.dropConnections();
    if (!QTest::qWaitFor([] { return !VexBizLogic::GetInstance()->GetConnectStatus(); }, vextest::waitBound())) {
        qWarning("the trade link did not go down");
        return 1;
    }
    tree->setCurrentItem(tree->topLevelItem(0));
    emit tree->itemClicked(tree->topLevelItem(0), 0);
    guitest::settle(200);
    bool refused = false;
    // Latches on the first notice with this title whose text says the query was not sent; later
    // notices cannot reset it. The connection is made before the query is started, so a refusal
    // told at once is caught too.
    QObject::connect(bank, &BankTransferWidget::noticeShown, [&refused](const QString &title, const QString &text) {
        refused = refused || (title == QStringLiteral("转账流水查询") && text.contains(QStringLiteral("未发送")));
    });
    QMetaObject::invokeMethod(bank, "on_searchBtn_clicked");
    if (!QTest::qWaitFor([&refused] { return refused; }, vextest::waitBound())) {
        qWarning("the history query was not refused");
        return 1;
    }
    guitest::settle(1200); // the toast slides in
    // The whole screen is grabbed here because page.grab() renders just the page and its child
    // widgets.
    page.screen()->grabWindow(0).save(out + QStringLiteral("/fundsdesk-history-linkdown-%1.png").arg(skin));
    // The session is closed while the gateway still exists; link is destroyed when main() returns.
    VexBizLogic::GetInstance()->shutdown();
    return 0;
}
