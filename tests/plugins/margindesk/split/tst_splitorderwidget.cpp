// The order split table: rows from the store, maximum-quantity queries per side and price over the loopback
// gateway, reply matching, no-query codes, ticking, the weight editor and the split itself.

#include "FrozenTradeLink.h"
#include "MargindeskFixture.h"

#include <CheckBoxWidget.h>
#include <HVTableWidget.h>
#include <MargindeskBackstage.h>
#include <MargindeskControllor.h>
#include <MessageIdentifiers.h>
#include <MsgCenter.h>
#include <VexComUtils.h>
#include <split/SplitOrderWidget.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace margindesk;
namespace pb = com::halvanesec::trellon::plenwise::model;

namespace {

// In the order of the table's rows, which is ascending by account and not the order init() adds
// them in. answerAll() relies on that too.
const QStringList kAccounts { "C701", "C702", "C703" };

// Builds the map that sigMaxOrderUpdate carries. The sequence id travels as text, and the maximum
// stays a QVariant so that a test can pass a fraction.
QVariantMap reply(quint64 seq, const QString &account, QVariant max, int error = 0)
{
    QVariantMap data { { KEY_CLIENT_SEQ_ID, QString::number(seq) }, { KEY_FUND_ACCOUNT, account },
        { KEY_MAX_ORDER_QTY, max } };
    // The error key is left out of a good reply altogether, rather than sent as 0.
    if (error)
        data.insert(KEY_ERROR_CODE, error);
    return data;
}

} // namespace

// The gateway link is opened once and shared by the tests, while the store contents and the table
// are made afresh for each test and each data row. Most tests drive the table through its setters
// and play the gateway by emitting the backstage signal themselves.
class tst_SplitOrderWidget : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    mdtest::TradeLink m_link;
    std::unique_ptr<SplitOrderWidget> m_table;

    SplitOrderWidget &table() { return *m_table; }
    // Suits columns that hold an item. For a cell without one, item() returns null.
    QString cell(int row, int column) { return table().table()->item(row, column)->text(); }
    // Sends the replies of every pending query, the account's maximum from the map.
    void answerAll(const QMap<QString, QVariant> &maxima)
    {
        // A copy on purpose: each reply below removes its entry from the table's own map, which
        // would break a loop over that map.
        const auto pending = table().pendingQueries();
        // Which account asked is only on the wire; answer by the order the rows were queried in.
        int i = 0;
        for (const auto &entry : pending) {
            // The index wraps at three accounts, so with six queries pending, two rounds are
            // answered as C701, C702, C703 and again C701, C702, C703. An account missing from the
            // map is answered with 0.
            const QString account = kAccounts.at(i++ % kAccounts.size());
            emit MargindeskBackstage::GetInstance()->sigMaxOrderUpdate(
                reply(entry.first, account, maxima.value(account, 0)));
        }
    }
    quint64 lastSeq() const { return m_table->pendingQueries().rbegin()->first; }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The path is set before a table exists, because building one writes default settings to
        // this file.
        ClientConfig::setFilePath(m_dir.filePath("config.ini"));
        QVERIFY(m_link.start());
        MsgCenter::GetInstance()->Start();
    }
    // Runs before every test and every data row. The store must be complete before the table is
    // built, as the table takes its rows from it at that point.
    void init()
    {
        VexBusinessData *store = VexBusinessData::GetInstance();
        store->ClearAll();
        mdtest::setUser("trader1");
        // C702 is added first, so the row order checked later cannot come from the order of
        // adding.
        mdtest::addCreditAccount("C702", "产品二", 200000);
        mdtest::addCreditAccount("C701", "产品一", 100000);
        mdtest::addCreditAccount("C703", "产品三", 300000);
        // Gives C701 the stock account that queryFieldsOnTheWire() expects to find in the query.
        mdtest::addStockAccount("C701", "E701", 101);
        mdtest::addSecurities();
        m_table = std::make_unique<SplitOrderWidget>();
    }
    // Destroys the table before the next init() clears the store, so no old table listens to the
    // shared backstage during the next test.
    void cleanup() { m_table.reset(); }

    void rowsComeFromTheStore();
    void settingsDefaultsAreWritten();
    // Qt Test pairs a slot ending in _data with the test of the same name and runs that test once
    // for each row.
    void queriesPerSideAndPrice_data();
    void queriesPerSideAndPrice();
    void queryFieldsOnTheWire();
    void queriesOnADownLinkAreNotAwaited();
    void replyMatching_data();
    void replyMatching();
    void repliesThroughTheBusFillTheTable();
    void noQueryCodesRecalculate();
    void tickingAndSignals();
    void weightEditor();
    void splitFollowsTheCombo();
};

void tst_SplitOrderWidget::rowsComeFromTheStore()
{
    QCOMPARE(table().table()->rowCount(), 3);
    QCOMPARE(cell(0, SplitOrderWidget::ColFundAccount), QStringLiteral("C701"));
    QCOMPARE(cell(0, SplitOrderWidget::ColProduct), QStringLiteral("产品一"));
    // The index column counts from 1, so the third row shows 3.
    QCOMPARE(cell(2, SplitOrderWidget::ColIndex), QStringLiteral("3"));
    // The expected text goes through the same helper as the table uses for grouping digits, so the
    // test does not depend on the separator.
    QCOMPARE(cell(0, SplitOrderWidget::ColTotalAssets), VexComUtils::addSpaceToDoubleStr("1000000.50", 4));
    QCOMPARE(cell(1, SplitOrderWidget::ColNonLiquid), VexComUtils::addSpaceToDoubleStr("200000.00", 4));
    QCOMPARE(cell(0, SplitOrderWidget::ColWeight), QStringLiteral("1"));
    QCOMPARE(table().getCheckedFundAccounts(), kAccounts);
    // The sum of the ticked accounts: 100000 + 200000 + 300000.
    QCOMPARE(table().getTotalNonLiquidAvailable(), 600000.0);
}

void tst_SplitOrderWidget::settingsDefaultsAreWritten()
{
    // The table built in init() has already written its defaults, so this reads them back from the
    // file.
    QSettings settings(ClientConfig::filePath(), QSettings::IniFormat);
    QCOMPARE(settings.value("Login/splitUnit").toInt(), 4);
    QVERIFY(settings.contains("t0para/nhgdm"));
}

void tst_SplitOrderWidget::queriesPerSideAndPrice_data()
{
    // The action is a word and a number to be taken apart by the test. The count is what the
    // action adds to the three queries already pending.
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("queries");
    QTest::newRow("side 1 sends none") << "side 1" << 0;
    QTest::newRow("side 2 sends none") << "side 2" << 0;
    QTest::newRow("side 13 queries every account") << "side 13" << 3;
    QTest::newRow("side 14 queries every account") << "side 14" << 3;
    // 10.000005 is 0.000005 away from the price of 10 set before, below the 0.00001 that counts as
    // a change; 10.01 is 0.01 away.
    QTest::newRow("a price within 0.00001 sends none") << "price 10.000005" << 0;
    QTest::newRow("a new price queries every account") << "price 10.01" << 3;
    QTest::newRow("stock credit type queries") << "credit type 1" << 3;
    QTest::newRow("refresh queries") << "refresh" << 3;
}

void tst_SplitOrderWidget::queriesPerSideAndPrice()
{
    QFETCH(QString, action);
    QFETCH(int, queries);
    table().setSecurityId("600000.101");
    table().setPrice(10);
    // Entries of an earlier round stay pending when a new round is sent, so the test compares the
    // growth: from 3 to 6 is one new round.
    const int before = int(table().pendingQueries().size());
    QCOMPARE(before, 3);
    // One row unticked: the queries still cover every account.
    table().slotCheckBoxStageChanged(1, 0);
    // The first word picks the call and the last is its argument: "credit type 1" calls
    // setStockCreditType(1). "refresh" has no number and falls through to the last branch.
    const QStringList words = action.split(' ');
    if (words.first() == "side")
        table().setSide(words.last().toInt());
    else if (words.first() == "price")
        table().setPrice(words.last().toDouble());
    else if (words.first() == "credit")
        table().setStockCreditType(words.last().toInt());
    else
        table().refresh();
    QCOMPARE(int(table().pendingQueries().size()) - before, queries);
}

// The transport drops the queries on a down link without a word: no answer will come, so none is waited for.
void tst_SplitOrderWidget::queriesOnADownLinkAreNotAwaited()
{
    VexBizLogic *session = VexBizLogic::GetInstance();
    // Keep the result in a named variable up to the end of the test. The tests that follow need a
    // live link again.
    const auto relink = vextest::takeTradeLinkDown(m_link.gateway);
    // The session notices the loss some time later. Querying before that would still leave entries
    // waiting.
    QTRY_VERIFY(!session->GetConnectStatus());
    table().setSecurityId("600000.101");
    table().setPrice(10);
    // The same two calls leave three entries in queriesPerSideAndPrice(), where the link is up.
    QVERIFY(table().pendingQueries().empty());
}

void tst_SplitOrderWidget::queryFieldsOnTheWire()
{
    table().setSecurityId("600000.101");
    table().setSide(13);
    table().setStockCreditType(1);
    // The second round's query of the first account: the one the table still waits for. Queries of earlier
    // rounds may still be on their way, so the gateway's count says nothing about which one comes next.
    pb::MaxOrderQtyQueryRequest r;
    // Runs the event loop and checks again until a match turns up or the time is over. Each pass
    // goes through all received messages from the start.
    const bool found = QTest::qWaitFor(
        [&] {
            for (const vextest::ReceivedMessage &m : m_link.gateway.received()) {
                // The gateway records other message types as well, and the query body is
                // meaningful for this type alone.
                if (m.envelope.messagetype() != pb::MaxOrderQtyQueryRequestMsg)
                    continue;
                const pb::MaxOrderQtyQueryRequest &q = m.envelope.maxorderqtyqueryreq();
                const quint64 seq = QString::fromStdString(q.requestparams().clientseqid()).toULongLong();
                // Account, side and credit type single out the wanted query, and the pending check
                // ties it to an id the table still waits for.
                if (q.requestparams().fundaccount() == "C701" && q.side() == 13 && q.stockcredittype() == 1
                    && table().pendingQueries().count(seq)) {
                    r = q;
                    return true;
                }
            }
            return false;
        },
        vextest::waitBound());
    // Without a match r would still be empty, and the comparisons below would fail for the wrong
    // reason.
    QVERIFY(found);
    QCOMPARE(QString::fromStdString(r.requestparams().fundaccount()), QStringLiteral("C701"));
    QCOMPARE(QString::fromStdString(r.requestparams().stockacc()), QStringLiteral("E701"));
    QCOMPARE(QString::fromStdString(r.requestparams().tradername()), QStringLiteral("trader1"));
    // The asset property, the business type 99 and the order type 2 are not passed in by this
    // test; the table fills them in by itself.
    QCOMPARE(QString::fromStdString(r.requestparams().assetprop()), QStringLiteral("7"));
    QCOMPARE(QString::fromStdString(r.securitycode()), QStringLiteral("600000"));
    QCOMPARE(int(r.marketcode()), 101);
    QCOMPARE(int(r.side()), 13);
    QCOMPARE(int(r.businesstype()), 99);
    QCOMPARE(int(r.ordertype()), 2);
    QCOMPARE(int(r.stockcredittype()), 1);
    const quint64 seq = QString::fromStdString(r.requestparams().clientseqid()).toULongLong();
    QVERIFY(table().pendingQueries().count(seq));
}

void tst_SplitOrderWidget::replyMatching_data()
{
    QTest::addColumn<QString>("change"); // what happens between query and reply
    QTest::addColumn<QString>("account");
    QTest::addColumn<QVariant>("max");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("shown"); // column 7 of C701
    // 1 means that the reply led to a new split, 0 that it was dropped or just shown.
    QTest::addColumn<int>("changedSignals");

    QTest::newRow("matched ticked row: split again") << ""
                                                     << "C701" << QVariant(5000.0) << 0 << "5000" << 1;
    QTest::newRow("fraction is cut, not rounded") << ""
                                                  << "C701" << QVariant(1234.9) << 0 << "1234" << 1;
    QTest::newRow("unticked row: shown, no split") << "untick"
                                                   << "C701" << QVariant(5000.0) << 0 << "5000" << 0;
    QTest::newRow("stale security: dropped") << "security"
                                             << "C701" << QVariant(5000.0) << 0 << "0" << 0;
    QTest::newRow("stale side: dropped") << "side"
                                         << "C701" << QVariant(5000.0) << 0 << "0" << 0;
    QTest::newRow("account without a row: dropped") << ""
                                                    << "X999" << QVariant(5000.0) << 0 << "0" << 0;
    // The reply carries 5000 together with an error, yet the row must show 0. It still counts as
    // an answer, so the split runs again and one signal is expected.
    QTest::newRow("error reply: 0, not the figure it carries") << ""
                                                               << "C701" << QVariant(5000.0) << 1001 << "0" << 1;
    QTest::newRow("unknown id: ignored") << "unknown"
                                         << "C701" << QVariant(5000.0) << 0 << "0" << 0;
}

void tst_SplitOrderWidget::replyMatching()
{
    QFETCH(QString, change);
    QFETCH(QString, account);
    QFETCH(QVariant, max);
    QFETCH(int, error);
    QFETCH(QString, shown);
    QFETCH(int, changedSignals);

    table().setSecurityId("600000.101");
    table().setSide(14);
    table().setPrice(10);
    table().setOrderQty(1000);
    // The lowest id still waited for. The reply names its account separately, which is how a row
    // can pair a known id with an account that has no row.
    quint64 seq = table().pendingQueries().begin()->first;
    // The side case writes m_side directly, because setSide(13) would also send a new round of
    // queries. The unknown case moves the id far beyond those handed out.
    if (change == "untick")
        table().slotCheckBoxStageChanged(0, 0);
    else if (change == "security")
        table().setSecurityId("000001.102");
    else if (change == "side")
        table().m_side = 13;
    else if (change == "unknown")
        seq += 100000;
    const auto pendingBefore = table().pendingQueries().size();
    // Attached after the change, so signals caused by the change itself are not counted.
    QSignalSpy changed(&table(), &SplitOrderWidget::sigMaxOrderQtyChanged);
    // Must be registered before the reply is sent. Qt Test also fails the test if the message does
    // not appear, so this checks the logging too.
    if (error)
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("maximum quantity query .* failed"));
    emit MargindeskBackstage::GetInstance()->sigMaxOrderUpdate(reply(seq, account, max, error));
    QCOMPARE(cell(0, SplitOrderWidget::ColMaxQty), shown);
    QCOMPARE(changed.size(), changedSignals);
    // A reply with an unknown id must leave the waiting entries alone. In the other cases the id
    // must be gone, even where the figure was dropped.
    if (change == "unknown")
        QCOMPARE(table().pendingQueries().size(), pendingBefore);
    else
        QVERIFY(!table().pendingQueries().count(seq));

    // The same reply again changes nothing: its entry is gone.
    if (change.isEmpty() && !error) {
        // Carries 7 in place of the first maximum, so a reply applied twice would show in the
        // cell.
        emit MargindeskBackstage::GetInstance()->sigMaxOrderUpdate(reply(seq, account, 7.0));
        QCOMPARE(cell(0, SplitOrderWidget::ColMaxQty), shown);
    }
}

void tst_SplitOrderWidget::repliesThroughTheBusFillTheTable()
{
    // The answer starts from the gateway's default reply and takes id and account from the
    // request, since the table matches replies by both.
    m_link.gateway.setScript(pb::MaxOrderQtyQueryRequestMsg, [](const vextest::KalMessage &request) {
        std::optional<vextest::KalMessage> answer = vextest::TradeGateway::defaultReply(request);
        const auto &query = request.maxorderqtyqueryreq();
        auto *body = answer->mutable_maxorderqtyqueryreply();
        body->mutable_responseparams()->set_clientseqid(query.requestparams().clientseqid());
        body->mutable_responseparams()->set_fundaccount(query.requestparams().fundaccount());
        body->set_maxorderqty(query.requestparams().fundaccount() == "C702" ? 300 : 100000);
        return answer;
    });
    // Stands between the gateway's replies and the backstage signal that other tests emit by hand.
    // It has to exist before the first query goes out and stay until the last reply is in.
    MargindeskControllor endpoint(QStringLiteral("Margindesk"), nullptr);
    table().setSecurityId("600000.101");
    table().setSide(14);
    table().setOrderQty(1000);
    table().setPrice(10);
    // The replies arrive through the event loop, so wait until no query is open before looking at
    // any cell.
    QTRY_VERIFY(table().pendingQueries().empty());
    // The gateway is shared, so the script is removed for the tests that follow.
    m_link.gateway.setScript(pb::MaxOrderQtyQueryRequestMsg, {});
    QCOMPARE(cell(1, SplitOrderWidget::ColMaxQty), QStringLiteral("300"));
    QCOMPARE(cell(0, SplitOrderWidget::ColMaxQty), VexComUtils::addSpaceToIntStr("100000", 4));
    // Even split: 300 each, the middle account capped at its 300, the rest to the first.
    QCOMPARE(table().getAllocatedQty(), 1000);
    // A third of 1000 is 333, cut to 300. That places 900, and the 100 left over bring C701 to
    // 400.
    QCOMPARE(table().accounts().at("C701").allocatedQty, 400);
    QCOMPARE(table().accounts().at("C702").allocatedQty, 300);
    QCOMPARE(table().accounts().at("C703").allocatedQty, 300);
    std::vector<SplitAccountInfo> rows;
    table().getAllocatedAccounts(rows);
    QCOMPARE(int(rows.size()), 3);
    QCOMPARE(QString::fromUtf8(rows.front().fundAccount.FundAccount), QStringLiteral("C701"));
}

void tst_SplitOrderWidget::noQueryCodesRecalculate()
{
    // A reverse repo code, which the table does not query, so no reply will come to raise the
    // maxima.
    table().setSecurityId("204001.101");
    table().setOrderQty(1000);
    table().setPrice(1.5);
    QVERIFY(table().pendingQueries().empty());
    table().setSide(14);
    // Price and side 14 would each send three queries for an ordinary code; here both must send
    // none.
    QVERIFY(table().pendingQueries().empty());
    // Maxima stay 0 after the security change: nothing can be split.
    QCOMPARE(table().getAllocatedQty(), 0);
    QCOMPARE(table().getAllocatedAccountCount(), 0);
}

void tst_SplitOrderWidget::tickingAndSignals()
{
    QSignalSpy fund(&table(), &SplitOrderWidget::sigFundChanged);
    QSignalSpy margin(&table(), &SplitOrderWidget::sigMarginFundChanged);
    QSignalSpy checked(&table(), &SplitOrderWidget::sigCheckedFundAccountChanged);
    table().slotUnselectAllBtnClicked();
    // One signal for the whole action, not one for each of the three rows.
    QCOMPARE(fund.size(), 1);
    QCOMPARE(margin.size(), 1);
    QCOMPARE(checked.size(), 1);
    QVERIFY(table().getCheckedFundAccounts().isEmpty());
    QCOMPARE(table().getAllocatedAccountCount(), 0);

    // Clicking a box ticks its row.
    auto *box = qobject_cast<CheckBoxWidget *>(table().table()->cellWidget(2, 0));
    QVERIFY(box);
    box->checkBox()->click();
    QCOMPARE(table().getCheckedFundAccounts(), QStringList { "C703" });
    QCOMPARE(checked.size(), 2);

    // Side 14: no fund signals for the ticked set.
    table().setSide(14);
    table().slotSelectAllBtnClicked();
    // The count was 1 after unticking all and 2 after the click on C703. On side 14 ticking all
    // leaves it at 2, while the checked signal goes on to 3.
    QCOMPARE(fund.size(), 2);
    QCOMPARE(checked.size(), 3);
    QCOMPARE(table().getCheckedFundAccounts(), kAccounts);

    table().selectFundAccount("C702");
    QCOMPARE(table().getCheckedFundAccounts(), QStringList { "C702" });
    // The drawn box has to follow as well, not just the list of ticked accounts.
    QVERIFY(!qobject_cast<CheckBoxWidget *>(table().table()->cellWidget(0, 0))->isChecked());

    table().setSingleFundAccount("C701");
    QCOMPARE(table().getCheckedFundAccounts(), QStringList { "C701" });

    // A balance event of a ticked account on a buy page.
    table().setSide(1);
    VexBusinessData *store = VexBusinessData::GetInstance();
    TSCreditBalanceInfoField balance {};
    mdtest::setText(balance.fundAccount, "C701");
    balance.NonLiquidAvailable = 42;
    // The event below names just the account, so the new balance must be in the store before it is
    // sent.
    store->AddKalCreditFund(balance);
    // Counted after setSide(1) and the single selection, which may have sent signals of their own.
    const int before = margin.size();
    emit MargindeskBackstage::GetInstance()->creditFundUpdated({ { KEY_FUND_ACCOUNT, "C701" } });
    QCOMPARE(margin.size(), before + 1);
    QCOMPARE(cell(0, SplitOrderWidget::ColNonLiquid), QStringLiteral("42.00"));
    // C702 is not ticked at this point, so its balance must not raise the margin signal.
    emit MargindeskBackstage::GetInstance()->creditFundUpdated({ { KEY_FUND_ACCOUNT, "C702" } });
    QCOMPARE(margin.size(), before + 1);
}

void tst_SplitOrderWidget::weightEditor()
{
    table().show();
    table().slotTableItemDoubleClicked(1, SplitOrderWidget::ColWeight);
    auto *editor = qobject_cast<QLineEdit *>(table().table()->cellWidget(1, SplitOrderWidget::ColWeight));
    QVERIFY(editor);
    QCOMPARE(editor->text(), QStringLiteral("1"));
    // The typed digits have to replace the 1 already in the editor, not follow it.
    editor->selectAll();
    QTest::keyClicks(editor, "1234567890");
    // The tenth digit is refused. Nine digits stay below 2147483647, the largest 32-bit int.
    QCOMPARE(editor->text(), QStringLiteral("123456789"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCOMPARE(table().accounts().at("C702").weight, 123456789);
    QCOMPARE(cell(1, SplitOrderWidget::ColWeight), QStringLiteral("123456789"));

    table().slotTableItemDoubleClicked(1, SplitOrderWidget::ColWeight);
    // Fetch the editor again: the pointer from the first edit may no longer be valid once Return
    // has been pressed.
    editor = qobject_cast<QLineEdit *>(table().table()->cellWidget(1, SplitOrderWidget::ColWeight));
    QVERIFY(editor);
    editor->clear();
    QTest::keyClick(editor, Qt::Key_Return);
    // An empty entry falls back to weight 1 rather than 0 or the former 123456789.
    QCOMPARE(table().accounts().at("C702").weight, 1);
    QCOMPARE(cell(1, SplitOrderWidget::ColWeight), QStringLiteral("1"));

    // Other columns open no editor.
    table().slotTableItemDoubleClicked(1, SplitOrderWidget::ColAllocated);
    QVERIFY(!table().table()->cellWidget(1, SplitOrderWidget::ColAllocated));
}

void tst_SplitOrderWidget::splitFollowsTheCombo()
{
    table().setSecurityId("600000.101");
    table().setSide(14);
    table().setPrice(10);
    // The maxima are far above the quantities used below, so no cap disturbs the shares. 1200 over
    // three accounts is then 400 each.
    answerAll({ { "C701", 1000000.0 }, { "C702", 1000000.0 }, { "C703", 1000000.0 } });
    table().setOrderQty(1200);
    QCOMPARE(table().accounts().at("C701").allocatedQty, 400);

    // By available amount: 100,000, 200,000 and 300,000.
    table().findChild<QComboBox *>("comboBox_splitOrderType")->setCurrentIndex(2);
    // The amounts add up to 600,000, so C701 gets 1200 * 100,000 / 600,000 = 200, and the others
    // two and three times that.
    QCOMPARE(table().accounts().at("C701").allocatedQty, 200);
    QCOMPARE(table().accounts().at("C702").allocatedQty, 400);
    QCOMPARE(table().accounts().at("C703").allocatedQty, 600);

    // Ratio mode: half of each maximum, whatever the total.
    table().setMaxQtyRatio(0.5);
    // Setting a ratio switches the mode on by itself; no call to setRatioMode(true) is needed.
    QVERIFY(table().ratioMode);
    // isHidden() and not isVisible(): the table is not shown in this test, so isVisible() would be
    // false for the combo in either mode.
    QVERIFY(table().findChild<QComboBox *>("comboBox_splitOrderType")->isHidden());
    // 0.5 * 1000000, although the order quantity is still 1200.
    QCOMPARE(table().accounts().at("C703").allocatedQty, 500000);

    // No price: nothing allocated, no maxima.
    table().setRatioMode(false);
    // Leaves ratio mode first, so that the zeros below come from the missing price. The earlier
    // maxima of 1000000 must not survive it either.
    table().setPrice(0);
    table().setOrderQty(1200);
    QCOMPARE(table().getAllocatedQty(), 0);
    QCOMPARE(table().getTotalMaxOrderQty(), 0);
}

// The tests share one process and run in the order of their declaration. The moc file is included
// below because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(tst_SplitOrderWidget)
#include "tst_splitorderwidget.moc"
