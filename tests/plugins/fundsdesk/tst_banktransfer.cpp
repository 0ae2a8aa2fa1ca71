// The bank-securities transfer page: the checks before a send, which password goes where, the reply that ends a
// transfer and the unknown result, the history with its export, and that no password reaches a log.

#include "FrozenTradeLink.h"
#include "FundsdeskFixture.h"

#include <BankTransferDetailModel.h>
#include <BankTransferWidget.h>
#include <FundsdeskControllor.h>
#include <FundsdeskRequests.h>
#include <FundsdeskSignalCenter.h>
#include <MsgCenter.h>

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMutex>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <string>

using namespace fdtest;

namespace {

// One noticeShown signal of the page. The question asked before a transfer arrives here as well as
// warnings and results, so tests read the question's text from this list.
struct Notice
{
    QString title;
    QString text;
};

// The bus and the business logic log from their own threads.
QMutex g_logMutex;
// Guarded by g_logMutex: recordLog() appends from whichever thread logs, and the tests read it
// through logLines().
QStringList g_logLines;
// The handler that was in place before initTestCase(); cleanupTestCase() puts it back.
QtMessageHandler g_previousHandler = nullptr;

// Returns a copy taken under the lock, so a caller can walk the lines while other threads go on
// logging.
QStringList logLines()
{
    QMutexLocker lock(&g_logMutex);
    return g_logLines;
}

// Stores each message and passes all but debug messages on to the previous handler. Debug lines
// are thus searched for passwords without flooding the test output.
void recordLog(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    {
        // The lock ends with this block, before the previous handler is called, so a slow handler
        // does not hold up other logging threads and one that logs itself does not deadlock on the
        // mutex.
        QMutexLocker lock(&g_logMutex);
        g_logLines << message;
    }
    if (g_previousHandler && type != QtDebugMsg)
        g_previousHandler(type, context, message);
}

// The error text is filled in even when the code is 0, so a reply that succeeds also carries it.
// With an empty list, code 0 means a customer without banks and -1 a failed query; the page treats
// the two differently.
QVariantMap banksReply(const QString &account, const QList<TSBankAccountField> &banks, int code = 0)
{
    return { { KEY_FUND_ACCOUNT, account }, { KEY_ERROR_CODE, code }, { KEY_ERROR_MESSAGE, QStringLiteral("无此客户") },
        { KEY_BANK_ACCOUNT_LIST, QVariant::fromValue(banks) } };
}

TSBankAccountField bank(const QByteArray &code, const QByteArray &name, const QByteArray &account)
{
    TSBankAccountField b {};
    setText(b.BankCode, code);
    setText(b.BankName, name);
    setText(b.BankAccount, account);
    return b;
}

// The defaults are a transfer into securities (category 1) with status 2. The account number is
// the same for every bank code, and the serial number is the whole date and time: "20261218" and
// "093015" give "S20261218093015".
TSBankSecTransferRecordField record(const QByteArray &date, const QByteArray &time, const QByteArray &bankCode,
    const QByteArray &bankName, double amount, int category = 1, int status = 2)
{
    TSBankSecTransferRecordField r {};
    setText(r.custNo, kAgw);
    setText(r.transferDate, date);
    setText(r.transferTime, time);
    setText(r.BankCode, bankCode);
    setText(r.BankName, bankName);
    setText(r.BankAccount, "6222000011");
    setText(r.serialNo, "S" + date + time);
    r.transferAmount = amount;
    r.TransferCategory = TSTransferCategoryEnum(category);
    r.transferStatus = TSTransferStatusEnum(status);
    return r;
}

// Answers a captured request by echoing its order number, sequence id and fund account, which ties
// the reply to that transfer. Code 0 sets the success flag to "1"; any other code, the -2 of an
// unknown outcome included, sets "0".
pb::KalMessage transferReply(const pb::KalMessage &request, int code, const char *message = "")
{
    pb::KalMessage reply;
    reply.set_messagetype(pb::BankSecTransferReplyMsg);
    pb::BankSecTransferReply *m = reply.mutable_banksectransferreply();
    const pb::BankSecTransferRequest &r = request.banksectransferrequest();
    // Taken from the request and not invented: the page keeps waiting when a reply with another
    // transfer's order number and account arrives.
    m->set_kalorderno(r.kalorderno());
    m->mutable_responseparams()->set_clientseqid(r.requestparams().clientseqid());
    m->mutable_responseparams()->set_fundaccount(r.requestparams().fundaccount());
    m->mutable_responseparams()->set_errorcode(code);
    m->mutable_responseparams()->set_errormessage(message);
    m->mutable_responseparams()->set_successflag(code == 0 ? "1" : "0");
    return reply;
}

} // namespace

// Drives the page in two ways: through the loopback gateway where the request itself matters, and
// by emitting replies on the signal centre where just the page's reaction does. Link, controller,
// store and log are shared by all tests, while the page is built anew by openPage() and destroyed
// in cleanup(). Qt Test runs the slots in the order they are declared, and the first one relies on
// the session not being connected yet.
class tst_BankTransfer : public QObject
{
    Q_OBJECT

    std::unique_ptr<TradeLink> m_link;
    // Lives from initTestCase() to cleanupTestCase(), across all the pages.
    std::unique_ptr<FundsdeskControllor> m_controller;
    std::unique_ptr<BankTransferWidget> m_page;
    // Notices since openPage() finished, in the order shown; some tests clear it halfway to tell a
    // later notice from an earlier one.
    QList<Notice> m_notices;
    // What the page's question is answered with: 3 goes ahead and 2 cancels. The prompt reads it
    // when it is called, so a test changes it after openPage(), which resets it to 3.
    int m_answer = 3;
    // The value freezeTradeLink() returned, which thawTradeLink() needs back. Zero means there is
    // nothing to thaw.
    int m_frozenFills = 0;

    // Connects on the first call and returns at once afterwards. It does not reconnect a link that
    // was taken down, so a test that does so has to call bringLinkBack() itself.
    void ensureLink()
    {
        if (m_link)
            return;
        m_link = std::make_unique<TradeLink>();
        QVERIFY(m_link->start());
    }

    // The gateway goes away and takes no connection; the session sees the link down.
    void takeLinkDown()
    {
        // Refusing comes before dropping, so that no reconnect is accepted between the two.
        m_link->gateway.refuseConnections(true);
        m_link->gateway.dropConnections();
        QTRY_VERIFY(!VexBizLogic::GetInstance()->GetConnectStatus());
    }
    // The gateway keeps the link but takes no data: the session's requests are dropped on a live link.
    void freezeLink() { m_frozenFills = vextest::freezeTradeLink(m_link->gateway); }
    // The count is cleared before thawing, so a second call does nothing and returns true. That
    // lets a test thaw the link itself and cleanup() call this again without harm.
    bool thawLink()
    {
        const int fills = m_frozenFills;
        m_frozenFills = 0;
        return fills == 0 || vextest::thawTradeLink(m_link->gateway, fills);
    }
    void bringLinkBack()
    {
        // The gateway must accept again before the session tries, or the attempt would be refused.
        m_link->gateway.refuseConnections(false);
        VexBizLogic::GetInstance()->connect(); // as the client's reconnect service would
        QTRY_VERIFY(VexBizLogic::GetInstance()->GetConnectStatus());
    }

    // A fresh page on F100 with its two banks, answering questions with m_answer.
    void openPage()
    {
        m_page = std::make_unique<BankTransferWidget>();
        // Replaces the page's question box, which would otherwise wait for a user, with the answer
        // held in m_answer.
        m_page->setPrompt([this](QWidget *, const QString &, const QString &) { return m_answer; });
        // One minute, long enough that the reply timeout does not fire during an ordinary test.
        // unknownResultThenLateReply() shortens it after opening the page.
        m_page->setReplyTimeout(60000);
        connect(
            m_page.get(), &BankTransferWidget::noticeShown, this, [this](const QString &title, const QString &text) {
                m_notices.append({ title, text });
            });
        // The banks are delivered as a reply on the signal centre, since the gateway answers no
        // query by itself.
        emit FundsdeskSignalCenter::GetInstance()->signalSecTransferCustBankResponse(
            banksReply(kAgw, { bank("0102", "工商银行", "6222000011"), bank("0105", "建设银行", "6217000022") }));
        // Drops whatever the page reported while opening, so that a test can count its notices
        // from zero. A refusal that arrives later, as on a dead link, is not covered by this.
        m_notices.clear();
        m_answer = 3;
    }

    // Finds a widget by object name and type. findChild() returns null when either differs, and
    // the callers use the result directly, so renaming a widget in the page means changing the
    // name here too.
    template <typename T> T *child(const char *name) { return m_page->findChild<T *>(QLatin1String(name)); }

    // The direction is chosen by its data value, not its position in the box, and comes first
    // because it decides which password field is shown. Direction 1 takes the bank password and 2
    // the fund password. Keys are typed into the fields, so text already there is kept and added
    // to.
    void fill(int direction, const QString &amount, const QString &password)
    {
        auto *directions = child<QComboBox>("comboDirection");
        directions->setCurrentIndex(directions->findData(direction));
        QTest::keyClicks(
            child<QLineEdit>(direction == 1 ? "lineEditPassword_bank" : "lineEditPassword_fund"), password);
        QTest::keyClicks(child<QLineEdit>("lineEditMoney"), amount);
    }

    // The reply to the history query the page waits for.
    QVariantMap historyReply(const QList<TSBankSecTransferRecordField> &records)
    {
        // Answers the first pending query. Call it after the query it is meant for: once a new
        // search has been started, the reply is for the new one.
        const QList<qint64> pending = m_page->pendingHistoryIds();
        return { { KEY_FUND_ACCOUNT, QStringLiteral("F100") },
            { KEY_CLIENT_SEQ_ID, pending.isEmpty() ? QString() : QString::number(quint64(pending.constFirst())) },
            { KEY_ERROR_CODE, 0 }, { KEY_BANK_TRANSFER_RECORD_LIST, QVariant::fromValue(records) } };
    }

    // The title must match exactly, the text need just contain the part. Left out, the part
    // matches any text, so noticed(title) asks whether a notice with that title was shown at all.
    bool noticed(const QString &title, const QString &part = QString()) const
    {
        for (const Notice &n : m_notices)
            if (n.title == title && n.text.contains(part))
                return true;
        return false;
    }

private slots:
    void initTestCase()
    {
        // Installed before anything else starts, so that lines logged during start-up are recorded
        // too.
        g_previousHandler = qInstallMessageHandler(recordLog);
        // Turns on debug output for all logging categories; without it, a password written to a
        // disabled debug category would go unseen by noPasswordInTheLog().
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true"));
        MsgCenter::GetInstance()->Start();
        fillStore();
        m_controller = std::make_unique<FundsdeskControllor>(QStringLiteral("Fundsdesk"));
    }

    // Runs after every test and every data row. The page goes first, because closing it may send
    // queries; the link is thawed next, because settle() sends a query of its own; settle() then
    // waits until all of them have arrived, so the next test's counts start clean.
    void cleanup()
    {
        m_page.reset();
        QVERIFY(thawLink()); // after a row that failed frozen
        if (m_link)
            QVERIFY(m_link->settle());
    }

    void cleanupTestCase()
    {
        // The controller goes before the session is shut down, and the log handler is restored
        // last, so lines logged during the shutdown still reach recordLog().
        m_controller.reset();
        VexBizLogic::GetInstance()->shutdown();
        qInstallMessageHandler(g_previousHandler);
    }

    // Has to stay first: it needs a session without a connection, and each later test that uses
    // the link calls ensureLink(), which leaves it connected.
    void refusedSendIsAFailure();
    void pageOffersTransferAccounts();
    void checksBeforeSending_data();
    void checksBeforeSending();
    void cancelSendsNothing();
    void passwordGoesByDirection_data();
    void passwordGoesByDirection();
    void ownReplyEndsTheTransfer_data();
    void ownReplyEndsTheTransfer();
    void unknownResultThenLateReply();
    void customerBankReplies();
    void historyTakesOnlyTheLatestQuery();
    void historyRows();
    void exportWritesTheTable();
    void historyModelNewestFirst();
    void datesAndTimesReadAsQtReadsThem_data();
    void datesAndTimesReadAsQtReadsThem();
    void historyShowsWholeAndNewestFirst();
    void laterQuerySupersedesABuild_data();
    void laterQuerySupersedesABuild();
    void historyIsToldAsSentOnlyWhenSent_data();
    void historyIsToldAsSentOnlyWhenSent();
    void transferIsToldAsSentOnlyWhenSent_data();
    void transferIsToldAsSentOnlyWhenSent();
    void noPasswordInTheLog();
};

// The checks follow the click without waiting, so the refusal must be told within the click
// itself. The password field is emptied although nothing was sent.
void tst_BankTransfer::refusedSendIsAFailure()
{
    // No trade connection yet: the trade client refuses, the page says so and keeps no wait.
    openPage();
    fill(1, QStringLiteral("100"), QStringLiteral("24681357"));
    QTest::mouseClick(child<QPushButton>("btnCommon1"), Qt::LeftButton);
    QVERIFY(noticed(QStringLiteral("转账失败"), QStringLiteral("交易连接不可用")));
    QCOMPARE(m_page->pendingTransfers(), 0);
    QVERIFY(child<QLineEdit>("lineEditPassword_bank")->text().isEmpty());
}

// Of the store's four accounts the page offers F100 (counter type 7) and F300 (type 9); F200 (type
// 5) and F900 (type 1) are left out.
void tst_BankTransfer::pageOffersTransferAccounts()
{
    ensureLink();
    openPage();
    auto *accounts = child<QComboBox>("comboFundAccTrade");
    QCOMPARE(accounts->count(), 2);
    QCOMPARE(accounts->itemText(0), QStringLiteral("F100"));
    QCOMPARE(accounts->itemText(1), QStringLiteral("F300"));
    // The centralised counter's figures of the selected account.
    QCOMPARE(child<QLabel>("label_available")->text(), QStringLiteral("20000.00"));
    // storeFund() sets the withdrawal quota 10 below the available amount, so 20000 gives 19990.
    // The 5000 stored for system 0 of the same account must not appear here.
    QCOMPARE(child<QLabel>("label_advisable")->text(), QStringLiteral("19990.00"));
    QCOMPARE(child<QComboBox>("comboBank")->count(), 2);
    // A fund event of another account changes nothing; one of this account shows the store again.
    storeFund(kAgw, 1, 25000);
    // The store already holds 25000 at this point, so a label still showing 20000 proves that the
    // event for F300 was ignored.
    emit FundsdeskSignalCenter::GetInstance()->sigFundUpdate({ { KEY_FUND_ACCOUNT, QStringLiteral("F300") } });
    QCOMPARE(child<QLabel>("label_available")->text(), QStringLiteral("20000.00"));
    emit FundsdeskSignalCenter::GetInstance()->sigFundUpdate({ { KEY_FUND_ACCOUNT, QStringLiteral("F100") } });
    QCOMPARE(child<QLabel>("label_available")->text(), QStringLiteral("25000.00"));
    // The store belongs to the whole process, so the figure is put back for the tests that follow.
    storeFund(kAgw, 1, 20000);
}

// Each row breaks one condition and names the warning it must give. The last row has a valid
// amount, so the check for a bank is the one that stops it.
void tst_BankTransfer::checksBeforeSending_data()
{
    QTest::addColumn<QString>("amount");
    QTest::addColumn<bool>("withBank");
    QTest::addColumn<QString>("warning");
    QTest::newRow("empty amount") << "" << true << "转账金额不能为空！";
    QTest::newRow("zero") << "0" << true << "转账金额不能为零！";
    QTest::newRow("zero and a point") << "0." << true << "转账金额不能为零！";
    QTest::newRow("zero with decimals") << "0.00" << true << "转账金额不能为零！";
    QTest::newRow("empty before zero: no bank") << "100" << false << "未选择转账银行！";
}

void tst_BankTransfer::checksBeforeSending()
{
    QFETCH(QString, amount);
    QFETCH(bool, withBank);
    QFETCH(QString, warning);
    ensureLink();
    openPage();
    if (!withBank)
        emit FundsdeskSignalCenter::GetInstance()->signalSecTransferCustBankResponse(banksReply(kAgw, {}));
    // Confirms the setup before the click: the empty reply has removed both banks in the row
    // without one.
    QCOMPARE(child<QComboBox>("comboBank")->count(), withBank ? 2 : 0);
    const int before = m_link->gateway.receivedCount(pb::BankSecTransferRequestMsg);
    fill(1, amount, QStringLiteral("123456"));
    QTest::mouseClick(child<QPushButton>("btnCommon1"), Qt::LeftButton);
    // Exactly one notice means the page stopped at the first failed check. The question before a
    // transfer would be a notice too, so it was not asked.
    QCOMPARE(m_notices.size(), 1);
    QCOMPARE(m_notices.first().text, warning);
    QCOMPARE(m_link->gateway.receivedCount(pb::BankSecTransferRequestMsg), before);
}

void tst_BankTransfer::cancelSendsNothing()
{
    ensureLink();
    openPage();
    // Set after openPage(), which resets the answer to 3.
    m_answer = 2;
    const int before = m_link->gateway.receivedCount(pb::BankSecTransferRequestMsg);
    fill(1, QStringLiteral("250.5"), QStringLiteral("123456"));
    QTest::mouseClick(child<QPushButton>("btnCommon1"), Qt::LeftButton);
    // The question shows the typed amount with two decimals, "250.5" as 250.50, while the field
    // keeps the text as typed.
    QCOMPARE(m_notices.last().text, QStringLiteral("你确定要转入250.50元资金吗？"));
    QCOMPARE(m_link->gateway.receivedCount(pb::BankSecTransferRequestMsg), before);
    QCOMPARE(m_page->pendingTransfers(), 0);
    // After a cancel the amount and the password stay, so the user can go on from where they were;
    // a send that goes ahead empties the password fields.
    QCOMPARE(child<QLineEdit>("lineEditMoney")->text(), QStringLiteral("250.5"));
    QCOMPARE(child<QLineEdit>("lineEditPassword_bank")->text(), QStringLiteral("123456"));
}

void tst_BankTransfer::passwordGoesByDirection_data()
{
    QTest::addColumn<int>("direction");
    QTest::addColumn<QString>("question");
    QTest::newRow("bank to securities: bank password") << 1 << "你确定要转入1000.00元资金吗？";
    QTest::newRow("securities to bank: fund password") << 2 << "你确定要转出1000.00元资金吗？";
}

void tst_BankTransfer::passwordGoesByDirection()
{
    QFETCH(int, direction);
    QFETCH(QString, question);
    ensureLink();
    openPage();
    // The bank box lists banks by code: the second is 0105.
    child<QComboBox>("comboBank")->setCurrentIndex(1);
    // Requests are counted from 1 over the whole run, so the one about to be sent is the present
    // count plus one.
    const int nth = m_link->gateway.receivedCount(pb::BankSecTransferRequestMsg) + 1;
    fill(direction, QStringLiteral("1000"), QStringLiteral("97531246"));
    // isVisibleTo() is used because the page is never shown in this test, and isVisible() is false
    // for every child of a hidden page.
    QCOMPARE(child<QLineEdit>("lineEditPassword_bank")->isVisibleTo(m_page.get()), direction == 1);
    QCOMPARE(child<QLineEdit>("lineEditPassword_fund")->isVisibleTo(m_page.get()), direction == 2);
    QTest::mouseClick(child<QPushButton>("btnCommon1"), Qt::LeftButton);
    QCOMPARE(m_notices.first().text, question);

    // Waits for the request. If none comes, request() returns an empty envelope and the
    // comparisons below fail on its empty fields.
    const pb::KalMessage sent = request(m_link->gateway, pb::BankSecTransferRequestMsg, nth);
    const pb::BankSecTransferRequest &r = sent.banksectransferrequest();
    QCOMPARE(int(r.transfercategory()), direction);
    // Each direction fills one password and leaves the other empty; a password sent in the wrong
    // field would reach a party it is not meant for.
    QCOMPARE(r.bankpwd(), std::string(direction == 1 ? "97531246" : ""));
    QCOMPARE(r.fundpwd(), std::string(direction == 2 ? "97531246" : ""));
    QCOMPARE(r.bankcode(), std::string("0105"));
    QCOMPARE(r.bankacc(), std::string("6217000022"));
    QCOMPARE(r.transferamount(), 1000.0);
    QVERIFY(QString::fromStdString(r.kalorderno()).toULongLong() > 0);
    QCOMPARE(r.requestparams().fundaccount(), std::string("F100"));
    // The page sends the fund account as the customer id too. The trader's name is the login user
    // that fillStore() stored.
    QCOMPARE(r.requestparams().custid(), std::string("F100"));
    QCOMPARE(r.requestparams().tradername(), std::string("trader1"));
    QCOMPARE(r.requestparams().assetprop(), std::string("0"));
    // Both fields are empty once the request is out.
    QVERIFY(child<QLineEdit>("lineEditPassword_bank")->text().isEmpty());
    QVERIFY(child<QLineEdit>("lineEditPassword_fund")->text().isEmpty());
    // The gateway does not answer, so the transfer stays pending.
    QCOMPARE(m_page->pendingTransfers(), 1);
}

// The same bank message is shown in different ways: after a cause label for -1 and bare for -2,
// whose title says the result is unknown. The text for a success contains no message.
void tst_BankTransfer::ownReplyEndsTheTransfer_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::newRow("accepted") << 0 << "转账成功"
                              << "资金账号:F100转账成功";
    QTest::newRow("refused") << -1 << "转账失败"
                             << "资金账号:F100\n错误原因:银行密码错误";
    // The session's answer for a transfer in flight at a drop: never told as failed.
    QTest::newRow("outcome unknown") << -2 << "结果未知"
                                     << "资金账号:F100\n银行密码错误";
}

void tst_BankTransfer::ownReplyEndsTheTransfer()
{
    QFETCH(int, code);
    QFETCH(QString, title);
    QFETCH(QString, text);
    ensureLink();
    openPage();
    const int nth = m_link->gateway.receivedCount(pb::BankSecTransferRequestMsg) + 1;
    fill(1, QStringLiteral("300"), QStringLiteral("123456"));
    QTest::mouseClick(child<QPushButton>("btnCommon1"), Qt::LeftButton);
    const pb::KalMessage sent = request(m_link->gateway, pb::BankSecTransferRequestMsg, nth);
    QCOMPARE(m_page->pendingTransfers(), 1);

    // Another transfer's reply (another account, another page) neither ends the wait nor clears the form.
    child<QLineEdit>("lineEditMoney")->clear();
    // A fresh "7" is put in the field after the send, so it shows which reply clears the form: it
    // must survive the foreign reply and be gone after the transfer's own.
    QTest::keyClicks(child<QLineEdit>("lineEditMoney"), QStringLiteral("7"));
    emit FundsdeskSignalCenter::GetInstance()->signalSecTransferResponse({ { KEY_ORDER_NO, QStringLiteral("12345") },
        { KEY_FUND_ACCOUNT, QStringLiteral("F300") }, { KEY_ERROR_CODE, -1 } });
    QCOMPARE(m_page->pendingTransfers(), 1);
    QCOMPARE(child<QLineEdit>("lineEditMoney")->text(), QStringLiteral("7"));

    // Counted before the reply goes out, because the balance query that follows a success could
    // otherwise be included in it.
    const int balanceQueries = m_link->gateway.receivedCount(pb::QueryBalanceRequestMsg);
    m_link->gateway.send(transferReply(sent, code, code ? "银行密码错误" : ""));
    QTRY_COMPARE(m_page->pendingTransfers(), 0);
    // On failure the last notice is printed, which shows what the page said instead.
    QVERIFY2(noticed(title, text), qPrintable(m_notices.last().title + m_notices.last().text));
    QVERIFY(child<QLineEdit>("lineEditMoney")->text().isEmpty());
    if (code == 0) {
        // Balances and history follow a success.
        const pb::KalMessage balance = request(m_link->gateway, pb::QueryBalanceRequestMsg, balanceQueries + 1);
        // The refreshed balance is that of system 1, the one whose figures the page shows.
        QCOMPARE(balance.querybalancerequest().systemtype(), 1);
    }
}

void tst_BankTransfer::unknownResultThenLateReply()
{
    ensureLink();
    openPage();
    // 30 milliseconds, so the wait runs out during the test. It is set after openPage(), which
    // sets a minute, and before the click that starts the wait.
    m_page->setReplyTimeout(30);
    // All three counts are taken before the click; the timeout may send its queries before the
    // test gets to look for them.
    const int nth = m_link->gateway.receivedCount(pb::BankSecTransferRequestMsg) + 1;
    const int balances = m_link->gateway.receivedCount(pb::QueryBalanceRequestMsg);
    const int histories = m_link->gateway.receivedCount(pb::BankSecTransferQueryMsg);
    fill(1, QStringLiteral("4444.44"), QStringLiteral("123456"));
    QTest::mouseClick(child<QPushButton>("btnCommon1"), Qt::LeftButton);
    const pb::KalMessage sent = request(m_link->gateway, pb::BankSecTransferRequestMsg, nth);

    // No reply in time: never a success, the result is unknown and the figures are asked again.
    QTRY_VERIFY(noticed(QStringLiteral("结果未知"), QStringLiteral("请查询转账流水")));
    QVERIFY(!noticed(QStringLiteral("转账成功")));
    QVERIFY(m_link->gateway.waitForMessage(pb::QueryBalanceRequestMsg, balances + 1));
    QVERIFY(m_link->gateway.waitForMessage(pb::BankSecTransferQueryMsg, histories + 1));
    // Running out of time does not end the transfer. It stays pending, which is what lets the late
    // reply below be matched to it.
    QCOMPARE(m_page->pendingTransfers(), 1);

    // The late reply still tells how it ended.
    m_link->gateway.send(transferReply(sent, -1, "银行处理超时"));
    QTRY_VERIFY(noticed(QStringLiteral("转账失败"), QStringLiteral("银行处理超时")));
    QCOMPARE(m_page->pendingTransfers(), 0);
}

// A failed query says nothing about the customer's banks, so the list already shown stays and a
// notice tells of the error. A successful reply without banks is an answer, and it empties the
// box.
void tst_BankTransfer::customerBankReplies()
{
    ensureLink();
    openPage();
    auto *banks = child<QComboBox>("comboBank");
    QCOMPARE(banks->count(), 2);
    // An error keeps the cached list; an empty list empties it.
    emit FundsdeskSignalCenter::GetInstance()->signalSecTransferCustBankResponse(banksReply(kAgw, {}, -1));
    QCOMPARE(banks->count(), 2);
    QVERIFY(noticed(QStringLiteral("银行代码查询"), QStringLiteral("无此客户")));
    emit FundsdeskSignalCenter::GetInstance()->signalSecTransferCustBankResponse(banksReply(kAgw, {}));
    QCOMPARE(banks->count(), 0);
}

// Opening the page sends one query and the click a second, which replaces the first. A reply must
// carry the id of the query still awaited and fit the selected account, and each id is used up by
// its first reply. The amounts 1 to 4 mark which reply reached the table.
void tst_BankTransfer::historyTakesOnlyTheLatestQuery()
{
    ensureLink();
    const int before = m_link->gateway.receivedCount(pb::BankSecTransferQueryMsg);
    openPage(); // queries once
    QTest::mouseClick(child<QPushButton>("searchBtn"), Qt::LeftButton);
    const pb::KalMessage first = request(m_link->gateway, pb::BankSecTransferQueryMsg, before + 1);
    const pb::KalMessage second = request(m_link->gateway, pb::BankSecTransferQueryMsg, before + 2);
    const auto reply = [](const pb::KalMessage &query, const QByteArray &amount) {
        QVariantMap data { { KEY_FUND_ACCOUNT, QStringLiteral("F100") },
            { KEY_CLIENT_SEQ_ID, QString::fromStdString(query.banksectransferquery().requestparams().clientseqid()) },
            { KEY_ERROR_CODE, 0 } };
        data.insert(KEY_BANK_TRANSFER_RECORD_LIST,
            QVariant::fromValue(QList<TSBankSecTransferRecordField> {
                record("20261218", "093000000", "0102", "x", amount.toDouble()) }));
        return data;
    };
    BankTransferDetailModel *model = m_page->historyModel();
    emit FundsdeskSignalCenter::GetInstance()->signalSecTransferHistoryResponse(reply(first, "1"));
    QCOMPARE(model->rowCount(), 0);
    QVERIFY(!child<QPushButton>("exportBtn")->isEnabled());
    // A reply that comes after the account box moved on fills nothing.
    auto *detail = child<QComboBox>("comboFundAccDetail");
    // Selects the other account, F300, so the reply for F100 arrives for an account no longer
    // shown.
    detail->setCurrentIndex(1);
    emit FundsdeskSignalCenter::GetInstance()->signalSecTransferHistoryResponse(reply(second, "2"));
    QCOMPARE(model->rowCount(), 0);
    detail->setCurrentIndex(0);
    QTest::mouseClick(child<QPushButton>("searchBtn"), Qt::LeftButton);
    // The query the page waits for, found by its sequence id: counting queries would take another one that
    // is still on its way for the one just sent.
    QCOMPARE(m_page->pendingHistoryIds().size(), 1);
    const std::string pending = std::to_string(m_page->pendingHistoryIds().constFirst());
    pb::KalMessage third;
    // Looks through every query received since the start of the test, from before + 1, until one
    // has the awaited id. The list is read again at each poll, because the query may still be on
    // its way.
    QVERIFY(QTest::qWaitFor(
        [&] {
            const int received = m_link->gateway.receivedCount(pb::BankSecTransferQueryMsg);
            for (int n = before + 1; n <= received; ++n) {
                const pb::KalMessage query = request(m_link->gateway, pb::BankSecTransferQueryMsg, n);
                if (query.banksectransferquery().requestparams().clientseqid() == pending) {
                    third = query;
                    return true;
                }
            }
            return false;
        },
        vextest::waitBound()));
    emit FundsdeskSignalCenter::GetInstance()->signalSecTransferHistoryResponse(reply(third, "3"));
    // The rows are built on a worker, hence the wait. Column 9 is the amount, shown with two
    // decimals.
    QTRY_COMPARE(model->rowCount(), 1);
    QCOMPARE(model->index(0, 9).data().toString(), QStringLiteral("3.00"));
    QVERIFY(child<QPushButton>("exportBtn")->isEnabled());
    // The same reply again is no longer pending.
    emit FundsdeskSignalCenter::GetInstance()->signalSecTransferHistoryResponse(reply(third, "4"));
    QCOMPARE(model->index(0, 9).data().toString(), QStringLiteral("3.00"));
}

// A stored time is padded to nine digits and its first six are read as hours, minutes and seconds.
// "93015123" becomes "093015123" and shows 09:30:15. "093015" becomes "000093015", whose first six
// are "000093"; 93 is no valid second, so the cell is empty and the row sorts as midnight, below
// 10:15:00 of the same day.
void tst_BankTransfer::historyRows()
{
    ensureLink();
    const int before = m_link->gateway.receivedCount(pb::BankSecTransferQueryMsg);
    openPage();
    const pb::KalMessage query = request(m_link->gateway, pb::BankSecTransferQueryMsg, before + 1);
    QVariantMap data { { KEY_FUND_ACCOUNT, QStringLiteral("F100") },
        { KEY_CLIENT_SEQ_ID, QString::fromStdString(query.banksectransferquery().requestparams().clientseqid()) },
        { KEY_ERROR_CODE, 0 } };
    data.insert(KEY_BANK_TRANSFER_RECORD_LIST,
        QVariant::fromValue(
            QList<TSBankSecTransferRecordField> { record("20261217", "93015123", "0102", "Bank of record", 100, 1, 2),
                record("20261218", "101500000", "0999", "其他银行", 2500.5, 2, 3),
                record("20261218", "093015", "0105", "y", 7, 1, 1) }));
    emit FundsdeskSignalCenter::GetInstance()->signalSecTransferHistoryResponse(data);
    BankTransferDetailModel *model = m_page->historyModel();
    QTRY_COMPARE(model->rowCount(), 3);
    const auto cell = [model](int row, int column) { return model->index(row, column).data().toString(); };
    // Newest first; a six-digit time reads as no time, which sorts as midnight of its day.
    QCOMPARE(cell(0, 3), QStringLiteral("10:15:00"));
    // Code 0999 is not among the banks the page knows, so the name in the record is shown.
    QCOMPARE(cell(0, 4), QStringLiteral("其他银行"));
    QCOMPARE(cell(0, 9), QStringLiteral("2500.50"));
    QCOMPARE(cell(1, 2), QStringLiteral("20261218"));
    QCOMPARE(cell(1, 3), QString());
    QCOMPARE(cell(1, 4), QStringLiteral("建设银行"));
    // An eight-digit time gets its leading zero; a cached bank name wins over the record's.
    QCOMPARE(cell(2, 3), QStringLiteral("09:30:15"));
    QCOMPARE(cell(2, 4), QStringLiteral("工商银行"));
    // The first column numbers the rows as displayed, not as they came in the reply.
    QCOMPARE(cell(0, 0), QStringLiteral("1"));
    QCOMPARE(cell(2, 0), QStringLiteral("3"));
}

void tst_BankTransfer::exportWritesTheTable()
{
    ensureLink();
    const int before = m_link->gateway.receivedCount(pb::BankSecTransferQueryMsg);
    openPage();
    const pb::KalMessage query = request(m_link->gateway, pb::BankSecTransferQueryMsg, before + 1);
    QVariantMap data { { KEY_FUND_ACCOUNT, QStringLiteral("F100") },
        { KEY_CLIENT_SEQ_ID, QString::fromStdString(query.banksectransferquery().requestparams().clientseqid()) },
        { KEY_ERROR_CODE, 0 } };
    // Replaces the page's banks with names that are hard to write to a CSV file: one that begins
    // like a spreadsheet formula and contains quotes, and one with a comma. It comes before the
    // history reply, so the names are known when the rows are built.
    emit FundsdeskSignalCenter::GetInstance()->signalSecTransferCustBankResponse(banksReply(kAgw,
        { bank("0102", "工商银行", "6222000011"), bank("0301", "=HYPERLINK(\"x\")", "1"),
            bank("0302", "Bank, Ltd", "2") }));
    data.insert(KEY_BANK_TRANSFER_RECORD_LIST,
        QVariant::fromValue(QList<TSBankSecTransferRecordField> { record("20261218", "101500000", "0102", "", 100),
            record("20261218", "091500000", "0301", "", 20), record("20261217", "140000000", "0302", "", 3.5, 2) }));
    emit FundsdeskSignalCenter::GetInstance()->signalSecTransferHistoryResponse(data);
    QTRY_COMPARE(m_page->historyModel()->rowCount(), 3);

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("out.csv"));
    // Stands in for the file dialog. It returns the path just when the proposed name contains
    // "bankTransfer_"; otherwise the path is empty and the export cannot produce the expected
    // file.
    m_page->setExportFileChooser([file](const QString &proposed) {
        return proposed.contains(QStringLiteral("bankTransfer_")) ? file : QString();
    });
    // Created before the click so that the end of the export cannot be missed.
    QSignalSpy finished(m_page.get(), &BankTransferWidget::exportFinished);
    auto *exportButton = child<QPushButton>("exportBtn");
    QTest::mouseClick(exportButton, Qt::LeftButton);
    // The button waits while the file is written.
    QVERIFY(!exportButton->isEnabled());
    QVERIFY(finished.wait(vextest::waitBound()));
    QCOMPARE(finished.first().at(0).toBool(), true);
    QVERIFY(exportButton->isEnabled());
    QVERIFY(noticed(QStringLiteral("导出成功！")));

    QFile written(file);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QFile expected(QFINDTESTDATA("banktransfer_export.csv"));
    QVERIFY(expected.open(QIODevice::ReadOnly));
    // Compared byte for byte with the stored file, so a change of encoding, line ends, quoting or
    // column order shows up here.
    QCOMPARE(written.readAll(), expected.readAll());

    // A file that cannot be written is a warning, not a success.
    m_page->setExportFileChooser([&dir](const QString &) { return dir.filePath(QStringLiteral("no/such/dir.csv")); });
    // Clears the notices of the first export, so what is found below belongs to the second.
    m_notices.clear();
    QTest::mouseClick(exportButton, Qt::LeftButton);
    QVERIFY(finished.wait(vextest::waitBound()));
    QCOMPARE(finished.last().at(0).toBool(), false);
    QVERIFY(noticed(QStringLiteral("导出失败！"), QStringLiteral("文件无法生成！")));
}

// Tests the model without a page. The model tester watches it throughout and reports a broken row
// count, index or reset as a test failure.
void tst_BankTransfer::historyModelNewestFirst()
{
    BankTransferDetailModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.columnCount(), 11);
    QCOMPARE(model.headerData(10, Qt::Horizontal, Qt::DisplayRole).toString(), QString());
    QVERIFY(!model.headerData(0, Qt::Vertical, Qt::DisplayRole).isValid());
    // A row maps column numbers to cells. Just the date (column 2) and the time (column 3), which
    // decide the order, are filled in.
    const auto row = [](const QString &date, const QString &time) {
        BankTransferDetailModel::Row r;
        r.insert(2, { { QStringLiteral("0"), date } });
        r.insert(3, { { QStringLiteral("0"), time } });
        return r;
    };
    model.setRecords({ row("20261217", "15:00:00"), row("bad", "10:00:00"), row("20261218", "09:00:00"),
        row("20261218", "11:00:00") });
    QStringList order;
    for (int i = 0; i < model.rowCount(); ++i)
        order << model.index(i, 2).data().toString() + QLatin1Char(' ') + model.index(i, 3).data().toString();
    // The row with the unreadable date goes to the end whatever its time. Among the others the
    // later date comes first, then the later time.
    QCOMPARE(order, (QStringList { "20261218 11:00:00", "20261218 09:00:00", "20261217 15:00:00", "bad 10:00:00" }));
    // The running number comes from the position: the rows set no column 0, yet the fourth shows
    // 4.
    QCOMPARE(model.index(3, 0).data().toString(), QStringLiteral("4"));
    QCOMPARE(model.index(0, 3).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
    model.setRecords({});
    QCOMPARE(model.rowCount(), 0);
}

void tst_BankTransfer::datesAndTimesReadAsQtReadsThem_data()
{
    // The history reads its dates and times without Qt's parser; what it reads must not change.
    QTest::addColumn<QString>("text");
    QTest::newRow("a date") << "20261218";
    QTest::newRow("a leap day") << "20240229";
    QTest::newRow("no leap day") << "20250229";
    QTest::newRow("month 13") << "20261318";
    QTest::newRow("day 0") << "20261200";
    QTest::newRow("year 0") << "00000101";
    QTest::newRow("seven digits") << "2026121";
    QTest::newRow("nine digits") << "202612181";
    QTest::newRow("a letter") << "2026121a";
    QTest::newRow("a space first") << " 2026121";
    QTest::newRow("a sign first") << "+2026121";
    QTest::newRow("dashes") << "2026-12-1";
    QTest::newRow("a time") << "093015";
    QTest::newRow("last second") << "235959";
    QTest::newRow("hour 24") << "240000";
    QTest::newRow("minute 60") << "126000";
    QTest::newRow("second 60") << "120060";
    QTest::newRow("five digits") << "93015";
    QTest::newRow("a time with colons") << "09:30:15";
    QTest::newRow("colons, hour 24") << "24:00:00";
    QTest::newRow("colons, one digit") << "9:30:15";
    QTest::newRow("other separators") << "09.30.15";
    QTest::newRow("empty") << "";
    QTest::newRow("milliseconds") << "093015123";
    QTest::newRow("last millisecond") << "235959999";
    QTest::newRow("milliseconds, hour 24") << "240000000";
    QTest::newRow("milliseconds, minute 60") << "126000000";
    QTest::newRow("milliseconds, a letter") << "09301512a";
    QTest::newRow("milliseconds, no leading zero") << "93015123";
    QTest::newRow("ten digits") << "0930151230";
}

// Every text goes through every reader, also those it was not written for, and each result must
// equal Qt's. A text Qt rejects gives an invalid date or time, which must come out invalid here
// too.
void tst_BankTransfer::datesAndTimesReadAsQtReadsThem()
{
    QFETCH(QString, text);
    QCOMPARE(FundsdeskRequests::dateOf(text), QDate::fromString(text, QStringLiteral("yyyyMMdd")));
    QCOMPARE(FundsdeskRequests::timeOf(text, false), QTime::fromString(text, QStringLiteral("hhmmss")));
    QCOMPARE(FundsdeskRequests::timeOf(text, true), QTime::fromString(text, QStringLiteral("hh:mm:ss")));
    QCOMPARE(FundsdeskRequests::millisTimeOf(text), QTime::fromString(text, QStringLiteral("hhmmsszzz")));
    // Repeats the padding rule with Qt's parser. "93015" becomes "000093015" and reads "000093",
    // which is invalid, so the text is empty; "2026121" becomes "002026121" and reads 00:20:26.
    // Ten digits are not shortened by the padding, so "0930151230" reads its first six, 09:30:15.
    const QTime stored = QTime::fromString(text.rightJustified(9, QLatin1Char('0')).left(6), QStringLiteral("hhmmss"));
    QCOMPARE(FundsdeskRequests::timeText(text), stored.isValid() ? stored.toString("hh:mm:ss") : QString());
}

void tst_BankTransfer::historyShowsWholeAndNewestFirst()
{
    ensureLink();
    openPage();
    // Days and times scattered over the reply, a time that does not read and a date that does not read.
    QList<TSBankSecTransferRecordField> records;
    // The formulas spread the rows without random numbers, so each run sees the same data. Days
    // cycle through 1, 8, 15 and 22; seconds wrap at a day, so i = 11 gives 87109 - 86400 = 709,
    // stored as "001149000". The amount is i, which identifies each record later.
    for (int i = 0; i < 600; ++i) {
        const int day = 1 + (i * 7) % 28;
        const int seconds = (i * 7919) % 86400;
        const QByteArray time = QTime(0, 0).addSecs(seconds).toString("hhmmss").toLatin1() + "000";
        records.append(record("202612" + QByteArray::number(day).rightJustified(2, '0'),
            i == 17 ? QByteArray("990000000") : time, "0102", "x", i));
    }
    // The extra dash makes the date unreadable, so this record must come last. It brings the total
    // to 601.
    records.append(record("2026-1218", "100000000", "0102", "x", 9999));
    // The order by the moments Qt reads from the records themselves.
    QVector<QPair<QDateTime, QString>> expected;
    for (const TSBankSecTransferRecordField &r : qAsConst(records)) {
        const QString time = QString::fromLatin1(r.transferTime).rightJustified(9, QLatin1Char('0')).left(6);
        // Row 17 has hour 99, which is invalid, so it counts as midnight of its day, the 8th.
        const QTime read = QTime::fromString(time, QStringLiteral("hhmmss"));
        expected.append({ QDateTime(QDate::fromString(QString::fromLatin1(r.transferDate), QStringLiteral("yyyyMMdd")),
                              read.isValid() ? read : QTime(0, 0)),
            QString::number(r.transferAmount, 'f', 2) });
    }
    // Readable moments come before unreadable ones, and later before earlier. The stable sort
    // keeps records with the same moment in the order of the reply.
    std::stable_sort(expected.begin(), expected.end(), [](const auto &a, const auto &b) {
        if (a.first.isValid() != b.first.isValid())
            return a.first.isValid();
        return b.first < a.first;
    });

    BankTransferDetailModel *model = m_page->historyModel();
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QList<int> shown;
    // Connected before the reply is given, so each reset is recorded with the row count it left.
    // Rows delivered in parts would show up as more than one entry.
    connect(model, &QAbstractItemModel::modelReset, this, [&shown, model] { shown << model->rowCount(); });
    emit FundsdeskSignalCenter::GetInstance()->signalSecTransferHistoryResponse(historyReply(records));
    // Export stays disabled while the rows are being built, and no event has run since the reply,
    // so the table is still empty here.
    QVERIFY(!child<QPushButton>("exportBtn")->isEnabled());
    QTRY_COMPARE(model->rowCount(), records.size());
    // The table went from empty to whole in one step.
    QCOMPARE(shown, QList<int> { records.size() });
    QVERIFY(child<QPushButton>("exportBtn")->isEnabled());
    QStringList amounts;
    QStringList wanted;
    for (int row = 0; row < model->rowCount(); ++row) {
        QCOMPARE(model->index(row, 0).data().toString(), QString::number(row + 1));
        amounts << model->index(row, 9).data().toString();
        wanted << expected.at(row).second;
    }
    // The amounts are unique, so equal lists mean every record is shown once and in the expected
    // place.
    QCOMPARE(amounts, wanted);
    QCOMPARE(model->index(model->rowCount() - 1, 2).data().toString(), QStringLiteral("2026-1218"));
}

void tst_BankTransfer::laterQuerySupersedesABuild_data()
{
    QTest::addColumn<bool>("answered");
    QTest::newRow("a new query leaves the table empty") << false;
    QTest::newRow("the new query's reply is shown") << true;
}

void tst_BankTransfer::laterQuerySupersedesABuild()
{
    QFETCH(bool, answered);
    ensureLink();
    openPage();
    QList<TSBankSecTransferRecordField> earlier;
    // Two thousand rows give the worker enough to do that the next query can overtake it. Their
    // amount of 1 marks them as the superseded reply.
    for (int i = 0; i < 2000; ++i)
        earlier.append(record("20261217", "093000000", "0102", "x", 1));
    BankTransferDetailModel *model = m_page->historyModel();
    QList<QString> shownAmounts;
    // Notes the top amount at each reset, so rows of the first reply are caught even if they are
    // shown briefly and replaced.
    connect(model, &QAbstractItemModel::modelReset, this, [&shownAmounts, model] {
        shownAmounts << (model->rowCount() ? model->index(0, 9).data().toString() : QString());
    });
    emit FundsdeskSignalCenter::GetInstance()->signalSecTransferHistoryResponse(historyReply(earlier));
    // The user queries again while the rows of the first reply are still being built.
    QMetaObject::invokeMethod(m_page.get(), "on_searchBtn_clicked");
    if (answered) {
        // historyReply() reads the pending id at this moment, so this answer belongs to the second
        // query.
        emit FundsdeskSignalCenter::GetInstance()->signalSecTransferHistoryResponse(
            historyReply({ record("20261218", "100000000", "0102", "x", 2) }));
    }
    // Waits for the builds to finish before looking: a table checked earlier could still be
    // overwritten by the first one.
    QTRY_COMPARE(m_page->historyBuildsRunning(), 0);
    QCOMPARE(model->rowCount(), answered ? 1 : 0);
    QVERIFY(!shownAmounts.contains(QStringLiteral("1.00")));
    QCOMPARE(child<QPushButton>("exportBtn")->isEnabled(), answered);
    if (answered)
        QCOMPARE(model->index(0, 9).data().toString(), QStringLiteral("2.00"));
}

void tst_BankTransfer::historyIsToldAsSentOnlyWhenSent_data()
{
    QTest::addColumn<QString>("link");
    QTest::newRow("link down: the session's refusal is shown, never a sent query") << "down";
    QTest::newRow("link frozen: the drop's refusal is shown, never a sent query") << "frozen";
    QTest::newRow("link up: the query is told as sent") << "up";
}

// The link is brought into its state before the page opens. A query told as sent and a query told
// as refused exclude each other, and the refusal must name the right cause: no connection when the
// link is down, data not taken in time when it is frozen.
void tst_BankTransfer::historyIsToldAsSentOnlyWhenSent()
{
    QFETCH(QString, link);
    const bool sent = link == QLatin1String("up");
    ensureLink();
    if (link == QLatin1String("down"))
        takeLinkDown();
    if (link == QLatin1String("frozen"))
        freezeLink();
    openPage();
    if (!sent) {
        // The page's own query at start-up is refused too; the click below is told apart from it.
        QTRY_VERIFY(m_page->pendingHistoryIds().isEmpty());
        m_notices.clear();
    }
    const int before = m_link->gateway.receivedCount(pb::BankSecTransferQueryMsg);
    QTest::mouseClick(child<QPushButton>("searchBtn"), Qt::LeftButton);
    if (!sent) {
        QTRY_VERIFY(noticed(QStringLiteral("转账流水查询"),
            link == QLatin1String("down") ? QStringLiteral("未发送：交易网关未连接")
                                          : QStringLiteral("未发送：交易网关未及时接收数据")));
        // A refused query leaves no pending id, so the page does not go on waiting for a reply
        // that cannot come.
        QVERIFY(m_page->pendingHistoryIds().isEmpty());
        QCOMPARE(m_page->historyModel()->rowCount(), 0);
    } else {
        QVERIFY(m_link->gateway.waitForMessage(pb::BankSecTransferQueryMsg, before + 1));
    }
    // Checked in all three rows: the message that the request was sent must appear with the link
    // up and be absent otherwise.
    QCOMPARE(noticed(QStringLiteral("转账流水查询"), QStringLiteral("发送请求成功")), sent);
    if (link == QLatin1String("down")) {
        QCOMPARE(m_link->gateway.receivedCount(pb::BankSecTransferQueryMsg), before);
        // The link is shared and ensureLink() does not reconnect it, so it is restored here for
        // the rows and tests that follow.
        bringLinkBack();
    }
    if (link == QLatin1String("frozen")) {
        // Thawed before counting, so that the count is read from a gateway that takes data again.
        QVERIFY(thawLink());
        QCOMPARE(m_link->gateway.receivedCount(pb::BankSecTransferQueryMsg), before);
    }
}

void tst_BankTransfer::transferIsToldAsSentOnlyWhenSent_data()
{
    QTest::addColumn<QString>("link");
    QTest::newRow("link down: the session's refusal alone") << "down";
    QTest::newRow("link frozen: the drop's refusal alone") << "frozen";
    QTest::newRow("link up: told as sent") << "up";
}

// The same three states for a transfer, where a wrong message costs more: a user told that a
// refused transfer was sent would wait for money that is not moving. A refusal here is a plain
// failure, not an unknown result, because nothing left the session.
void tst_BankTransfer::transferIsToldAsSentOnlyWhenSent()
{
    QFETCH(QString, link);
    const bool sent = link == QLatin1String("up");
    ensureLink();
    if (link == QLatin1String("down"))
        takeLinkDown();
    if (link == QLatin1String("frozen"))
        freezeLink();
    openPage();
    const int before = m_link->gateway.receivedCount(pb::BankSecTransferRequestMsg);
    fill(1, QStringLiteral("300"), QStringLiteral("123456"));
    QTest::mouseClick(child<QPushButton>("btnCommon1"), Qt::LeftButton);
    // Checked right after the click, so the page must know at that moment whether the session took
    // the request; the refusal notice itself may come later.
    QCOMPARE(noticed(QStringLiteral("资金转入"), QStringLiteral("发送请求成功")), sent);
    if (!sent) {
        QTRY_VERIFY(noticed(QStringLiteral("转账失败"),
            link == QLatin1String("down") ? QStringLiteral("未发送：交易网关未连接")
                                          : QStringLiteral("未发送：交易网关未及时接收数据")));
        // A refused transfer is no longer waited for, so no timeout later reports its result as
        // unknown.
        QCOMPARE(m_page->pendingTransfers(), 0);
    }
    if (link == QLatin1String("down")) {
        QCOMPARE(m_link->gateway.receivedCount(pb::BankSecTransferRequestMsg), before);
        bringLinkBack();
    } else if (link == QLatin1String("frozen")) {
        QVERIFY(thawLink());
        QCOMPARE(m_link->gateway.receivedCount(pb::BankSecTransferRequestMsg), before);
    } else {
        QVERIFY(m_link->gateway.waitForMessage(pb::BankSecTransferRequestMsg, before + 1));
    }
}

// Uses a password no other test types, so a match can come from this test alone.
void tst_BankTransfer::noPasswordInTheLog()
{
    // Every log line through a transfer, its reply, the history and an export: the typed password is in none.
    ensureLink();
    {
        // Starts from an empty list, under the lock because other threads may be logging.
        QMutexLocker lock(&g_logMutex);
        g_logLines.clear();
    }
    openPage();
    const QString secret = QStringLiteral("86420975");
    const int nth = m_link->gateway.receivedCount(pb::BankSecTransferRequestMsg) + 1;
    fill(2, QStringLiteral("10"), secret);
    QTest::mouseClick(child<QPushButton>("btnCommon1"), Qt::LeftButton);
    const pb::KalMessage sent = request(m_link->gateway, pb::BankSecTransferRequestMsg, nth);
    // Shows that the password really was typed and sent. Without this, a log without it would
    // prove nothing.
    QCOMPARE(QString::fromStdString(sent.banksectransferrequest().fundpwd()), secret);
    m_link->gateway.send(transferReply(sent, 0));
    QTRY_COMPARE(m_page->pendingTransfers(), 0);
    QTemporaryDir dir;
    m_page->setExportFileChooser([&dir](const QString &) { return dir.filePath(QStringLiteral("x.csv")); });
    QSignalSpy finished(m_page.get(), &BankTransferWidget::exportFinished);
    // A reply without account, id or records, to take the logging through this path as well.
    emit FundsdeskSignalCenter::GetInstance()->signalSecTransferHistoryResponse({});
    // Invoked by name because the table is empty and the button is then disabled, so a click would
    // do nothing. The export must still report its end.
    QMetaObject::invokeMethod(m_page.get(), "on_exportBtn_clicked");
    QVERIFY(finished.wait(vextest::waitBound()));
    const QStringList lines = logLines();
    // Guards against a pass by default: with no lines recorded, the loop below would check
    // nothing.
    QVERIFY(lines.size() > 3);
    for (const QString &line : lines)
        QVERIFY2(!line.contains(secret), qPrintable(line));
}

// The generated moc code is included below because the class with Q_OBJECT is defined in a source
// file, not in a header.
QTEST_MAIN(tst_BankTransfer)
#include "tst_banktransfer.moc"
