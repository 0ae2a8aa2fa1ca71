// The new stock and new bond pages and the desk's guide: the fund account lists and their refill on a login,
// the refresh and subscribe buttons (a declined confirmation sends nothing), the cursors of each page, the guide
// entries as a table of pages, the new-issue pages built on first use with their queries sent once, and the
// main road over the loopback gateway: offers shown with their quotas, ticked rows subscribed.

#include "MultiacctdeskFixture.h"

#include <HVMessageBox.h>
#include <KalDataInit.h>
#include <LeftGuideWidget.h>
#include <MessageIdentifiers.h>
#include <MsgCenter.h>
#include <MulAccountTradeSignalCenter.h>
#include <MulAccountTransWidget.h>
#include <SqliteInterface.h>
#include <newissue/DistributeNumberSearchForm.h>
#include <newissue/IssueInfoTable.h>
#include <newissue/LottertSearchForm.h>
#include <newissue/NewBond.h>
#include <newissue/NewStock.h>
#include <newissue/NspModuleControllor.h>
#include <newissue/SignalCenter.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include <atomic>
#include <memory>

using namespace multiacctdesk;
namespace pb = com::halvanesec::trellon::plenwise::model;

namespace {

// Answers the next message box with the named button ("btnLeft" confirms, "" closes it); keeps its text.
void answerNextBox(const QString &button, QString *text = nullptr)
{
    auto *timer = new QTimer;
    timer->setInterval(2);
    QObject::connect(timer, &QTimer::timeout, [timer, button, text] {
        auto *box = qobject_cast<HVMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        if (text) {
            QStringList parts;
            for (QLabel *label : box->findChildren<QLabel *>())
                parts << label->text();
            *text = parts.join(QLatin1Char('|'));
        }
        if (button.isEmpty())
            box->close();
        else
            box->findChild<QPushButton *>(button)->click();
    });
    timer->start();
}

QStringList comboItems(const QComboBox *combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

// The new-stock or new-bond page of a multi-account desk on screen, and its rows as a trader reads them: by
// security code, the ticks as x (ticked) and - (not) in the order of the codes given.
struct IssuePage
{
    explicit IssuePage(bool bond)
    {
        desk.resize(1400, 800);
        desk.show();
        desk.slotGuideTypeChanged(bond ? 9 : 8);
        page = bond ? static_cast<QWidget *>(desk.newBondPage()) : desk.newStockPage();
        model
            = bond ? static_cast<IssueInfoModel *>(desk.newBondPage()->bondModel()) : desk.newStockPage()->stockModel();
        table = page ? page->findChild<QTableView *>(bond ? "tableView_Bond" : "tableView_stock") : nullptr;
    }
    int rowOf(const QString &code) const
    {
        for (int r = 0; r < model->rowCount(); ++r) {
            if (model->index(r, 3).data().toString() == code)
                return r;
        }
        return -1;
    }
    QString cell(const QString &code, int column) const { return model->index(rowOf(code), column).data().toString(); }
    QString ticks(const QStringList &codes) const
    {
        QString out;
        for (const QString &code : codes)
            out += model->index(rowOf(code), 0).data(IssueCheckRole).toInt() == 2 ? QLatin1Char('x') : QLatin1Char('-');
        return out;
    }

    MulAccountTransWidget desk;
    QWidget *page = nullptr;
    IssueInfoModel *model = nullptr;
    QTableView *table = nullptr;
};

// The gateway's answer to a quota query: 5000 in Shanghai (1000 of it for the science board), 2000 in Shenzhen.
std::optional<vextest::KalMessage> quotaReply(const vextest::KalMessage &request)
{
    std::optional<vextest::KalMessage> reply = vextest::TradeGateway::defaultReply(request);
    auto *m = reply->mutable_newsharespurchasequotareply();
    m->mutable_responseparams()->set_fundaccount(request.newsharespurchasequotaquery().requestparams().fundaccount());
    auto *sh = m->add_purchasequotaitems();
    sh->set_marketcode(pb::MarketCode(101));
    sh->set_appquota(5000);
    sh->set_kcbpurchasequota(1000);
    auto *sz = m->add_purchasequotaitems();
    sz->set_marketcode(pb::MarketCode(102));
    sz->set_appquota(2000);
    return reply;
}

// The gateway takes every subscription.
std::optional<vextest::KalMessage> purchaseReply(const vextest::KalMessage &request)
{
    std::optional<vextest::KalMessage> reply = vextest::TradeGateway::defaultReply(request);
    const auto &req = request.newsharespurchaserequest();
    auto *m = reply->mutable_newsharespurchasereply();
    m->mutable_responseparams()->set_fundaccount(req.requestparams().fundaccount());
    m->set_securitycode(req.securitycode());
    return reply;
}

// The gateway's answer to a new-issue query: Shanghai stocks but the last, which is Shenzhen.
vextest::KalMessage issuesReply(const vextest::KalMessage &query, const QStringList &codes)
{
    vextest::KalMessage reply = *vextest::TradeGateway::defaultReply(query);
    auto *m = reply.mutable_newsharesinforeply();
    m->mutable_responseparams()->set_fundaccount(query.newsharesinfoquery().requestparams().fundaccount());
    m->set_securitytype(query.newsharesinfoquery().securitytype());
    for (int i = 0; i < codes.size(); ++i) {
        auto *item = m->add_newsharesinfoitem();
        item->set_securitycode(codes.at(i).toStdString());
        item->set_securityname("新" + codes.at(i).toStdString());
        item->set_marketcode(pb::MarketCode(i + 1 < codes.size() ? 101 : 102));
        item->set_maxvolume(9000);
        item->set_minvolume(500);
        item->set_price(10.5);
        item->set_issuedate(20261218);
        item->set_securitytype(pb::SecurityType(2));
    }
    return reply;
}

QVariantMap login(const QString &account, int error = 0)
{
    return { { KEY_ERROR_CODE, error }, { KEY_FUND_ACCOUNT, account } };
}

} // namespace

class tst_NewIssuePages : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    matest::TradeLink m_link;

    SignalCenter *hub() { return SignalCenter::GetInstance(); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        ClientConfig::setFilePath(m_dir.filePath("config.ini"));
        SqliteInterface::GetInstance()->setDatabasePath(m_dir.filePath("HalvaneKal.db"));
        QVERIFY(SqliteInterface::GetInstance()->init());
        QVERIFY(m_link.start());
        MsgCenter::GetInstance()->Start();
    }
    void init()
    {
        VexBusinessData::GetInstance()->ClearAll();
        matest::setUser("trader1");
    }
    void cleanupTestCase() { SqliteInterface::GetInstance()->shutdown(); }

    void fundAccountLists();
    void loginRefill();
    void buttons();
    void cursorsPerPage();
    void guideToPage_data();
    void guideToPage();
    void newIssuePagesBuiltOnce();
    void subscribeOverTheGateway();
    void lateAnswerOfAnEarlierQuery();
    void answersKeepTicksAndQuantities_data();
    void answersKeepTicksAndQuantities();
    void editsOutliveALostRound_data();
    void editsOutliveALostRound();
};

void tst_NewIssuePages::fundAccountLists()
{
    {
        NewStock stock;
        NewBond bond;
        QCOMPARE(comboItems(stock.findChild<QComboBox *>("comboBox_fund")), QStringList { "全部" });
        QCOMPARE(comboItems(bond.findChild<QComboBox *>("comboBox_fundAccount")), QStringList { "全部" });
        QCOMPARE(stock.fundAccountModel()->rowCount(), 0);
    }
    matest::addIpoAccount("10880001", "0");
    matest::addIpoAccount("10880002", "0", false);
    NewStock stock;
    QCOMPARE(
        comboItems(stock.findChild<QComboBox *>("comboBox_fund")), QStringList({ "全部", "10880001", "10880002" }));
    StockFundAccountModel *quotas = stock.fundAccountModel();
    QCOMPARE(quotas->rowCount(), 2);
    QCOMPARE(quotas->columnCount(), 5);
    // No quota reply yet: zeros; then the published quotas, an older entry kept for an account left out.
    QCOMPARE(quotas->index(1, 1).data().toInt(), 0);
    emit hub()->signalUpdateFundAccount({ { "10880001", { "10880001", 5000, 3000, 500 } } });
    emit hub()->signalUpdateFundAccount({ { "10880002", { "10880002", 1, 2, 3 } } });
    QCOMPARE(quotas->index(0, 1).data().toInt(), 5000);
    QCOMPARE(quotas->index(0, 2).data().toInt(), 3000);
    QCOMPARE(quotas->index(0, 3).data().toInt(), 500);
    QCOMPARE(quotas->index(1, 3).data().toInt(), 3);
    QVERIFY(!quotas->index(0, 4).data().isValid());
    QCOMPARE(quotas->headerData(3, Qt::Horizontal).toString(), QStringLiteral("科创板额度（股）"));
}

void tst_NewIssuePages::loginRefill()
{
    matest::addIpoAccount("10880001", "0");
    matest::addIpoAccount("10880002", "0");
    NewStock stock;
    NewBond bond;
    auto *stockCombo = stock.findChild<QComboBox *>("comboBox_fund");
    auto *bondCombo = bond.findChild<QComboBox *>("comboBox_fundAccount");
    stockCombo->setCurrentIndex(2);
    bondCombo->setCurrentIndex(1);
    QSignalSpy filtered(hub(), &SignalCenter::signalStockValidFundChanged);
    QSignalSpy quotaQueries(hub(), &SignalCenter::signalSendQueryNewShareQuota);
    MulAccountTradeSignalCenter *desk = MulAccountTradeSignalCenter::GetInstance();

    // A failed login, or one of an account that takes no subscriptions, changes nothing.
    matest::addIpoAccount("10880003", "0");
    emit desk->sigFundAccountLogin(login("10880003", -1));
    emit desk->sigFundAccountLogin(login("10889999"));
    QCOMPARE(stockCombo->count(), 3);
    QVERIFY(quotaQueries.isEmpty());

    // A subscription account logs in: both lists refilled, the selection kept, no filter signal, quotas asked.
    emit desk->sigFundAccountLogin(login("10880003"));
    QCOMPARE(comboItems(stockCombo).size(), 4);
    QCOMPARE(stockCombo->currentText(), QStringLiteral("10880002"));
    QCOMPARE(bondCombo->currentText(), QStringLiteral("10880001"));
    QCOMPARE(stock.fundAccountModel()->rowCount(), 3);
    QCOMPARE(quotaQueries.size(), 1);
    QVERIFY(filtered.isEmpty());

    // The selected account is gone: "全部" becomes current, still without a filter signal; the combo then works.
    VexBusinessData::GetInstance()->ClearAll();
    matest::addIpoAccount("10880001", "0");
    emit desk->sigFundAccountLogin(login("10880001"));
    QCOMPARE(stockCombo->currentText(), QStringLiteral("全部"));
    QVERIFY(filtered.isEmpty());
    stockCombo->setCurrentIndex(1);
    QCOMPARE(filtered.size(), 1);
    QCOMPARE(filtered.first().first().toString(), QStringLiteral("10880001"));
}

void tst_NewIssuePages::buttons()
{
    NewStock stock;
    NewBond bond;
    QStringList heard;
    QObject context;
    connect(hub(), &SignalCenter::signalResetStockFirstTime, &context, [&] { heard << "reset stocks"; });
    connect(hub(), &SignalCenter::signalResetBondFirstTime, &context, [&] { heard << "reset bonds"; });
    connect(hub(), &SignalCenter::signalSendQueryNewShareQuota, &context, [&] { heard << "quotas"; });
    connect(hub(), &SignalCenter::signalSendQueryAllStockInfo, &context,
        [&](TSSecurityTypeEnum type) { heard << QStringLiteral("issues %1").arg(int(type)); });
    connect(hub(), &SignalCenter::signalStockSendNewSharePurchaseModel, &context, [&] { heard << "buy stocks"; });
    connect(hub(), &SignalCenter::signalBondSendNewSharePurchaseModel, &context, [&] { heard << "buy bonds"; });
    // The buttons are styled by their new names and still connected.
    QTest::mouseClick(stock.findChild<QPushButton *>("btnCommon"), Qt::LeftButton);
    QCOMPARE(heard, QStringList({ "reset stocks", "quotas", "issues 2" }));
    heard.clear();
    QTest::mouseClick(bond.findChild<QPushButton *>("btnCommon"), Qt::LeftButton);
    QCOMPARE(heard, QStringList({ "reset bonds", "issues 4" }));
    heard.clear();

    // Subscribe asks first: closing the box or declining sends nothing; confirming sends.
    QString text;
    answerNextBox(QString(), &text);
    QTest::mouseClick(stock.findChild<QPushButton *>("btnCommon1"), Qt::LeftButton);
    QVERIFY2(text.contains(QStringLiteral("是否确认申购？")), qPrintable(text));
    answerNextBox("btnRight");
    QTest::mouseClick(bond.findChild<QPushButton *>("btnCommon1"), Qt::LeftButton);
    QVERIFY(heard.isEmpty());
    answerNextBox("btnLeft");
    QTest::mouseClick(stock.findChild<QPushButton *>("btnCommon1"), Qt::LeftButton);
    answerNextBox("btnLeft");
    QTest::mouseClick(bond.findChild<QPushButton *>("btnCommon1"), Qt::LeftButton);
    QCOMPARE(heard, QStringList({ "buy stocks", "buy bonds" }));
}

void tst_NewIssuePages::cursorsPerPage()
{
    NewStock stock;
    NewBond bond;
    emit hub()->signalStockCursorChanged(1);
    QCOMPARE(stock.cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(bond.cursor().shape(), Qt::ArrowCursor);
    emit hub()->signalBondCursorChanged(2);
    QCOMPARE(bond.cursor().shape(), Qt::ForbiddenCursor);
    QCOMPARE(stock.cursor().shape(), Qt::PointingHandCursor);
    emit hub()->signalStockCursorChanged(7);
    QCOMPARE(stock.cursor().shape(), Qt::ArrowCursor);
}

void tst_NewIssuePages::guideToPage_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("page");
    QTest::newRow("买入") << "买入"
                          << "pageTrade";
    QTest::newRow("持仓") << "持仓"
                          << "pageTrade";
    QTest::newRow("新股申购") << "新股申购"
                              << "NewStock";
    QTest::newRow("新债申购") << "新债申购"
                              << "NewBond";
    QTest::newRow("配号查询") << "配号查询"
                              << "DistributeNumberSearchForm";
    QTest::newRow("中签查询") << "中签查询"
                              << "LottertSearchForm";
    QTest::newRow("a group entry changes nothing") << "新股新债"
                                                   << "NewBond";
}

void tst_NewIssuePages::guideToPage()
{
    QFETCH(QString, entry);
    QFETCH(QString, page);
    MulAccountTransWidget desk;
    desk.resize(1400, 800);
    desk.show();
    QVERIFY(QTest::qWaitForWindowExposed(&desk, vextest::waitBound()));
    QTreeWidget *tree = desk.guide()->tree();
    if (page == QLatin1String("NewBond")) // the group row is tried after another page is showing
        desk.slotGuideTypeChanged(9);
    const QList<QTreeWidgetItem *> items = tree->findItems(entry, Qt::MatchExactly | Qt::MatchRecursive);
    QCOMPARE(items.size(), 1);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(items.first()).center());
    QCOMPARE(desk.stack()->currentWidget()->objectName(), page);
}

void tst_NewIssuePages::newIssuePagesBuiltOnce()
{
    matest::addIpoAccount("10880001", "0");
    matest::addIpoAccount("10880002", "0");
    m_link.gateway.setScript(
        pb::NewSharesInfoQueryMsg, [](const vextest::KalMessage &) { return std::optional<vextest::KalMessage>(); });
    m_link.gateway.setScript(pb::NewSharesPurchaseQuotaQueryMsg,
        [](const vextest::KalMessage &) { return std::optional<vextest::KalMessage>(); });
    m_link.gateway.setScript(pb::NewSharesMatchingNoQueryMsg,
        [](const vextest::KalMessage &) { return std::optional<vextest::KalMessage>(); });
    NspModuleControllor nsp(QStringLiteral("NewSecuritiesPurchase"));
    nsp.init();
    MulAccountTransWidget desk;
    const int infos = m_link.gateway.receivedCount(pb::NewSharesInfoQueryMsg);
    const int quotas = m_link.gateway.receivedCount(pb::NewSharesPurchaseQuotaQueryMsg);
    const int numbers = m_link.gateway.receivedCount(pb::NewSharesMatchingNoQueryMsg);
    for (int i = 0; i < 2; ++i) {
        desk.slotGuideTypeChanged(8);
        desk.slotGuideTypeChanged(9);
        desk.slotGuideTypeChanged(10);
        desk.slotGuideTypeChanged(1);
    }
    QVERIFY(desk.newStockPage() && desk.newBondPage() && desk.distributeNumberPage());
    QCOMPARE(desk.findChildren<NewStock *>().size(), 1);
    // Stocks and bonds for two accounts, quotas for two, allotment numbers for two: each once.
    QTRY_COMPARE(m_link.gateway.receivedCount(pb::NewSharesInfoQueryMsg), infos + 4);
    QTRY_COMPARE(m_link.gateway.receivedCount(pb::NewSharesPurchaseQuotaQueryMsg), quotas + 2);
    QTRY_COMPARE(m_link.gateway.receivedCount(pb::NewSharesMatchingNoQueryMsg), numbers + 2);
    QTest::qWait(0);
    QCOMPARE(m_link.gateway.receivedCount(pb::NewSharesInfoQueryMsg), infos + 4);
    QCOMPARE(m_link.gateway.receivedCount(pb::NewSharesMatchingNoQueryMsg), numbers + 2);
}

void tst_NewIssuePages::subscribeOverTheGateway()
{
    matest::addIpoAccount("10880001", "0");
    // Issues: a Shanghai share, a STAR share and a Shenzhen share; quotas per market.
    m_link.gateway.setScript(pb::NewSharesInfoQueryMsg, [](const vextest::KalMessage &request) {
        std::optional<vextest::KalMessage> reply = vextest::TradeGateway::defaultReply(request);
        auto *m = reply->mutable_newsharesinforeply();
        m->mutable_responseparams()->set_fundaccount(request.newsharesinfoquery().requestparams().fundaccount());
        m->set_securitytype(request.newsharesinfoquery().securitytype());
        const struct
        {
            const char *code;
            int market;
            double max;
        } issues[] = { { "732001", 101, 9000 }, { "787001", 101, 3500 }, { "301001", 102, 400 } };
        for (const auto &issue : issues) {
            auto *item = m->add_newsharesinfoitem();
            item->set_securitycode(issue.code);
            item->set_securityname(std::string("新股") + issue.code);
            item->set_marketcode(pb::MarketCode(issue.market));
            item->set_maxvolume(issue.max);
            item->set_minvolume(500);
            item->set_price(10.5);
            item->set_issuedate(20261218);
            item->set_securitytype(pb::SecurityType(2));
        }
        return reply;
    });
    m_link.gateway.setScript(pb::NewSharesPurchaseQuotaQueryMsg, &quotaReply);
    m_link.gateway.setScript(pb::NewSharesPurchaseRequestMsg, &purchaseReply);
    NspModuleControllor nsp(QStringLiteral("NewSecuritiesPurchase"));
    nsp.init();
    QObject::disconnect(hub(), &SignalCenter::signalHvMessageBox, &nsp, nullptr);
    QSignalSpy summaries(hub(), &SignalCenter::signalHvMessageBox);
    MulAccountTransWidget desk;
    desk.resize(1400, 800);
    desk.show();
    desk.slotGuideTypeChanged(8);
    NewStock *page = desk.newStockPage();
    QVERIFY(page);
    QTRY_COMPARE(page->stockModel()->rowCount(), 3);
    // The quotas reach the quantities (the order of quota and issue replies does not matter).
    QTRY_COMPARE(page->stockModel()->index(0, 5).data().toString() + " "
            + page->stockModel()->index(1, 5).data().toString() + " "
            + page->stockModel()->index(2, 5).data().toString(),
        QStringLiteral("5000 1000 400"));
    QTRY_COMPARE(page->fundAccountModel()->index(0, 2).data().toInt(), 2000);
    // Untick the STAR share and subscribe the other two.
    QTableView *table = page->findChild<QTableView *>("tableView_stock");
    const QRect box = IssueInfoDelegate::checkBoxRect(table->visualRect(page->stockModel()->index(1, 0)));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, box.center());
    const int before = m_link.gateway.receivedCount(pb::NewSharesPurchaseRequestMsg);
    QSignalSpy infoReplies(hub(), &SignalCenter::signalOnQueryAllStockInfo);
    QSignalSpy quotaReplies(hub(), &SignalCenter::signalOnQueryAllFundsQuoto);
    answerNextBox("btnLeft");
    QTest::mouseClick(page->findChild<QPushButton *>("btnCommon1"), Qt::LeftButton);
    QTRY_COMPARE(m_link.gateway.receivedCount(pb::NewSharesPurchaseRequestMsg), before + 2);
    QStringList sent;
    for (int n = before + 1; n <= before + 2; ++n) {
        const auto message = m_link.gateway.waitForMessage(pb::NewSharesPurchaseRequestMsg, n);
        QVERIFY(message);
        const auto &req = message->envelope.newsharespurchaserequest();
        sent << QStringLiteral("%1 %2 %3")
                    .arg(QString::fromStdString(req.securitycode()))
                    .arg(req.marketcode())
                    .arg(req.entrustquantity());
    }
    QCOMPARE(sent, QStringList({ "732001 101 5000", "301001 102 400" }));
    QTRY_COMPARE(summaries.size(), 1);
    QCOMPARE(summaries.first().first().toString(), QStringLiteral("申购成功数量：2；\n申购失败数量：0。"));
    // The summary's re-queries are answered before the row ends (the quotas come one market at a time): their
    // answers belong to no later row.
    QTRY_VERIFY(!infoReplies.isEmpty() && quotaReplies.size() >= 2);
    for (int type : { pb::NewSharesInfoQueryMsg, pb::NewSharesPurchaseQuotaQueryMsg, pb::NewSharesPurchaseRequestMsg })
        m_link.gateway.setScript(type, {});
}

// An earlier query's answer that comes in late, during the page's own query, must not stand for the page's own
// answer: the page ends showing the newest one.
void tst_NewIssuePages::lateAnswerOfAnEarlierQuery()
{
    matest::addIpoAccount("10880001", "0");
    m_link.gateway.setScript(
        pb::NewSharesInfoQueryMsg, [](const vextest::KalMessage &) { return std::optional<vextest::KalMessage>(); });
    NspModuleControllor nsp(QStringLiteral("NewSecuritiesPurchase"));
    nsp.init();
    QObject::disconnect(hub(), &SignalCenter::signalNspMessageBox, &nsp, nullptr);
    QSignalSpy infoReplies(hub(), &SignalCenter::signalOnQueryAllStockInfo);
    const int queries = m_link.gateway.receivedCount(pb::NewSharesInfoQueryMsg);
    MulAccountTransWidget desk;
    desk.slotGuideTypeChanged(8);
    NewStock *page = desk.newStockPage();
    QVERIFY(page);
    const auto query = m_link.gateway.waitForMessage(pb::NewSharesInfoQueryMsg, queries + 1);
    QVERIFY(query);
    // The earlier query's answer (three issues) first, shown while the page's own query is out.
    vextest::KalMessage late = issuesReply(query->envelope, { "732001", "787001", "301001" });
    const long long seq = std::stoll(query->envelope.newsharesinfoquery().requestparams().clientseqid());
    late.mutable_newsharesinforeply()->mutable_responseparams()->set_clientseqid(std::to_string(seq - 1));
    m_link.gateway.send(late);
    QTRY_COMPARE(page->stockModel()->rowCount(), 3);
    // Then the page's own answer, four issues.
    m_link.gateway.send(issuesReply(query->envelope, { "732001", "732002", "787001", "301001" }));
    QTRY_COMPARE(infoReplies.size(), 2);
    QTRY_COMPARE(page->stockModel()->rowCount(), 4);
    m_link.gateway.setScript(pb::NewSharesInfoQueryMsg, {});
}

void tst_NewIssuePages::answersKeepTicksAndQuantities_data()
{
    QTest::addColumn<bool>("bond");
    QTest::addColumn<QStringList>("codes"); // four issues: two Shanghai, a third Shanghai one, one Shenzhen
    QTest::addColumn<int>("full"); // the quantity the first row asks for
    QTest::addColumn<int>("edited"); // what the trader types into the second row
    QTest::newRow("new stock page") << false << QStringList { "732001", "732002", "787001", "301001" } << 5000 << 1500;
    QTest::newRow("new bond page") << true << QStringList { "783001", "783002", "783003", "123001" } << 1000 << 300;
}

// After a subscription is answered (its purchased mark, the summary and the re-queries that follow), the rows the
// trader unticked stay unticked and the quantity typed stays; a second click sends only what is ticked anew.
void tst_NewIssuePages::answersKeepTicksAndQuantities()
{
    QFETCH(bool, bond);
    QFETCH(QStringList, codes);
    QFETCH(int, full);
    QFETCH(int, edited);
    matest::addIpoAccount("10880001", "0");
    const int type = bond ? 4 : 2;
    m_link.gateway.setScript(pb::NewSharesInfoQueryMsg, [codes, type](const vextest::KalMessage &request) {
        std::optional<vextest::KalMessage> reply = vextest::TradeGateway::defaultReply(request);
        auto *m = reply->mutable_newsharesinforeply();
        m->mutable_responseparams()->set_fundaccount(request.newsharesinfoquery().requestparams().fundaccount());
        m->set_securitytype(request.newsharesinfoquery().securitytype());
        if (int(request.newsharesinfoquery().securitytype()) != type)
            return reply;
        for (int i = 0; i < codes.size(); ++i) {
            auto *item = m->add_newsharesinfoitem();
            item->set_securitycode(codes.at(i).toStdString());
            item->set_securityname("新" + codes.at(i).toStdString());
            item->set_marketcode(pb::MarketCode(i < 3 ? 101 : 102));
            item->set_maxvolume(type == 4 ? 1000 : 9000);
            item->set_minvolume(type == 4 ? 10 : 500);
            item->set_price(type == 4 ? 100 : 10.5);
            item->set_issuedate(20261218);
            item->set_securitytype(pb::SecurityType(type));
        }
        return reply;
    });
    m_link.gateway.setScript(pb::NewSharesPurchaseQuotaQueryMsg, &quotaReply);
    m_link.gateway.setScript(pb::NewSharesPurchaseRequestMsg, &purchaseReply);
    NspModuleControllor nsp(QStringLiteral("NewSecuritiesPurchase"));
    nsp.init();
    QObject::disconnect(hub(), &SignalCenter::signalHvMessageBox, &nsp, nullptr);
    QSignalSpy summaries(hub(), &SignalCenter::signalHvMessageBox);
    QSignalSpy fullRefreshes(hub(), bond ? &SignalCenter::signalUpdateBondInfo : &SignalCenter::signalUpdateStockInfo);
    QSignalSpy infoReplies(hub(), &SignalCenter::signalOnQueryAllStockInfo);
    QSignalSpy quotas(hub(), &SignalCenter::signalUpdateFundAccount);
    IssuePage on(bond);
    QWidget *page = on.page;
    QVERIFY(page);
    IssueInfoModel *model = on.model;
    QTableView *table = on.table;
    QVERIFY(table);
    QTRY_COMPARE(model->rowCount(), 4);
    QTRY_COMPARE(on.cell(codes.at(0), 5), QString::number(full));
    QCOMPARE(on.ticks(codes), QStringLiteral("xxxx"));
    const int refreshesAtStart = fullRefreshes.size();

    // The trader types a quantity into the second row and unticks the last two.
    const QModelIndex qty = model->index(on.rowOf(codes.at(1)), 5);
    table->edit(qty);
    auto *spin = table->viewport()->findChild<QSpinBox *>();
    QVERIFY(spin);
    spin->selectAll();
    QTest::keyClicks(spin, QString::number(edited));
    QTest::keyClick(spin, Qt::Key_Return);
    QTRY_COMPARE(on.cell(codes.at(1), 5), QString::number(edited));
    for (const QString &code : { codes.at(2), codes.at(3) }) {
        const QRect box = IssueInfoDelegate::checkBoxRect(table->visualRect(model->index(on.rowOf(code), 0)));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, box.center());
    }
    QCOMPARE(on.ticks(codes), QStringLiteral("xx--"));

    const auto sentSince = [this](int before, int count) {
        QStringList sent;
        for (int n = before + 1; n <= before + count; ++n) {
            const auto message = m_link.gateway.waitForMessage(pb::NewSharesPurchaseRequestMsg, n);
            if (!message)
                return QStringList { "missing" };
            const auto &req = message->envelope.newsharespurchaserequest();
            sent << QStringLiteral("%1 %2").arg(QString::fromStdString(req.securitycode())).arg(req.entrustquantity());
        }
        return sent;
    };
    int before = m_link.gateway.receivedCount(pb::NewSharesPurchaseRequestMsg);
    const int infoQueries = m_link.gateway.receivedCount(pb::NewSharesInfoQueryMsg);
    const int infoRepliesBefore = infoReplies.size();
    const int quotasBefore = quotas.size();
    answerNextBox("btnLeft");
    QTest::mouseClick(page->findChild<QPushButton *>("btnCommon1"), Qt::LeftButton);
    QTRY_COMPARE(m_link.gateway.receivedCount(pb::NewSharesPurchaseRequestMsg), before + 2);
    QCOMPARE(sentSince(before, 2),
        QStringList({ codes.at(0) + " " + QString::number(full), codes.at(1) + " " + QString::number(edited) }));
    QTRY_COMPARE(summaries.size(), 1);
    QCOMPARE(summaries.first().first().toString(), QStringLiteral("申购成功数量：2；\n申购失败数量：0。"));

    // The purchased marks arrive, the summary's re-queries are answered: nothing is ticked anew, nothing retyped.
    QTRY_COMPARE(on.cell(codes.at(0), 9), QString::number(full));
    QTRY_COMPARE(on.cell(codes.at(1), 9), QString::number(edited));
    QTRY_VERIFY(m_link.gateway.receivedCount(pb::NewSharesInfoQueryMsg) > infoQueries);
    QTRY_VERIFY(infoReplies.size() > infoRepliesBefore);
    QTRY_VERIFY(quotas.size() > quotasBefore);
    QCOMPARE(on.ticks(codes), QStringLiteral("xx--"));
    QCOMPARE(on.cell(codes.at(1), 5), QString::number(edited));
    QCOMPARE(fullRefreshes.size(), refreshesAtStart);

    // A second click sends only the row ticked anew; the bought rows are named, not sent again.
    const QRect box = IssueInfoDelegate::checkBoxRect(table->visualRect(model->index(on.rowOf(codes.at(3)), 0)));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, box.center());
    QCOMPARE(on.ticks(codes), QStringLiteral("xx-x"));
    before = m_link.gateway.receivedCount(pb::NewSharesPurchaseRequestMsg);
    const int infoRepliesAfter = infoReplies.size();
    QSignalSpy quotaReplies(hub(), &SignalCenter::signalOnQueryAllFundsQuoto);
    answerNextBox("btnLeft");
    QTest::mouseClick(page->findChild<QPushButton *>("btnCommon1"), Qt::LeftButton);
    QTRY_COMPARE(summaries.size(), 2);
    QCOMPARE(m_link.gateway.receivedCount(pb::NewSharesPurchaseRequestMsg), before + 1);
    QCOMPARE(sentSince(before, 1), QStringList { codes.at(3) + " " + on.cell(codes.at(3), 5) });
    QVERIFY2(summaries.last().first().toString().contains(QStringLiteral("未发送数量：2")),
        qPrintable(summaries.last().first().toString()));
    // The row ends when that summary's re-queries are answered (the quotas come one market at a time).
    QTRY_VERIFY(infoReplies.size() > infoRepliesAfter && quotaReplies.size() >= 2);
    for (int t : { pb::NewSharesInfoQueryMsg, pb::NewSharesPurchaseQuotaQueryMsg, pb::NewSharesPurchaseRequestMsg })
        m_link.gateway.setScript(t, {});
}

void tst_NewIssuePages::editsOutliveALostRound_data()
{
    QTest::addColumn<bool>("bond");
    QTest::addColumn<QStringList>("codes"); // three Shanghai issues, then a Shenzhen one
    QTest::addColumn<int>("full"); // the quantity the first row asks for
    QTest::addColumn<int>("edited"); // what the trader types into the second row
    QTest::addColumn<bool>("loginFirst"); // the account's login (its lists built) came before the page was opened
    const QStringList stocks { "732001", "732002", "787001", "301001" };
    const QStringList bonds { "783001", "783002", "783003", "123001" };
    QTest::newRow("new stock page") << false << stocks << 5000 << 1500 << false;
    QTest::newRow("new bond page") << true << bonds << 1000 << 500 << false;
    QTest::newRow("new bond page opened after a login") << true << bonds << 1000 << 500 << true;
}

// The page opens while the gateway answers nothing: its round is lost. The re-login's own queries fill the page
// (also when an earlier login built the lists before there was a page to show them); from then on no answer builds
// the lists anew (the lost round's own coming in late, a further re-login, a purchase summary's re-queries): what
// the trader typed and unticked stays, and a second subscription sends only the ticked rows with their quantities.
// A refresh still rebuilds.
void tst_NewIssuePages::editsOutliveALostRound()
{
    QFETCH(bool, bond);
    QFETCH(QStringList, codes);
    QFETCH(int, full);
    QFETCH(int, edited);
    QFETCH(bool, loginFirst);
    const QString account = QStringLiteral("10880001");
    matest::addIpoAccount(account.toLatin1(), "0");
    const int type = bond ? 4 : 2;
    // The gateway is down until the test says otherwise; the queries it left unanswered are counted. Shared with
    // the gateway's thread, which outlives this function.
    static std::atomic<bool> answering;
    static std::atomic<int> unanswered;
    answering = false;
    unanswered = 0;
    m_link.gateway.setScript(pb::NewSharesInfoQueryMsg, [codes, type](const vextest::KalMessage &request) {
        if (!answering) {
            ++unanswered;
            return std::optional<vextest::KalMessage>();
        }
        vextest::KalMessage reply = issuesReply(request, {});
        if (int(request.newsharesinfoquery().securitytype()) != type)
            return std::optional<vextest::KalMessage>(reply);
        reply = issuesReply(request, codes);
        for (auto &item : *reply.mutable_newsharesinforeply()->mutable_newsharesinfoitem()) {
            item.set_securitytype(pb::SecurityType(type));
            if (type == 4) {
                item.set_maxvolume(1000);
                item.set_minvolume(10);
            }
        }
        return std::optional<vextest::KalMessage>(reply);
    });
    m_link.gateway.setScript(pb::NewSharesPurchaseQuotaQueryMsg, [](const vextest::KalMessage &request) {
        if (!answering) {
            ++unanswered;
            return std::optional<vextest::KalMessage>();
        }
        return quotaReply(request);
    });
    m_link.gateway.setScript(pb::NewSharesPurchaseRequestMsg, &purchaseReply);
    NspModuleControllor nsp(QStringLiteral("NewSecuritiesPurchase"));
    nsp.init();
    QObject::disconnect(hub(), &SignalCenter::signalHvMessageBox, &nsp, nullptr);
    QObject::disconnect(hub(), &SignalCenter::signalNspMessageBox, &nsp, nullptr);
    QSignalSpy summaries(hub(), &SignalCenter::signalHvMessageBox);
    QSignalSpy infoReplies(hub(), &SignalCenter::signalOnQueryAllStockInfo);
    // A barrier: a quota of an account without lists, its amount the barrier's generation. The backstage's tick
    // that first carries it carries every list an answer taken in before it has built, but publishes its kinds in
    // the order they became pending: a quota answered earlier (the re-login's) goes out before the lists. A second
    // marker is taken in only once that tick is over, so its publication, seen on this thread, comes after all of
    // that tick's; no other publication stands for it.
    QObject context;
    int generation = 0;
    int passed = 0;
    connect(hub(), &SignalCenter::signalUpdateFundAccount, &context,
        [&](const QMap<QString, StockFundAccountInfo> &quotas) { passed = quotas.value("10889999").shQuota; });
    const auto marked = [&] {
        ++generation;
        emit hub()->signalOnQueryAllFundsQuoto({ { KEY_MSG_TYPE, MSG_NEW_SHARES_QUOTA_REPLY },
            { KEY_FUND_ACCOUNT, "10889999" }, { KEY_MARKET_CODE, 101 }, { KEY_APP_QUOTA, generation } });
        return QTest::qWaitFor([&] { return passed == generation; }, vextest::waitBound());
    };
    // Waits until the answers to the new-issue queries from the given one on have been taken in and whatever they
    // built is on the page.
    const auto settled = [&](int firstQuery, int answers) {
        QStringList ids;
        for (int n = firstQuery; n < firstQuery + answers; ++n) {
            const auto query = m_link.gateway.waitForMessage(pb::NewSharesInfoQueryMsg, n);
            if (!query)
                return false;
            ids << QString::fromStdString(query->envelope.newsharesinfoquery().requestparams().clientseqid());
        }
        const auto answered = [&] {
            int count = 0;
            for (const QList<QVariant> &reply : qAsConst(infoReplies))
                count += ids.contains(reply.first().toMap().value(KEY_CLIENT_SEQ_ID).toString().trimmed());
            return count >= answers;
        };
        return QTest::qWaitFor(answered, vextest::waitBound()) && marked() && marked();
    };

    if (loginFirst) {
        answering = true;
        const int queries = m_link.gateway.receivedCount(pb::NewSharesInfoQueryMsg);
        KalDataInit::GetInstance()->reInitFundAccount(account);
        QVERIFY(settled(queries + 1, 2));
        answering = false;
    }
    IssuePage on(bond);
    QWidget *page = on.page;
    QVERIFY(page);
    IssueInfoModel *model = on.model;
    QTableView *table = on.table;
    QVERIFY(table);
    const auto click = [&](const QString &code) {
        const QRect box = IssueInfoDelegate::checkBoxRect(table->visualRect(model->index(on.rowOf(code), 0)));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, box.center());
    };
    const auto buy = [&](int count) {
        const int before = m_link.gateway.receivedCount(pb::NewSharesPurchaseRequestMsg);
        answerNextBox("btnLeft");
        QTest::mouseClick(page->findChild<QPushButton *>("btnCommon1"), Qt::LeftButton);
        QStringList sent;
        for (int n = before + 1; n <= before + count; ++n) {
            const auto message = m_link.gateway.waitForMessage(pb::NewSharesPurchaseRequestMsg, n);
            if (!message)
                return QStringList { "missing" };
            const auto &req = message->envelope.newsharespurchaserequest();
            sent << QStringLiteral("%1 %2").arg(QString::fromStdString(req.securitycode())).arg(req.entrustquantity());
        }
        return sent;
    };

    // The page's own round (and on the stock page its quota query) reaches the gateway and stays unanswered.
    QTRY_COMPARE(unanswered.load(), bond ? 1 : 2);
    QCOMPARE(model->rowCount(), 0);
    const int lostQuery = m_link.gateway.receivedCount(pb::NewSharesInfoQueryMsg);

    // The link is back: the account logs in again, its post-login queries (both kinds) fill the page.
    answering = true;
    int queries = m_link.gateway.receivedCount(pb::NewSharesInfoQueryMsg);
    emit MulAccountTradeSignalCenter::GetInstance()->sigFundAccountLogin(login(account));
    KalDataInit::GetInstance()->reInitFundAccount(account);
    QVERIFY(settled(queries + 1, 2));
    QCOMPARE(model->rowCount(), 4);
    QTRY_COMPARE(on.cell(codes.at(0), 5), QString::number(full));
    QCOMPARE(on.ticks(codes), QStringLiteral("xxxx"));

    // The trader types into the second row, then unticks it and the last two.
    table->edit(model->index(on.rowOf(codes.at(1)), 5));
    auto *spin = table->viewport()->findChild<QSpinBox *>();
    QVERIFY(spin);
    spin->selectAll();
    QTest::keyClicks(spin, QString::number(edited));
    QTest::keyClick(spin, Qt::Key_Return);
    QTRY_COMPARE(on.cell(codes.at(1), 5), QString::number(edited));
    for (int i = 1; i < 4; ++i)
        click(codes.at(i));
    QCOMPARE(on.ticks(codes), QStringLiteral("x---"));

    // The lost round's answer comes in late: the re-login's answers were newer, and the rows stay as they are.
    {
        const auto lost = m_link.gateway.waitForMessage(pb::NewSharesInfoQueryMsg, lostQuery);
        QVERIFY(lost);
        vextest::KalMessage late = issuesReply(lost->envelope, codes);
        for (auto &item : *late.mutable_newsharesinforeply()->mutable_newsharesinfoitem()) {
            item.set_securitytype(pb::SecurityType(type));
            if (type == 4) {
                item.set_maxvolume(1000);
                item.set_minvolume(10);
            }
        }
        m_link.gateway.send(late);
        QVERIFY(settled(lostQuery, 1));
    }
    QCOMPARE(model->rowCount(), 4);
    QCOMPARE(on.ticks(codes), QStringLiteral("x---"));
    QCOMPARE(on.cell(codes.at(1), 5), QString::number(edited));

    // Another re-login: its answers keep the rows as they are, none doubled.
    queries = m_link.gateway.receivedCount(pb::NewSharesInfoQueryMsg);
    KalDataInit::GetInstance()->reInitFundAccount(account);
    QVERIFY(settled(queries + 1, 2));
    QCOMPARE(model->rowCount(), 4);
    QCOMPARE(on.ticks(codes), QStringLiteral("x---"));
    QCOMPARE(on.cell(codes.at(1), 5), QString::number(edited));

    // The first row is bought; the summary's re-queries are answered and leave the rows as the trader left them.
    queries = m_link.gateway.receivedCount(pb::NewSharesInfoQueryMsg);
    const int purchases = m_link.gateway.receivedCount(pb::NewSharesPurchaseRequestMsg);
    QCOMPARE(buy(1), QStringList { codes.at(0) + " " + QString::number(full) });
    QTRY_COMPARE(summaries.size(), 1);
    QCOMPARE(summaries.first().first().toString(), QStringLiteral("申购成功数量：1；\n申购失败数量：0。"));
    QCOMPARE(m_link.gateway.receivedCount(pb::NewSharesPurchaseRequestMsg), purchases + 1);
    QVERIFY(settled(queries + 1, 1));
    QCOMPARE(on.cell(codes.at(0), 9), QString::number(full));
    QCOMPARE(model->rowCount(), 4);
    QCOMPARE(on.ticks(codes), QStringLiteral("x---"));
    QCOMPARE(on.cell(codes.at(1), 5), QString::number(edited));

    // Ticked again, the typed row goes out with its quantity, and nothing the trader left unticked does.
    click(codes.at(1));
    QCOMPARE(on.ticks(codes), QStringLiteral("xx--"));
    queries = m_link.gateway.receivedCount(pb::NewSharesInfoQueryMsg);
    QCOMPARE(buy(1), QStringList { codes.at(1) + " " + QString::number(edited) });
    QTRY_COMPARE(summaries.size(), 2);
    QCOMPARE(summaries.last().first().toString(),
        QStringLiteral("申购成功数量：1；\n申购失败数量：0；\n未发送数量：1（%1 %2 今日已申购）。")
            .arg(account, codes.at(0)));
    QVERIFY(settled(queries + 1, 1));
    QCOMPARE(m_link.gateway.receivedCount(pb::NewSharesPurchaseRequestMsg), purchases + 2);

    // 额度刷新 still builds the lists anew: the typed quantity gives way and every row is ticked again (the test
    // gateway pushes no orders, so the store holds none bought). The row ends when its answer is on the page.
    queries = m_link.gateway.receivedCount(pb::NewSharesInfoQueryMsg);
    QTest::mouseClick(page->findChild<QPushButton *>("btnCommon"), Qt::LeftButton);
    QVERIFY(settled(queries + 1, 1));
    QCOMPARE(model->rowCount(), 4);
    QCOMPARE(on.cell(codes.at(1), 5), QString::number(full));
    QCOMPARE(on.ticks(codes), QStringLiteral("xxxx"));
    for (int t : { pb::NewSharesInfoQueryMsg, pb::NewSharesPurchaseQuotaQueryMsg, pb::NewSharesPurchaseRequestMsg })
        m_link.gateway.setScript(t, {});
}

QTEST_MAIN(tst_NewIssuePages)
#include "tst_newissuepages.moc"
