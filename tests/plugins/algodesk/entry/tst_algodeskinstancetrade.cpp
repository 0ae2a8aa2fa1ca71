// The algo desk's order entry: the task records it builds, its checks, the instance file's first line, the
// template copy and the pending task numbers across confirmations and replies; real store, offscreen widgets,
// message boxes answered as a user would.

#include "AlgodeskFixture.h"
#include "CommonFixtures.h"

#include <AlgoTaskParamWidget.h>
#include <AlgodeskSignalCenter.h>
#include <ClientConfig.h>
#include <GuiTestKit.h>
#include <HVMessageBox.h>
#include <MessageIdentifiers.h>
#include <VexBizLogic.h>
#include <VexBusinessData.h>
#include <basket/AlgoDataManagementThread.h>
#include <confirm/AlgoOrderMessageWidget.h>
#include <entry/InstanceTradeOperatorWidget.h>
#include <entry/InstanceTradeWidget.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QTimeEdit>
#include <QTimer>
#include <QtTest>

#include <cstring>
#include <functional>

using namespace algodesk;

using guitest::answerNextBox;
using guitest::onNextModal;

namespace {

// The start and end times the TWAP definition brings along; initTestCase gives the same definition
// to each of the three accounts.
const QByteArray kParams = R"([
    {"paramName":"timeStart","parametersType":"Time","paramValue":"09:30:00"},
    {"paramName":"timeEnd","parametersType":"Time","paramValue":"14:30:00"}])";

// Besides adding the record it marks the account as logged in.
void addAccount(const QByteArray &account, const QByteArray &assetProp)
{
    VexBusinessData *store = VexBusinessData::GetInstance();
    TSFundAccountField record {};
    adtest::setText(record.FundAccount, account);
    adtest::setText(record.AssetProp, assetProp);
    store->AddFundAccount(record);
    store->setFundAccountLoginStatus(QString::fromLatin1(account), true, QString());
}

// One order line as buildAlgoTask takes it. The quantity is unsigned 32 bits, so 3000000000 fits.
BasketEntrustItem item(const QByteArray &code, int market, int side, uint32_t quantity, double price)
{
    BasketEntrustItem it;
    adtest::setText(it.securityCode, code);
    it.market = market;
    it.side = side;
    it.orderQuantity = quantity;
    it.limitPrice = price;
    return it;
}

// Turns a fixed character field of a record into a QString, so that QCOMPARE prints it readably.
QString text(const char *field)
{
    return QString::fromUtf8(field);
}

} // namespace

// The accounts, algorithm definitions and user name are set once in initTestCase, while each test
// makes its own entry widget and so starts with no pending task numbers. The temporary folder is
// shared and is removed with this object.
class tst_AlgodeskInstanceTrade : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString writeFile(const QString &name, const QByteArray &bytes);
    // An entry with account "S1" chosen and the window 09:30:00 to 14:30:00.
    void choose(InstanceTradeWidget &entry, const QString &account);

private slots:
    void initTestCase();
    void taskFields_data();
    void taskFields();
    void checksRefuseBeforeAnyTask_data();
    void checksRefuseBeforeAnyTask();
    void instanceFileFirstLine_data();
    void instanceFileFirstLine();
    void templateCopyReplaceAndCancel();
    void cancelDropsOnlyItsOwnTaskNumbers();
    void rowQuantityPast32BitsRefused();
    void sidesFollowAccountType();
    void modesAndTheirFields();
    void basketOutcomeShownOnce_data();
    void basketOutcomeShownOnce();
};

// Gives back the full path, or an empty string when the file cannot be opened. An existing file of
// that name is emptied first, which the template test uses to put its own text in place of the
// copy.
QString tst_AlgodeskInstanceTrade::writeFile(const QString &name, const QByteArray &bytes)
{
    QFile file(m_dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write(bytes);
    return file.fileName();
}

void tst_AlgodeskInstanceTrade::choose(InstanceTradeWidget &entry, const QString &account)
{
    auto *combo = entry.findChild<QComboBox *>(QStringLiteral("comboBox_zijinzhanghao"));
    // findText finds the account only after initFundAccounts has filled the list, so that call has
    // to come before this helper.
    combo->setCurrentIndex(combo->findText(account));
    // The account's algorithm must be in place before the times are set; the retry lets the event
    // loop run until it is.
    QTRY_VERIFY(!entry.paramWidget()->getAlgoCode().isEmpty());
    entry.paramWidget()->findChild<QTimeEdit *>(QStringLiteral("timeEdit_beginTime"))->setTime(QTime(9, 30));
    entry.paramWidget()->findChild<QTimeEdit *>(QStringLiteral("timeEdit_endTime"))->setTime(QTime(14, 30));
}

void tst_AlgodeskInstanceTrade::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Settings go to a file in the temporary folder, set before any widget exists, so the tests
    // neither read nor change a real configuration.
    ClientConfig::setFilePath(m_dir.filePath(QStringLiteral("config.ini")));
    // One account of each type the entry tells apart: "0" spot, "7" credit, and "5" for anything
    // else.
    addAccount("S1", "0");
    addAccount("C1", "7");
    addAccount("X1", "5");
    TSStockAccountField stock {};
    adtest::setText(stock.StockAccount, "A0001");
    // Market 101 is the market of the 600000 orders below. Only S1 gets a stock account, so tasks
    // of C1 and X1 must leave that field empty.
    stock.ExchangeType = 101;
    VexBusinessData::GetInstance()->AddStockAccounts(QStringLiteral("S1"), &stock, 1);
    QList<TSAlgoStrategyTypeField> defs;
    // An algorithm is offered per account; without a definition of its own an account would leave
    // choose() waiting in vain.
    for (const QByteArray &account : { QByteArray("S1"), QByteArray("C1"), QByteArray("X1") })
        defs << fixtures::algoDef("TWAP", account, kParams);
    VexBusinessData::GetInstance()->AddAlgoInfo(defs);
    TSLoginParamField user {};
    // Comes back as the trader name of each task.
    adtest::setText(user.UserName, "trader7");
    VexBizLogic::GetInstance()->setUserParam(user);
}

void tst_AlgodeskInstanceTrade::taskFields_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<uint>("quantity");
    QTest::addColumn<double>("price");
    QTest::addColumn<int>("orderType");
    QTest::addColumn<double>("sentPrice");
    QTest::addColumn<QString>("assetProp");
    // Order type 1 is a market order and 2 a limit order; the type follows from the price alone.
    QTest::newRow("zero price is a market order") << "S1" << 1000u << 0.0 << 1 << 0.0 << "0";
    // 0.00000005 is too small to be a price: it must be sent as a plain 0, not as a tiny limit.
    QTest::newRow("dust price is no limit") << "S1" << 1000u << 5e-8 << 1 << 0.0 << "0";
    // A negative price is treated like none: type 1 and a sent price of 0, not -3.2.
    QTest::newRow("negative price never a limit") << "S1" << 1000u << -3.2 << 1 << 0.0 << "0";
    QTest::newRow("limit price kept") << "C1" << 1000u << 12.5 << 2 << 12.5 << "7";
    // 3000000000 is above 2147483647; passed through a signed 32-bit integer it would come out as
    // -1294967296.
    QTest::newRow("quantity past 2^31 stays unsigned") << "S1" << 3000000000u << 0.0 << 1 << 0.0 << "0";
    // X1 has asset property "5" in the store, yet the task carries an empty one: just "0" and "7"
    // are passed on.
    QTest::newRow("other account type leaves asset empty") << "X1" << 100u << 0.0 << 1 << 0.0 << "";
}

void tst_AlgodeskInstanceTrade::taskFields()
{
    QFETCH(QString, account);
    QFETCH(uint, quantity);
    QFETCH(double, price);
    QFETCH(int, orderType);
    QFETCH(double, sentPrice);
    QFETCH(QString, assetProp);
    InstanceTradeWidget entry;
    entry.initFundAccounts();
    choose(entry, account);
    const TSAlgoTaskField a = entry.buildAlgoTask(item("600000", 101, 1, quantity, price), 42);
    // The same item and batch number a second time, to show that the order number is new for each
    // task even when all input is equal.
    const TSAlgoTaskField b = entry.buildAlgoTask(item("600000", 101, 1, quantity, price), 42);
    QCOMPARE(int(a.orderType), orderType);
    QCOMPARE(a.entrustPrice, sentPrice);
    QCOMPARE(a.entrustQuantity, double(quantity));
    QCOMPARE(text(a.requestParams.assetProp), assetProp);
    QCOMPARE(text(a.requestParams.fundAccount), account);
    QCOMPARE(text(a.requestParams.traderName), QStringLiteral("trader7"));
    QCOMPARE(text(a.requestParams.stockAcc), account == "S1" ? QStringLiteral("A0001") : QString());
    QCOMPARE(text(a.strategyName), QStringLiteral("TWAP"));
    QCOMPARE(text(a.strategyAgentID), QStringLiteral("AGTWAP"));
    // Algorithm code, underscore, then the security as code.market.
    QCOMPARE(text(a.algoTaskName), QStringLiteral("TWAP_600000.101"));
    QCOMPARE(a.batchNo, 42);
    const QDateTime start(QDate::currentDate(), QTime(9, 30));
    QCOMPARE(a.timeStart, start.toSecsSinceEpoch());
    // The times are sent as seconds since the epoch on today's date; 5 * 3600 seconds after 09:30
    // is 14:30.
    QCOMPARE(a.timeEnd, start.addSecs(5 * 3600).toSecsSinceEpoch());
    QVERIFY(text(a.kalOrderNo) != text(b.kalOrderNo));
    // Building a task is enough to put its number on the pending list, in the order built, before
    // anything is confirmed or sent.
    QCOMPARE(entry.pendingOrderNos(), QStringList({ text(a.kalOrderNo), text(b.kalOrderNo) }));
}

void tst_AlgodeskInstanceTrade::checksRefuseBeforeAnyTask_data()
{
    QTest::addColumn<bool>("chooseAccount");
    QTest::addColumn<QTime>("end");
    QTest::addColumn<QString>("message");
    // The end time of this row is not used: without an account the test leaves the time fields
    // alone.
    QTest::newRow("no account") << false << QTime(14, 30) << "请选择资金账号！";
    // Equal times are refused as well, so the window must be longer than nothing.
    QTest::newRow("end equal to start") << true << QTime(9, 30) << "终止时间不能早于或等于起始时间！";
    QTest::newRow("end before start") << true << QTime(9, 0) << "终止时间不能早于或等于起始时间！";
}

void tst_AlgodeskInstanceTrade::checksRefuseBeforeAnyTask()
{
    QFETCH(bool, chooseAccount);
    QFETCH(QTime, end);
    QFETCH(QString, message);
    InstanceTradeWidget entry;
    entry.initFundAccounts();
    if (chooseAccount) {
        choose(entry, QStringLiteral("S1"));
        entry.paramWidget()->findChild<QTimeEdit *>(QStringLiteral("timeEdit_endTime"))->setTime(end);
    }
    SubjectInfoTrade row = adtest::row("600000", 101, 100);
    // Quantity and side are valid, so the account or the times are the one reason to refuse.
    row.orderQuantity = 100;
    row.side = 1;
    QString shown;
    // Arranged before the slot runs, since the box opens inside it.
    answerNextBox(3, &shown);
    entry.slotCurrentRowEntrust(row);
    QCOMPARE(shown, message);
    QVERIFY(!entry.confirmWindow());
    // buildAlgoTask records a number as it runs, so an empty list shows that the check came before
    // any task was built.
    QVERIFY(entry.pendingOrderNos().isEmpty());
}

void tst_AlgodeskInstanceTrade::instanceFileFirstLine_data()
{
    const QString header = instanceFileHeader();
    const QByteArray gbk = QTextCodec::codecForName("GBK")->fromUnicode(header);
    // The leading line break ends the header, which is the part compared; one order line follows.
    const QByteArray body = "\n600000,101,100,1,0\n";
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QString>("message");
    QTest::newRow("GBK header") << gbk + body << true << QString();
    // The byte-order mark selects the decoding and must not count as part of the header text.
    QTest::newRow("UTF-8 with byte-order mark") << "\xEF\xBB\xBF" + header.toUtf8() + body << true << QString();
    const QString line = header + QLatin1Char('\n');
    // The size is given explicitly, two bytes per character: UTF-16 text holds zero bytes at which
    // a plain C string would end. The units are in host order, which fits the FF FE mark on a
    // little-endian host.
    const QByteArray utf16(reinterpret_cast<const char *>(line.utf16()), line.size() * 2); // little-endian host
    QTest::newRow("UTF-16 with byte-order mark") << "\xFF\xFE" + utf16 << true << QString();
    // The expected message is made with the same wrong decoding, UTF-8 bytes taken as GBK, because
    // the box quotes the line as it was read.
    const QString garbled = QTextCodec::codecForName("GBK")->toUnicode(header.toUtf8());
    QTest::newRow("UTF-8 without mark is read as GBK")
        << header.toUtf8() + body << false
        << QStringLiteral("文件f.csv，文件首行文字不正确，无法导入！现在的首行文字为%1").arg(garbled);
    // The message quotes the first line without its line break.
    QTest::newRow("wrong header") << QByteArray("code,market\n") << false
                                  << QStringLiteral(
                                         "文件f.csv，文件首行文字不正确，无法导入！现在的首行文字为code,market");
    // An empty file has its own message instead of one quoting an empty header.
    QTest::newRow("empty file") << QByteArray() << false << QStringLiteral("此文件为空！");
}

void tst_AlgodeskInstanceTrade::instanceFileFirstLine()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, taken);
    QFETCH(QString, message);
    InstanceTradeWidget entry;
    const QString path = writeFile(QStringLiteral("f.csv"), bytes);
    QSignalSpy loads(&entry, &InstanceTradeWidget::signalLoadCsvFile);
    QString shown;
    // A good file brings up no box, so an answer is arranged only for the refused ones; otherwise
    // the text stays empty and equals the empty message of the row.
    if (!taken)
        answerNextBox(1, &shown);
    entry.loadInstanceFile(path);
    // The load is announced only when the header is right; a refused file must not reach the
    // loader.
    QCOMPARE(loads.count(), taken ? 1 : 0);
    QCOMPARE(shown, message);
    // The field shows the bare file name without its folder, and stays empty after a refusal.
    QCOMPARE(entry.findChild<QLineEdit *>(QStringLiteral("lineEdit_xuanzewenjian"))->text(),
        taken ? QStringLiteral("f.csv") : QString());
    // The folder is remembered for refused files too, so the user can choose again from the same
    // place.
    QCOMPARE(entry.rememberedLocation(), m_dir.path());
}

void tst_AlgodeskInstanceTrade::templateCopyReplaceAndCancel()
{
    QFile source(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/config/portfolioTrade.csv"));
    // The template is looked for in two places, first in the bin folder next to this program's
    // folder, then in the program's own config folder.
    if (!source.exists())
        source.setFileName(QCoreApplication::applicationDirPath() + QStringLiteral("/config/portfolioTrade.csv"));
    const bool shipped = source.open(QIODevice::ReadOnly);
    const QByteArray shippedBytes = source.readAll();
    // The tests run from their own folder: put the template beside this program as the client has it.
    QDir().mkpath(QCoreApplication::applicationDirPath() + QStringLiteral("/config"));
    const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/config/portfolioTrade.csv");
    // A template already beside the program is used as it is; the shipped one is needed only when
    // there is none, so only then must it have opened.
    if (!QFile::exists(beside)) {
        QVERIFY(shipped);
        // Closed at the end of this block, which writes out its contents before templ opens the
        // same file.
        QFile out(beside);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(shippedBytes);
    }
    QFile templ(beside);
    QVERIFY(templ.open(QIODevice::ReadOnly));
    const QByteArray expected = templ.readAll();
    QString first;
    // The template's first line has to be the header that loadInstanceFile demands, or a user's
    // filled-in copy could not be imported.
    QVERIFY(readInstanceFileFirstLine(beside, first));
    QCOMPARE(first, instanceFileHeader());

    InstanceTradeWidget entry;
    const QString target = m_dir.filePath(QStringLiteral("copy.csv"));
    QString shown;
    // The target does not exist yet, so the one box is the success message.
    answerNextBox(1, &shown);
    entry.saveTemplateTo(target);
    QCOMPARE(shown, QStringLiteral("样例文件下载成功!"));
    QFile copy(target);
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), expected);
    // The same QFile object is opened again below, and open() fails on a file that is still open.
    copy.close();

    // Declining the replacement leaves the user's file as it is; accepting it replaces the file whole.
    writeFile(QStringLiteral("copy.csv"), "mine");
    // Here 2 declines the replacement and 3, further down, accepts it.
    answerNextBox(2, &shown);
    entry.saveTemplateTo(target);
    QCOMPARE(shown, QStringLiteral("样例文件已存在,是否替换?"));
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), QByteArray("mine"));
    copy.close();
    answerNextBox(3, nullptr);
    // Two boxes follow each other: the question gets the accepting answer, and the success message
    // after it gets this second one, which also takes its text.
    onNextModal([&shown](QWidget *) { answerNextBox(1, &shown); });
    entry.saveTemplateTo(target);
    QCOMPARE(shown, QStringLiteral("样例文件下载成功!"));
    QVERIFY(copy.open(QIODevice::ReadOnly));
    // Equal to the template byte for byte, so nothing of "mine" is left.
    QCOMPARE(copy.readAll(), expected);
}

void tst_AlgodeskInstanceTrade::cancelDropsOnlyItsOwnTaskNumbers()
{
    InstanceTradeWidget entry;
    entry.initFundAccounts();
    choose(entry, QStringLiteral("S1"));
    SubjectInfoTrade row = adtest::row("600000", 101, 100);
    row.orderQuantity = 300;
    row.side = 1;
    QList<TSAlgoTaskField> sent;

    // The slot returns while the confirmation is still open, so the test can go on and act as its
    // user.
    entry.slotCurrentRowEntrust(row);
    QVERIFY(entry.confirmWindow());
    // Set before the commit, so the task ends in this list.
    entry.confirmWindow()->setSender([&sent](const TSAlgoTaskField &task) { sent << task; });
    entry.confirmWindow()->slotBtnCommitClicked();
    QVERIFY(!entry.confirmWindow());
    QCOMPARE(sent.size(), 1);
    const QString committed = text(sent.first().kalOrderNo);
    // Committing closes the window but keeps the number: it stays pending until a reply names it.
    QCOMPARE(entry.pendingOrderNos(), QStringList { committed });

    // A second order while the first still waits for its reply, then cancelled.
    entry.slotCurrentRowEntrust(row);
    QVERIFY(entry.confirmWindow());
    // The entry forgets its window at once, but the dialog itself goes later through the event
    // loop; the QPointer lets the test wait for that.
    QPointer<AlgoOrderMessageWidget> window = entry.confirmWindow();
    entry.slotCurrentRowEntrust(row); // a window is open: nothing more
    // The committed number and that of the open window; had the extra call built a task there
    // would be three.
    QCOMPARE(entry.pendingOrderNos().size(), 2);
    entry.confirmWindow()->closeDialog();
    QVERIFY(!entry.confirmWindow());
    QTRY_VERIFY(!window);
    // Cancelling takes back the number of the cancelled task alone. Clearing the whole list would
    // lose the first order, whose reply is still to come.
    QCOMPARE(entry.pendingOrderNos(), QStringList { committed });

    // Replies: a stranger's number changes nothing; ours leaves the list.
    QVariantMap reply { { KEY_FUND_ACCOUNT, "S1" }, { KEY_ERROR_CODE, 31 }, { KEY_ERROR_MESSAGE, "refused" },
        { KEY_ORDER_NO, "999999" } };
    // The reply names the same account, so it is the order number that decides whether it belongs
    // to this entry.
    entry.slotCreateAlgoInstanceResult(reply);
    QCOMPARE(entry.pendingOrderNos().size(), 1);
    reply[KEY_ORDER_NO] = committed;
    // The reply reports an error, and the number leaves the list all the same: a refused task is
    // answered too.
    entry.slotCreateAlgoInstanceResult(reply);
    QVERIFY(entry.pendingOrderNos().isEmpty());
}

void tst_AlgodeskInstanceTrade::rowQuantityPast32BitsRefused()
{
    InstanceTradeWidget entry;
    entry.initFundAccounts();
    choose(entry, QStringLiteral("S1"));
    SubjectInfoTrade row = adtest::row("600000", 101, 100);
    row.side = 1;
    // 4294967396, which cut to 32 bits would be a harmless-looking order of 100.
    row.orderQuantity = (quint64(1) << 32) + 100;
    QString shown;
    answerNextBox(1, &shown);
    entry.slotCurrentRowEntrust(row);
    // Any text will do here; what matters is that the user is told and that no window or number
    // comes of it.
    QVERIFY(!shown.isEmpty());
    QVERIFY(!entry.confirmWindow());
    QVERIFY(entry.pendingOrderNos().isEmpty());
}

void tst_AlgodeskInstanceTrade::sidesFollowAccountType()
{
    InstanceTradeWidget entry;
    entry.initFundAccounts();
    auto *sides = entry.findChild<QComboBox *>(QStringLiteral("comboBox_weituofangxiang"));
    // Set up before the first account is chosen, so it sees each change of side that follows.
    QSignalSpy sideSpy(&entry, &InstanceTradeWidget::signalWeituofangxiangChanged);
    choose(entry, QStringLiteral("S1"));
    QCOMPARE(sides->count(), 2);
    choose(entry, QStringLiteral("C1"));
    // The credit account offers four more sides than the spot account's two.
    QCOMPARE(sides->count(), 6);
    // The first entry after the two plain ones carries side code 13 as its data; the code is what
    // is read, not the list position.
    QCOMPARE(sides->itemData(2).toInt(), 13);
    // After the change of account the last announced side is 1, the plain buy.
    QCOMPARE(sideSpy.last().first().toInt(), 1);
    choose(entry, QStringLiteral("X1"));
    // An account of another type gets the full list, not the short spot one.
    QCOMPARE(sides->count(), 6);
}

void tst_AlgodeskInstanceTrade::modesAndTheirFields()
{
    adtest::addSecurities();
    TSShareEntityField held {};
    adtest::setText(held.fundAccount, "S1");
    adtest::setText(held.securityCode, "600000");
    held.marketCode = TSMarketCodeEnum(101);
    // Total and available differ, so the two position entries of the list can be told apart.
    held.totalQuantity = 3000;
    held.availableQuantity = 1000;
    VexBusinessData::GetInstance()->AddKalShare(held);

    InstanceTradeWidget entry;
    InstanceTradeOperatorWidget rows;
    // The entry needs the row table before a mode is clicked: it asks about the rows shown there
    // and clears them.
    entry.setOperatorWidget(&rows);
    entry.initFundAccounts();
    // isVisible() is true for a child only when its window is shown too, so the checks below need
    // this.
    entry.show();
    choose(entry, QStringLiteral("S1"));
    auto *basketRadio = entry.findChild<QRadioButton *>(QStringLiteral("radioButton_daoruzuhe"));
    auto *fileRadio = entry.findChild<QRadioButton *>(QStringLiteral("radioButton_daoruCSV"));
    auto *baskets = entry.findChild<QComboBox *>(QStringLiteral("comboBox_xuanzezuhe"));
    auto *chooseFile = entry.findChild<QPushButton *>(QStringLiteral("pushButton_xuanzewenjian"));

    // Positions: the whole holding, or what is available of it.
    QSignalSpy loaded(AlgodeskSignalCenter::GetInstance(), &AlgodeskSignalCenter::sigPortfolioDetailsChanged);
    // Entry 0 loads the total of 3000 and entry 1 the available 1000.
    for (const auto &[index, quantity] : { std::pair { 0, 3000 }, { 1, 1000 } }) {
        baskets->setCurrentIndex(index);
        QVERIFY(!loaded.isEmpty());
        QCOMPARE(loaded.last().at(0).toStringList(), QStringList { "600000.101" });
        // last() is the newest load; the rows travel as a list inside a QVariant, next to the
        // keys.
        const auto positionRows = loaded.last().at(1).value<QList<SubjectInfoTrade>>();
        QCOMPARE(positionRows.size(), 1);
        QCOMPARE(positionRows.first().basketQuantity, quantity);
    }
    // The entry starts in basket mode: the basket list is shown and the file button hidden.
    QVERIFY(baskets->isVisible());
    QVERIFY(!chooseFile->isVisible());

    // To the file mode, the shown rows cleared after asking.
    const QList<SubjectInfoTrade> shown { adtest::row("600000", 101, 1000) };
    // Puts a row straight into the table, so there is something to lose when the mode changes. The
    // table may fill later, hence the retry.
    rows.slotPortfolioDetailsChanged({ shown.first().key() }, QVariant::fromValue(shown));
    QTRY_COMPARE(rows.model()->rowCount(), 1);
    QString question;
    answerNextBox(3, &question);
    QTest::mouseClick(fileRadio, Qt::LeftButton);
    QCOMPARE(question, QStringLiteral("当前显示的数据将被清除，请选择?"));
    QVERIFY(fileRadio->isChecked());
    QVERIFY(chooseFile->isVisible());
    QVERIFY(!baskets->isVisible());
    // Accepting the question switches the mode and empties the table together.
    QCOMPARE(rows.model()->rowCount(), 0);

    // A click on the mode already shown asks nothing and keeps the rows.
    rows.slotPortfolioDetailsChanged({ shown.first().key() }, QVariant::fromValue(shown));
    QTRY_COMPARE(rows.model()->rowCount(), 1);
    {
        // Were it to ask, the box would be named and closed here instead of holding the test.
        QString asked;
        // The box would run its own event loop inside the click, where timers still fire. Declared
        // after asked, the timer is destroyed first, so its lambda cannot write to a string that
        // is gone.
        QTimer guard;
        guard.setInterval(2);
        QObject::connect(&guard, &QTimer::timeout, [&asked] {
            if (auto *box = qobject_cast<HVMessageBox *>(QApplication::activeModalWidget())) {
                asked = box->findChild<QLabel *>(QStringLiteral("contentLabel"))->text();
                box->close();
            }
        });
        guard.start();
        QTest::mouseClick(fileRadio, Qt::LeftButton);
        QCOMPARE(asked, QString());
    }
    QCOMPARE(rows.model()->rowCount(), 1);
    QVERIFY(chooseFile->isVisible());

    // Back to baskets, refused at the question: nothing changes.
    question.clear();
    answerNextBox(2, &question);
    QTest::mouseClick(basketRadio, Qt::LeftButton);
    QVERIFY(!question.isEmpty());
    // The click on the other radio button must be undone: the file mode stays checked, with its
    // button and its row.
    QVERIFY(fileRadio->isChecked());
    QVERIFY(chooseFile->isVisible());
    QCOMPARE(rows.model()->rowCount(), 1);
}

void tst_AlgodeskInstanceTrade::basketOutcomeShownOnce_data()
{
    QTest::addColumn<int>("outcome");
    QTest::addColumn<bool>("done");
    QTest::addColumn<QString>("text");
    // Outcome 3 is the adding of a basket and 5 the deleting; the flag picks the success or the
    // failure text.
    QTest::newRow("basket added") << 3 << true << QStringLiteral("新建组合成功！");
    QTest::newRow("basket not added") << 3 << false << QStringLiteral("组合添加失败！");
    QTest::newRow("basket deleted") << 5 << true << QStringLiteral("删除组合成功！");
}

// The basket manager inside the order entry tells each outcome of the basket worker once.
void tst_AlgodeskInstanceTrade::basketOutcomeShownOnce()
{
    QFETCH(int, outcome);
    QFETCH(bool, done);
    QFETCH(QString, text);
    InstanceTradeWidget entry;
    QStringList shown;
    // answerNextBox deals with a single box, which would not show a repeated one. This timer keeps
    // running, notes each box it finds and closes it.
    QTimer closer;
    closer.setInterval(2);
    connect(&closer, &QTimer::timeout, [&shown] {
        auto *box = qobject_cast<HVMessageBox *>(QApplication::activeModalWidget());
        // Without a visible box there is nothing to note; a box already closed must not be counted
        // a second time.
        if (!box || !box->isVisible())
            return;
        shown << box->findChild<QLabel *>(QStringLiteral("contentLabel"))->text();
        box->close();
    });
    closer.start();
    // The worker's signal is emitted from here, so no basket is really added or deleted.
    emit AlgoDataManagementThread::GetInstance()->dataManagementResult(outcome, done);
    // The box may come through a queued delivery, so the event loop has to run before it can be
    // counted.
    QTRY_COMPARE(shown.size(), 1);
    QCOMPARE(shown.first(), text);
    // Every queued delivery of the outcome has run by now.
    QCoreApplication::sendPostedEvents();
    // Processing what is left gives a second box its chance to open; if the outcome were delivered
    // twice, the list would hold two texts.
    QCoreApplication::processEvents();
    QCOMPARE(shown, QStringList { text });
}

QTEST_MAIN(tst_AlgodeskInstanceTrade)
#include "tst_algodeskinstancetrade.moc"
