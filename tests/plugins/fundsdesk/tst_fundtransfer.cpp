// The fund allocation page and its rules: counters per partition type, category and market code, the amount check
// against the named counter (or fast part), capital numerals, the reply that ends an allocation, balance replies
// filtered by sequence id, and the records model.

#include "FundsdeskFixture.h"

#include <ClientConfig.h>
#include <FundTransfer.h>
#include <FundTransferDetailModel.h>
#include <FundTransferRules.h>
#include <FundsdeskControllor.h>
#include <FundsdeskSignalCenter.h>
#include <MsgCenter.h>
#include <SkinChangeInterface.h>

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace fdtest;

namespace {

// Builds one zero-filled transfer record for the model tests. Category and status are plain ints
// cast to the enums, so a row can be written with numbers only.
TSTransferRecordField allocation(
    const QByteArray &date, const QByteArray &time, double amount, int category, int status)
{
    TSTransferRecordField r {};
    setText(r.TransferDate, date);
    setText(r.TransferTime, time);
    // The serial number derives from the time, for example "T093015123", so records with equal
    // times share it unless the caller overwrites it.
    setText(r.serialNo, "T" + time);
    r.transferAmount = amount;
    r.TransferCategory = TSTransferCategoryEnum(category);
    r.transferStatus = TSTransferStatusEnum(status);
    return r;
}

// Answers a captured request as the gateway would. Order number, sequence id and fund account are
// copied from the request, so the reply belongs to that allocation and no other; only the code and
// message are the test's choice.
pb::KalMessage allocationReply(const pb::KalMessage &request, int code, const char *message = "")
{
    pb::KalMessage reply;
    reply.set_messagetype(pb::TransferReplyMsg);
    pb::TransferReply *m = reply.mutable_transferreply();
    const pb::TransferReq &r = request.transferrequest();
    m->set_kalorderno(r.kalorderno());
    m->mutable_responseparams()->set_clientseqid(r.requestparams().clientseqid());
    m->mutable_responseparams()->set_fundaccount(r.requestparams().fundaccount());
    m->mutable_responseparams()->set_errorcode(code);
    m->mutable_responseparams()->set_errormessage(message);
    return reply;
}

} // namespace

// Drives the fund allocation page against a test gateway and checks its rules and records model on
// their own. Settings, store, controller and link are set up once and shared, while openPage()
// builds a fresh page for a test and cleanup() destroys it. Requests are read back from the
// gateway by their running number, so tests take a count first and then look at count + 1. Replies
// come either through the gateway, and are then waited for, or as signals emitted directly on the
// signal centre.
class tst_FundTransfer : public QObject
{
    Q_OBJECT

    std::unique_ptr<TradeLink> m_link;
    std::unique_ptr<FundsdeskControllor> m_controller;
    std::unique_ptr<FundTransfer> m_page;
    QTemporaryDir m_config;
    // Title and text of each notice the page has shown since openPage() last cleared the list,
    // oldest first.
    QList<QPair<QString, QString>> m_notices;

    // Opens the page on the account and answers its balance queries; returns how many the gateway had before them.
    int openPage(const QString &account, bool answer = true)
    {
        // The count is taken before the page exists because building it already sends balance
        // queries: the first pair is before + 1 and before + 2.
        const int before = m_link->gateway.receivedCount(pb::QueryBalanceRequestMsg);
        m_page = std::make_unique<FundTransfer>();
        m_page->setPrompt([](QWidget *, const QString &, const QString &) { return 1; });
        // A minute is far longer than a test needs, so the timeout cannot end an allocation by
        // surprise. The timeout test shortens it after this call.
        m_page->setReplyTimeout(60000);
        connect(m_page.get(), &FundTransfer::noticeShown, this, [this](const QString &title, const QString &text) {
            m_notices.append({ title, text });
        });
        auto *accounts = child<QComboBox>("comboBox_account");
        accounts->setCurrentIndex(accounts->findText(account));
        // Notices raised while switching accounts are dropped, so a test sees only what follows
        // its own steps.
        m_notices.clear();
        // The page starts on the first account; another one asks its own pair.
        const int pair = account == QLatin1String(kAgw) ? before : before + 2;
        // With before = 4, the first account is answered on queries 5 and 6, another account on 7
        // and 8.
        if (answer)
            answerBalances(account, pair);
        // This is the count before the page was built, not the start of the account's own pair;
        // for an account other than the first, callers add 2 themselves.
        return before;
    }

    // Answers the pair of balance queries sent after `before` ones, as the business logic would once stored.
    void answerBalances(const QString &account, int before)
    {
        // The sequence ids are read from the queries the gateway really received, because the page
        // ignores replies with an id it is not waiting for. Emitting the signal here skips the
        // network, so callers can read the labels straight after.
        for (int k = 1; k <= 2; ++k) {
            const pb::KalMessage query = request(m_link->gateway, pb::QueryBalanceRequestMsg, before + k);
            emit FundsdeskSignalCenter::GetInstance()->signalAllFundReply({ { KEY_FUND_ACCOUNT, account },
                { KEY_CLIENT_SEQ_ID,
                    QString::fromStdString(query.querybalancerequest().requestparams().clientseqid()) },
                { KEY_MSG_TYPE, MSG_BALANCE_QUERY_REPLY } });
        }
    }

    // Finds a widget of the current page by type and object name. It gives null when nothing
    // matches and needs a page opened first.
    template <typename T> T *child(const char *name) { return m_page->findChild<T *>(QLatin1String(name)); }

    // Chooses both counters, then types the amount key by key, so the page reacts as it would to a
    // user. The keys add to whatever the edit already holds, so it must be empty. Returns the text
    // shown under the amount: the numerals or the refusal.
    QString typeAmount(const QString &out, const QString &in, const QString &amount)
    {
        child<QComboBox>("comboBox_out")->setCurrentText(out);
        child<QComboBox>("comboBox_in")->setCurrentText(in);
        QTest::keyClicks(child<QLineEdit>("lineEdit_transAmount"), amount);
        return child<QLabel>("label_chinShow")->text();
    }

    // The title must match exactly while the text need only contain the part; an empty part
    // accepts any text under that title.
    bool noticed(const QString &title, const QString &part = QString()) const
    {
        for (const auto &n : m_notices)
            if (n.first == title && n.second.contains(part))
                return true;
        return false;
    }

private slots:
    void initTestCase()
    {
        // Amounts in groups of three digits, from the client's settings file.
        ClientConfig::setFilePath(m_config.filePath(QStringLiteral("config.ini")));
        // The temporary QSettings writes its file when it is destroyed at the end of this
        // statement, so the value is on disk before a page is built. It is why the grid test
        // expects "5 000.00".
        QSettings(ClientConfig::filePath(), QSettings::IniFormat).setValue(QStringLiteral("Login/splitUnit"), 3);
        MsgCenter::GetInstance()->Start();
        // The store is filled before any page opens, since the pages take their accounts and
        // balances from it.
        fillStore();
        m_controller = std::make_unique<FundsdeskControllor>(QStringLiteral("Fundsdesk"));
        m_link = std::make_unique<TradeLink>();
        QVERIFY(m_link->start());
    }

    // Runs after each test function and each data row, so no row inherits a page, a pending
    // allocation or a typed amount from the one before.
    void cleanup()
    {
        // The page goes first, so it no longer takes part while the link settles.
        m_page.reset();
        QVERIFY(m_link->settle());
    }

    void cleanupTestCase()
    {
        // The controller is destroyed before the business logic is shut down, not left to the test
        // object's destructor, which would run after it.
        m_controller.reset();
        VexBizLogic::GetInstance()->shutdown();
    }

    void categoryAndMarket_data();
    void categoryAndMarket();
    void capitalNumerals_data();
    void capitalNumerals();
    void amountCheck_data();
    void amountCheck();
    void pageOffersCounters_data();
    void pageOffersCounters();
    void typedAmountIsChecked_data();
    void typedAmountIsChecked();
    void allocationEndsOnItsOwnReply_data();
    void allocationEndsOnItsOwnReply();
    void unknownResultThenLateReply();
    void balanceRepliesBySequenceId();
    void recordsModel();
    void longHistoryNewestFirst();
};

// Category 3 is expected for every move out of the centralised counter, 4 for every move into it
// and 5 between the two fast parts. The market follows the fast part involved, Shanghai 101 and
// Shenzhen 102; between the two parts it follows the source, so Shanghai to Shenzhen gives 101.
void tst_FundTransfer::categoryAndMarket_data()
{
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("in");
    QTest::addColumn<int>("category");
    QTest::addColumn<int>("market");
    // The undivided fast counter names no market, so the direction decides: 101 when money leaves
    // it and 102 when money enters it.
    QTest::newRow("fast to centralised") << "极速柜台"
                                         << "集中柜台" << 4 << 101;
    QTest::newRow("centralised to fast") << "集中柜台"
                                         << "极速柜台" << 3 << 102;
    QTest::newRow("Shanghai to Shenzhen") << "极速上海"
                                          << "极速深圳" << 5 << 101;
    QTest::newRow("Shanghai to centralised") << "极速上海"
                                             << "集中柜台" << 4 << 101;
    QTest::newRow("Shenzhen to Shanghai") << "极速深圳"
                                          << "极速上海" << 5 << 102;
    QTest::newRow("Shenzhen to centralised") << "极速深圳"
                                             << "集中柜台" << 4 << 102;
    QTest::newRow("centralised to Shanghai") << "集中柜台"
                                             << "极速上海" << 3 << 101;
    QTest::newRow("centralised to Shenzhen") << "集中柜台"
                                             << "极速深圳" << 3 << 102;
}

void tst_FundTransfer::categoryAndMarket()
{
    QFETCH(QString, out);
    QFETCH(QString, in);
    QFETCH(int, category);
    QFETCH(int, market);
    QCOMPARE(FundTransferRules::transferCategoryOf(out, in), category);
    QCOMPARE(FundTransferRules::marketCodeOf(out, in), market);
}

void tst_FundTransfer::capitalNumerals_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("yuan, jiao and fen") << "1234.56"
                                        << "壹仟贰佰叁拾肆元伍角陆分";
    QTest::newRow("jiao only") << "10.5"
                               << "壹拾元伍角";
    // A zero yuan part is still written out, as 零元, before the fen.
    QTest::newRow("fen only") << "0.05"
                              << "零元伍分";
    QTest::newRow("one zero for two zero places") << "1001"
                                                  << "壹仟零壹元";
    // The zeros in the hundreds and tens places collapse into a single 零 between 仟 and the last
    // digit.
    QTest::newRow("zeros across the wan") << "10010000"
                                          << "壹仟零壹万元";
    // The number splits into 100 wan and 0100. The zeros ending the upper group are silent, while
    // the zero that opens the lower group is spoken, giving 壹佰万 then 零壹佰.
    QTest::newRow("no zero before wan") << "1000100"
                                        << "壹佰万零壹佰元";
    QTest::newRow("wan") << "20000"
                         << "贰万元";
    QTest::newRow("yi") << "100000000"
                        << "壹亿元";
    QTest::newRow("leading zero") << "0100"
                                  << "壹佰元";
    // The empty jiao place gets no 零 between yuan and fen.
    QTest::newRow("zero jiao, some fen") << "7.05"
                                         << "柒元伍分";
    QTest::newRow("point without decimals") << "123."
                                            << "错误";
    // Twelve digits before the point is the longest amount that is still spelled out; the test
    // function tries thirteen.
    QTest::newRow("largest") << "999999999999.99"
                             << "玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元玖角玖分";
}

void tst_FundTransfer::capitalNumerals()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    // Starts as false, so the check below passes only if checkAmount() sets it. The available sum
    // of 1e13 is above every row's amount, so the balance never decides the result here.
    bool valid = false;
    QCOMPARE(
        FundTransferRules::checkAmount(QStringLiteral("集中柜台"), QStringLiteral("极速柜台"), typed, 1e13, &valid),
        shown);
    QVERIFY(valid);
    // Thirteen digits give the range message in place of numerals. This does not depend on the row
    // and is simply repeated for each one.
    QCOMPARE(
        FundTransferRules::amountToChinese(QStringLiteral("1234567890123")), QStringLiteral("输入的数值超过范围！"));
}

// The message column holds the capital numerals when the amount is accepted and the refusal
// otherwise, so one comparison covers both outcomes.
void tst_FundTransfer::amountCheck_data()
{
    QTest::addColumn<int>("partition");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("valid");
    // Fast: available 5000 (Shanghai part 300, Shenzhen part 600); centralised: 1000.
    QTest::newRow("same system") << 1 << "集中柜台"
                                 << "集中柜台"
                                 << "5"
                                 << "调出系统和调入系统一致，无需划拨资金" << false;
    // Two empty names count as the same system, so the page has an answer even when no counter is
    // chosen.
    QTest::newRow("both boxes empty") << 0 << ""
                                      << ""
                                      << "5"
                                      << "调出系统和调入系统一致，无需划拨资金" << false;
    // An empty amount is not valid but brings no message, so a user who has typed nothing sees no
    // error.
    QTest::newRow("empty amount") << 1 << "集中柜台"
                                  << "极速柜台"
                                  << ""
                                  << "" << false;
    QTest::newRow("zero") << 1 << "集中柜台"
                          << "极速柜台"
                          << "0"
                          << "调拨资金应大于0" << false;
    // The limit is inclusive: 1000 of 1000 passes, and the next row shows that 1000.01 does not.
    QTest::newRow("all of it") << 1 << "集中柜台"
                               << "极速柜台"
                               << "1000"
                               << "壹仟元" << true;
    QTest::newRow("a cent more") << 1 << "集中柜台"
                                 << "极速柜台"
                                 << "1000.01"
                                 << "系统集中柜台可调拨资金余额不足。" << false;
    QTest::newRow("whole fast counter") << 1 << "极速柜台"
                                        << "集中柜台"
                                        << "5000"
                                        << "伍仟元" << true;
    // 301 is above the Shanghai part's 300 but well below the fast counter's 5000, so the row
    // fails if the check uses the whole counter.
    QTest::newRow("Shanghai part, not the whole fast counter") << 2 << "极速上海"
                                                               << "集中柜台"
                                                               << "301"
                                                               << "系统极速上海可调拨资金余额不足。" << false;
    QTest::newRow("Shenzhen part") << 2 << "极速深圳"
                                   << "极速上海"
                                   << "600"
                                   << "陆佰元" << true;
    // Under partition 2 the undivided fast counter has no balance of its own, so 0 is available
    // although fast.available is 5000. A zero balance has its own message, different from that of
    // an insufficient one.
    QTest::newRow("fast counter named under partition 2") << 2 << "极速柜台"
                                                          << "集中柜台"
                                                          << "1"
                                                          << "系统极速柜台可调拨资金余额为0" << false;
}

void tst_FundTransfer::amountCheck()
{
    QFETCH(int, partition);
    QFETCH(QString, out);
    QFETCH(QString, in);
    QFETCH(QString, amount);
    QFETCH(QString, message);
    QFETCH(bool, valid);
    VexKalFund fast {};
    fast.available = 5000;
    fast.shAvailable = 300;
    fast.szAvailable = 600;
    VexKalFund central {};
    central.available = 1000;
    // The two rules work in sequence, as a pair: sourceAvailable() turns partition and counter
    // name into one sum, and checkAmount() compares the amount with that sum only.
    const double available = FundTransferRules::sourceAvailable(partition, out, fast, central);
    // Starts as the opposite of the expected value, so a check that leaves the flag untouched
    // fails in every row.
    bool ok = !valid;
    QCOMPARE(FundTransferRules::checkAmount(out, in, amount, available, &ok), message);
    QCOMPARE(ok, valid);
}

// The grid column lists caption and value in turn for cells 1, 2, 3 and 7. With partition type 1
// there are only two counters, so cell 3 is expected to be empty.
void tst_FundTransfer::pageOffersCounters_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<QStringList>("counters");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QStringList>("grid");
    QTest::newRow("partition type 1") << "F100" << QStringList { "极速柜台", "集中柜台" } << "集中柜台"
                                      << QStringList { "极速柜台可取", "5 000.00", "集中柜台可取", "20 000.00", "", "",
                                             "资金余额(极速)", "5 100.00" };
    QTest::newRow("partition type 2") << "F200" << QStringList { "极速上海", "极速深圳", "集中柜台" } << "极速深圳"
                                      << QStringList { "极速上海可取", "3 000.00", "极速深圳可取", "6 000.00",
                                             "集中柜台可取", "1 000.00", "资金余额(上海)", "3 001.00" };
}

void tst_FundTransfer::pageOffersCounters()
{
    QFETCH(QString, account);
    QFETCH(QStringList, counters);
    QFETCH(QString, out);
    QFETCH(QStringList, grid);
    // The queries are left unanswered so that the grid can be seen empty first.
    const int before = openPage(account, false);
    QCOMPARE(child<QComboBox>("comboBox_account")->count(), 2); // F100 and F200; F300 and F900 are not offered
    auto *outBox = child<QComboBox>("comboBox_out");
    QStringList offered;
    for (int i = 0; i < outBox->count(); ++i)
        offered << outBox->itemText(i);
    QCOMPARE(offered, counters);
    QCOMPARE(outBox->currentText(), out);
    // The target starts on the first counter and the source on another one, so the page never
    // opens with both boxes naming the same system.
    QCOMPARE(child<QComboBox>("comboBox_in")->currentText(), counters.first());

    // Two balance queries, one per counter; their replies paint the grid from the store.
    const int pair = account == QLatin1String(kAgw) ? before : before + 2;
    // The order within the pair is fixed: system type 0 is asked first, then 1.
    QCOMPARE(request(m_link->gateway, pb::QueryBalanceRequestMsg, pair + 1).querybalancerequest().systemtype(), 0);
    QCOMPARE(request(m_link->gateway, pb::QueryBalanceRequestMsg, pair + 2).querybalancerequest().systemtype(), 1);
    // The store already holds the balances at this point, so an empty label shows that the page
    // waits for a reply before painting.
    QVERIFY(child<QLabel>("label_1")->text().isEmpty());
    answerBalances(account, pair);
    QCOMPARE(child<QLabel>("label_1")->text(), grid.at(0));
    QCOMPARE(child<QLabel>("label_data_1")->text(), grid.at(1));
    QCOMPARE(child<QLabel>("label_2")->text(), grid.at(2));
    QCOMPARE(child<QLabel>("label_data_2")->text(), grid.at(3));
    QCOMPARE(child<QLabel>("label_3")->text(), grid.at(4));
    QCOMPARE(child<QLabel>("label_data_3")->text(), grid.at(5));
    QCOMPARE(child<QLabel>("label_7")->text(), grid.at(6));
    QCOMPARE(child<QLabel>("label_data_7")->text(), grid.at(7));
}

// Category 0 marks a row where nothing may be sent; its market is then not looked at.
void tst_FundTransfer::typedAmountIsChecked_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("category");
    QTest::addColumn<int>("market");
    QTest::newRow("centralised to fast") << "F100"
                                         << "集中柜台"
                                         << "极速柜台"
                                         << "1000"
                                         << "壹仟元" << 3 << 102;
    QTest::newRow("Shenzhen to Shanghai") << "F200"
                                          << "极速深圳"
                                          << "极速上海"
                                          << "100"
                                          << "壹佰元" << 5 << 102;
    // The Shanghai part holds 3000.00, so one cent more must be refused even though the account
    // has more money on its other counters.
    QTest::newRow("Shanghai part overdrawn") << "F200"
                                             << "极速上海"
                                             << "集中柜台"
                                             << "3000.01"
                                             << "系统极速上海可调拨资金余额不足。" << 0 << 0;
    QTest::newRow("a point without decimals still sends") << "F100"
                                                          << "极速柜台"
                                                          << "集中柜台"
                                                          << "123."
                                                          << "错误" << 4 << 101;
}

void tst_FundTransfer::typedAmountIsChecked()
{
    QFETCH(QString, account);
    QFETCH(QString, out);
    QFETCH(QString, in);
    QFETCH(QString, amount);
    QFETCH(QString, shown);
    QFETCH(int, category);
    QFETCH(int, market);
    openPage(account);
    // Earlier rows have already sent requests through the same link, so the new one is found
    // relative to this count.
    const int before = m_link->gateway.receivedCount(pb::TransferRequestMsg);
    QCOMPARE(typeAmount(out, in, amount), shown);
    QTest::mouseClick(child<QPushButton>("btnCommon1"), Qt::LeftButton);
    if (category == 0) {
        QCOMPARE(m_page->pendingAllocations(), 0);
        QCOMPARE(m_link->gateway.receivedCount(pb::TransferRequestMsg), before);
        return;
    }
    const pb::KalMessage sent = request(m_link->gateway, pb::TransferRequestMsg, before + 1);
    const pb::TransferReq &r = sent.transferrequest();
    QCOMPARE(int(r.transfercategory()), category);
    QCOMPARE(int(r.marketcode()), market);
    QCOMPARE(r.transferamount(), amount.toDouble());
    QCOMPARE(QString::fromStdString(r.requestparams().fundaccount()), account);
    QCOMPARE(r.requestparams().tradername(), std::string("trader1"));
    // An allocation carries two separate ids, and a reply must repeat each in its own field, as
    // allocationReply() does.
    QVERIFY(r.kalorderno() != r.requestparams().clientseqid());
    // No reply is sent in this test, so the button stays locked against a second click, and
    // cleanup() destroys the page with the allocation still open.
    QVERIFY(!child<QPushButton>("btnCommon1")->isEnabled());
}

// A refusal wraps the gateway's message in the page's own failure text, while the unknown outcome
// shows the message as it came.
void tst_FundTransfer::allocationEndsOnItsOwnReply_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::newRow("done") << 0 << "成功"
                          << "资金调拨成功！";
    QTest::newRow("refused") << -1 << "错误"
                             << "资金调拨失败!错误原因:可调拨资金不足";
    // The session's answer for an allocation in flight at a drop: never told as failed.
    QTest::newRow("outcome unknown") << -2 << "结果未知"
                                     << "可调拨资金不足";
}

void tst_FundTransfer::allocationEndsOnItsOwnReply()
{
    QFETCH(int, code);
    QFETCH(QString, title);
    QFETCH(QString, text);
    openPage(QStringLiteral("F100"));
    const int before = m_link->gateway.receivedCount(pb::TransferRequestMsg);
    typeAmount(QStringLiteral("集中柜台"), QStringLiteral("极速柜台"), QStringLiteral("500"));
    QTest::mouseClick(child<QPushButton>("btnCommon1"), Qt::LeftButton);
    const pb::KalMessage sent = request(m_link->gateway, pb::TransferRequestMsg, before + 1);
    QCOMPARE(m_page->pendingAllocations(), 1);

    // Another allocation's reply neither ends the wait nor frees the button.
    emit FundsdeskSignalCenter::GetInstance()->signalTransferReply({ { KEY_MSG_TYPE, MSG_TRANSFER_REPLY },
        { KEY_CLIENT_SEQ_ID, QStringLiteral("42") }, { KEY_FUND_ACCOUNT, QStringLiteral("F200") } });
    // Gives any queued handling of the foreign reply a chance to run, so that the unchanged state
    // below means something.
    QCoreApplication::processEvents();
    QCOMPARE(m_page->pendingAllocations(), 1);
    QVERIFY(!child<QPushButton>("btnCommon1")->isEnabled());

    // Counted before the reply goes out, because a successful allocation makes the page ask for
    // the transfer records again.
    const int records = m_link->gateway.receivedCount(pb::TransferQueryRequestMsg);
    m_link->gateway.send(allocationReply(sent, code, code ? "可调拨资金不足" : ""));
    // This reply travels through the gateway and the link, so the result has to be waited for;
    // once the allocation has ended, the notice, button and edit can be checked directly.
    QTRY_COMPARE(m_page->pendingAllocations(), 0);
    QVERIFY(noticed(title, text));
    QVERIFY(child<QPushButton>("btnCommon1")->isEnabled());
    // The amount is cleared whatever the outcome, so the same sum is not sent again by a second
    // click.
    QVERIFY(child<QLineEdit>("lineEdit_transAmount")->text().isEmpty());
    if (code == 0)
        QVERIFY(m_link->gateway.waitForMessage(pb::TransferQueryRequestMsg, records + 1));
}

void tst_FundTransfer::unknownResultThenLateReply()
{
    openPage(QStringLiteral("F100"));
    // Replaces the minute set by openPage(). It has to come before the click, as the wait starts
    // with the allocation.
    m_page->setReplyTimeout(30);
    const int before = m_link->gateway.receivedCount(pb::TransferRequestMsg);
    const int records = m_link->gateway.receivedCount(pb::TransferQueryRequestMsg);
    typeAmount(QStringLiteral("集中柜台"), QStringLiteral("极速柜台"), QStringLiteral("20"));
    QTest::mouseClick(child<QPushButton>("btnCommon1"), Qt::LeftButton);
    const pb::KalMessage sent = request(m_link->gateway, pb::TransferRequestMsg, before + 1);

    // With no reply, the page reports the result as unknown and points to the transfer records,
    // neither success nor failure.
    QTRY_VERIFY(noticed(QStringLiteral("结果未知"), QStringLiteral("请查询调拨流水")));
    QVERIFY(!noticed(QStringLiteral("成功")));
    QVERIFY(child<QPushButton>("btnCommon1")->isEnabled());
    QVERIFY(m_link->gateway.waitForMessage(pb::TransferQueryRequestMsg, records + 1));
    // The timeout frees the button but keeps the allocation on the pending list, which is what
    // lets a late reply still find it.
    QCOMPARE(m_page->pendingAllocations(), 1);

    // The late reply is built from the request captured before the timeout, so its ids match and
    // the outcome is still told to the user.
    m_link->gateway.send(allocationReply(sent, 0));
    QTRY_VERIFY(noticed(QStringLiteral("成功"), QStringLiteral("资金调拨成功！")));
    QCOMPARE(m_page->pendingAllocations(), 0);
}

void tst_FundTransfer::balanceRepliesBySequenceId()
{
    const int before = openPage(QStringLiteral("F100"));
    const pb::KalMessage first = request(m_link->gateway, pb::QueryBalanceRequestMsg, before + 1);
    const QString firstId = QString::fromStdString(first.querybalancerequest().requestparams().clientseqid());
    // The refresh sends a second pair, before + 3 and before + 4, which replaces the first pair as
    // the one the page waits for.
    m_page->findChild<QPushButton *>(QStringLiteral("pushButton_update_FT"))->click();
    const pb::KalMessage fresh = request(m_link->gateway, pb::QueryBalanceRequestMsg, before + 3);
    const QString freshId = QString::fromStdString(fresh.querybalancerequest().requestparams().clientseqid());
    // The store now differs from the label, 30000 against 20 000.00, so a reply that is wrongly
    // accepted would show at once.
    storeFund(kAgw, 1, 30000);
    auto *value = child<QLabel>("label_data_2");
    const QString shown = value->text();
    // An earlier pair's id and another account's reply change nothing.
    emit FundsdeskSignalCenter::GetInstance()->signalAllFundReply(
        { { KEY_FUND_ACCOUNT, QStringLiteral("F100") }, { KEY_CLIENT_SEQ_ID, firstId } });
    emit FundsdeskSignalCenter::GetInstance()->signalAllFundReply(
        { { KEY_FUND_ACCOUNT, QStringLiteral("F200") }, { KEY_CLIENT_SEQ_ID, freshId } });
    QCOMPARE(value->text(), shown);
    // A failed query of the current pair still refreshes from the store, and says which counter failed.
    emit FundsdeskSignalCenter::GetInstance()->signalAllFundReply(
        { { KEY_FUND_ACCOUNT, QStringLiteral("F100") }, { KEY_CLIENT_SEQ_ID, freshId },
            { KEY_MSG_TYPE, MSG_BALANCE_QUERY_REPLY }, { KEY_ERROR_CODE, QStringLiteral("-1") },
            { KEY_ERROR_MESSAGE, QStringLiteral("柜台忙") }, { KEY_SYSTEM_TYPE, QStringLiteral("1") } });
    QCOMPARE(value->text(), QStringLiteral("30 000.00"));
    QVERIFY(noticed(QString(), QStringLiteral("资金账户F100查询集中柜台资金失败!\n失败原因：柜台忙。")));
    // The store is shared by all tests, so the balance goes back to the value the other rows
    // expect.
    storeFund(kAgw, 1, 20000);
}

void tst_FundTransfer::recordsModel()
{
    FundTransferDetailModel model;
    // The tester listens to the model's signals and fails the test if resets or indexes are
    // inconsistent at any point of the calls below.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.columnCount(), 8);
    QCOMPARE(model.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("序号"));
    QCOMPARE(model.headerData(7, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("调拨状态"));
    // The records are passed out of order on purpose. Sorted newest first, the second one, at
    // 10:15:00, becomes row 0, and the first one, at 09:30:15, becomes row 1.
    model.setRecords({ allocation("20261218", "093015123", 1000, 1, 3), allocation("20261218", "101500000", 12.5, 5, 2),
        allocation("20261218", "93000000", 7, 3, 1), allocation("20261217", "235959999", 3, 4, 2) });
    QCOMPARE(model.rowCount(), 4);
    const auto cell = [&model](int row, int column) { return model.index(row, column).data().toString(); };
    QCOMPARE(cell(0, 2), QStringLiteral("10:15:00"));
    // Category 5 moves money within the fast counter, so source and target columns show the same
    // name.
    QCOMPARE(cell(0, 5), QStringLiteral("极速柜台"));
    QCOMPARE(cell(0, 6), QStringLiteral("极速柜台"));
    QCOMPARE(cell(1, 2), QStringLiteral("09:30:15"));
    QCOMPARE(cell(1, 3), QStringLiteral("1000.00"));
    QCOMPARE(cell(1, 5), QStringLiteral("银行"));
    QCOMPARE(cell(1, 6), QStringLiteral("证券"));
    // A time stored without its leading zero shows padded but sorts as midnight of its day.
    QCOMPARE(cell(2, 2), QStringLiteral("09:30:00"));
    QCOMPARE(cell(3, 1), QStringLiteral("20261217"));
    // The number in the first column counts table rows after sorting, not positions in the list
    // passed in.
    QCOMPARE(cell(3, 0), QStringLiteral("4"));
    // Refused allocations show their status in the skin's red; accepted ones in the default colour.
    const QString red = SkinChangeInterface::getInstance()->getSkinValue(QStringLiteral("tableTextRed"));
    QCOMPARE(model.index(1, 7).data(Qt::ForegroundRole).toString(), red);
    // An invalid variant leaves the choice of colour to the view.
    QVERIFY(!model.index(0, 7).data(Qt::ForegroundRole).isValid());
    QCOMPARE(model.index(0, 3).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
    model.clearRecords();
    QCOMPARE(model.rowCount(), 0);
}

void tst_FundTransfer::longHistoryNewestFirst()
{
    // Days, times and milliseconds scattered over the reply, equal moments, times without their leading zero and
    // dates that do not read: the table shows the records newest first, unreadable dates last.
    QList<TSTransferRecordField> records;
    for (int i = 0; i < 500; ++i) {
        // Every 97th record, six in all, gets a date that does not read. For the others,
        // multiplying by 13 modulo 17 jumps between 17 days, so neighbours in the list are rarely
        // neighbours in time.
        const QByteArray date = i % 97 == 0 ? QByteArray("2026-12-1") : QByteArray::number(20261201 + (i * 13) % 17);
        // For i = 31 the date is 20261213 and the time 245489, padded to "000245489"; as 31 is
        // also a multiple of 31, it loses its first digit and becomes "00245489".
        QByteArray time = QByteArray::number((i * 7919) % 240000000).rightJustified(9, '0');
        if (i % 31 == 0)
            time = time.mid(1);
        TSTransferRecordField r = allocation(date, time, i, 1, 2);
        // Serial numbers are made unique because the test compares the order by them; the
        // time-based ones could not tell equal moments apart.
        setText(r.serialNo, "T" + QByteArray::number(i));
        records.append(r);
    }
    // A copy of record 3 under another serial number gives two equal moments, whose order only a
    // stable sort settles: "T3" stays before "T-same".
    records.append(records.at(3));
    setText(records.last().serialNo, "T-same");
    QList<TSTransferRecordField> expected = records;
    // Sorting with the model's own comparison shows that setRecords() keeps equal records in the
    // order received; the loop at the end checks the order without isLater.
    std::stable_sort(expected.begin(), expected.end(), &FundTransferDetailModel::isLater);

    FundTransferDetailModel model;
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    model.setRecords(records);
    // One reset for the whole list, so views rebuild once and not for each record.
    QCOMPARE(resets.count(), 1);
    QCOMPARE(model.rowCount(), records.size());
    QStringList shown;
    QStringList wanted;
    for (int row = 0; row < model.rowCount(); ++row) {
        shown << model.index(row, 4).data().toString();
        wanted << QString::fromLatin1(expected.at(row).serialNo);
    }
    QCOMPARE(shown, wanted);
    QCOMPARE(model.index(model.rowCount() - 1, 1).data().toString(), QStringLiteral("2026-12-1"));
    for (int row = 1; row < model.rowCount(); ++row) {
        const QString earlier = model.index(row - 1, 1).data().toString();
        const QString later = model.index(row, 1).data().toString();
        // Dates of eight digits sort as text in time order. As '-' comes before the digits, an
        // unreadable date followed by a readable one fails the comparison, so unreadable dates can
        // only stand together at the end.
        QVERIFY2(later == QStringLiteral("2026-12-1") || earlier >= later, qPrintable(earlier + " " + later));
    }
}

// Supplies a main() with a QApplication, which the page's widgets need.
QTEST_MAIN(tst_FundTransfer)
#include "tst_fundtransfer.moc"
