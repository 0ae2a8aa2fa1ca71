// The subscription backstage: the lists per account as tables (STAR prefixes, quota clamping and re-clamping per
// market, purchased detection, bonds, first-time flags, the stock and bond rounds side by side, also lost, edited
// counts by key), one summary per batch over the loopback gateway (also with a refused and a lost reply, and the
// next batch counted afresh), ticked rows that cannot be subscribed kept back and named with their reasons, failed
// subscriptions stored as type-19 rows, and the thread joined at teardown with a batch in flight.

#include "MultiacctdeskFixture.h"

#include <KalDataInit.h>
#include <MessageIdentifiers.h>
#include <MsgCenter.h>
#include <MulAccountTradeSignalCenter.h>
#include <SqliteInterface.h>
#include <VexComUtils.h>
#include <newissue/IssueInfoTable.h>
#include <newissue/NewPurchaseBackstage.h>
#include <newissue/NspModuleControllor.h>
#include <newissue/SignalCenter.h>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <algorithm>
#include <memory>

using namespace multiacctdesk;
namespace pb = com::halvanesec::trellon::plenwise::model;

namespace {

TSNewSharesInfoField issue(const QByteArray &code, int market, int type, double max, double min = 500)
{
    TSNewSharesInfoField info {};
    matest::setText(info.securityCode, code);
    matest::setText(info.securityName, "新股" + code);
    info.marketCode = TSMarketCodeEnum(market);
    info.securityType = TSSecurityTypeEnum(type);
    info.MaxVolume = max;
    info.MinVolume = min;
    info.Price = 12.5;
    info.IssueDate = 20261218;
    return info;
}

void addIpoAccount(const QByteArray &account, const QByteArray &assetProp, bool loggedIn = true)
{
    VexBusinessData *store = VexBusinessData::GetInstance();
    TSFundAccountField record {};
    matest::setText(record.FundAccount, account);
    matest::setText(record.AssetProp, assetProp);
    store->AddFundAccount(record);
    store->setFundAccountInfo(QString::fromLatin1(account), assetProp.toStdString(), TSCounterTypeEnum(1));
    store->setFundAccountLoginStatus(QString::fromLatin1(account), loggedIn, QString());
}

void addOrder(const QByteArray &account, const QByteArray &code, int market, int status, double quantity, int n)
{
    TSEntrustEntityField order {};
    matest::setText(order.custId, account);
    matest::setText(order.securityCode, code);
    matest::setText(order.entrustNo, "E" + QByteArray::number(n));
    order.marketCode = TSMarketCodeEnum(market);
    order.ordStatus = TSOrderStatusEnum(status);
    order.entrustQuantity = quantity;
    order.side = TSSideEnum(9);
    VexBusinessData::GetInstance()->AddKalOrder(order);
}

QVariantMap infoReply(const QString &account, int type, const QString &seq = QString())
{
    return { { KEY_MSG_TYPE, MSG_NEW_SHARES_INFO_REPLY }, { KEY_FUND_ACCOUNT, account }, { KEY_SECURITY_TYPE, type },
        { KEY_CLIENT_SEQ_ID, seq } };
}

QVariantMap quotaReply(const QString &account, int market, double quota, double star = 0)
{
    return { { KEY_MSG_TYPE, MSG_NEW_SHARES_QUOTA_REPLY }, { KEY_FUND_ACCOUNT, account }, { KEY_MARKET_CODE, market },
        { KEY_APP_QUOTA, quota }, { KEY_STAR_QUOTA, star } };
}

QString rowsText(const QList<StockInfo> &rows)
{
    QStringList out;
    for (const StockInfo &row : rows)
        out << QStringLiteral("%1:%2:%3%4")
                   .arg(row.securityCode, row.securityKind)
                   .arg(row.purchaseQty)
                   .arg(row.purchased ? QStringLiteral(":bought %1").arg(row.purchasedQty) : QString());
    return out.join(QLatin1Char(' '));
}

} // namespace

class tst_NewPurchaseBackstage : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    matest::TradeLink m_link;
    std::unique_ptr<NspModuleControllor> m_nsp;
    QMap<QString, QList<StockInfo>> m_stocks;
    QMap<QString, QList<StockInfo>> m_bonds;
    QStringList m_summaries;

    SignalCenter *hub() { return SignalCenter::GetInstance(); }
    // Waits for the next publication of the stock (or bond) lists.
    QList<StockInfo> published(const QString &account, bool bonds = false)
    {
        auto &map = bonds ? m_bonds : m_stocks;
        map.clear();
        if (!QTest::qWaitFor([&] { return map.contains(account); }, vextest::waitBound()))
            return {};
        return map.value(account);
    }
    // The ids of the issue queries the gateway received after its first `before`, keyed "kind account".
    QMap<QString, QString> queriedIds(int before, int count)
    {
        QMap<QString, QString> ids;
        for (int n = before + 1; n <= before + count; ++n) {
            const auto query = m_link.gateway.waitForMessage(pb::NewSharesInfoQueryMsg, n);
            if (!query)
                return {};
            const auto &sent = query->envelope.newsharesinfoquery();
            ids.insert(QStringLiteral("%1 %2")
                           .arg(int(sent.securitytype()))
                           .arg(QString::fromStdString(sent.requestparams().fundaccount())),
                QString::fromStdString(sent.requestparams().clientseqid()));
        }
        return ids;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        ClientConfig::setFilePath(m_dir.filePath("config.ini"));
        SqliteInterface::GetInstance()->setDatabasePath(m_dir.filePath("HalvaneKal.db"));
        QVERIFY(SqliteInterface::GetInstance()->init());
        QVERIFY(m_link.start());
        MsgCenter::GetInstance()->Start();
        connect(hub(), &SignalCenter::signalUpdateStockInfo, this,
            [this](const QMap<QString, QList<StockInfo>> &map) { m_stocks = map; });
        connect(hub(), &SignalCenter::signalUpdateStockCountRealInfo, this,
            [this](const QMap<QString, QList<StockInfo>> &map) { m_stocks = map; });
        connect(hub(), &SignalCenter::signalUpdateBondInfo, this,
            [this](const QMap<QString, QList<StockInfo>> &map) { m_bonds = map; });
        connect(hub(), &SignalCenter::signalUpdateBondCountRealInfo, this,
            [this](const QMap<QString, QList<StockInfo>> &map) { m_bonds = map; });
        connect(hub(), &SignalCenter::signalHvMessageBox, this, [this](const QString &text) { m_summaries << text; });
    }
    void init()
    {
        VexBusinessData *store = VexBusinessData::GetInstance();
        store->ClearAll();
        matest::setUser("trader1");
        addIpoAccount("10880001", "0");
        addIpoAccount("10880002", "0");
        addIpoAccount("10880009", "0", false);
        VexBusinessData::GetInstance()->UpdateVexHrNewSharesInfo("10880001", issue("688001", 101, 2, 3500));
        VexBusinessData::GetInstance()->UpdateVexHrNewSharesInfo("10880001", issue("689009", 101, 2, 3500));
        VexBusinessData::GetInstance()->UpdateVexHrNewSharesInfo("10880001", issue("785001", 101, 2, 3500));
        VexBusinessData::GetInstance()->UpdateVexHrNewSharesInfo("10880001", issue("787001", 101, 2, 3500));
        VexBusinessData::GetInstance()->UpdateVexHrNewSharesInfo("10880001", issue("732001", 101, 2, 9000));
        VexBusinessData::GetInstance()->UpdateVexHrNewSharesInfo("10880001", issue("301001", 102, 2, 400));
        VexBusinessData::GetInstance()->UpdateVexHrNewSharesInfo("10880001", issue("783001", 101, 4, 1000, 10));
        VexBusinessData::GetInstance()->UpdateVexHrNewSharesInfo("10880002", issue("732001", 101, 2, 9000));
        m_summaries.clear();
        // The backstage answers nothing by itself here: the test gives the replies of the queries.
        m_link.gateway.setScript(pb::NewSharesInfoQueryMsg,
            [](const vextest::KalMessage &) { return std::optional<vextest::KalMessage>(); });
        m_link.gateway.setScript(pb::NewSharesPurchaseQuotaQueryMsg,
            [](const vextest::KalMessage &) { return std::optional<vextest::KalMessage>(); });
        m_nsp = std::make_unique<NspModuleControllor>(QStringLiteral("NewSecuritiesPurchase"), nullptr, 2000);
        m_nsp->init();
        // The message boxes would wait for a click; the test reads the hub's signals instead.
        QObject::disconnect(hub(), &SignalCenter::signalNspMessageBox, m_nsp.get(), nullptr);
        QObject::disconnect(hub(), &SignalCenter::signalHvMessageBox, m_nsp.get(), nullptr);
    }
    void cleanup()
    {
        m_nsp.reset();
        m_link.gateway.setScript(pb::NewSharesPurchaseRequestMsg, {});
    }
    void cleanupTestCase() { SqliteInterface::GetInstance()->shutdown(); }

    void stockListsAndQuotas();
    void purchasedStatuses_data();
    void purchasedStatuses();
    void bondsAndFirstTimeFlags();
    void eachKindOfRoundAwaitsItsOwnAnswers_data();
    void eachKindOfRoundAwaitsItsOwnAnswers();
    void editedCountsByKey();
    void oneSummaryPerBatch();
    void onlySubscribableRowsAreSent();
    void dayReadBringsBackWhatWasBought();
    void threadJoinedWithABatchInFlight();
    void refreshRebuildsWhicheverRoundsFollow_data();
    void refreshRebuildsWhicheverRoundsFollow();
    void secondAccountsListKeepsTheFirstOnesTicks_data();
    void secondAccountsListKeepsTheFirstOnesTicks();
};

void tst_NewPurchaseBackstage::stockListsAndQuotas()
{
    // Logged-in subscription accounts only: two queries.
    const int before = m_link.gateway.receivedCount(pb::NewSharesInfoQueryMsg);
    emit hub()->signalSendQueryAllStockInfo(TSSecurityTypeEnum(2));
    QTRY_COMPARE(m_link.gateway.receivedCount(pb::NewSharesInfoQueryMsg), before + 2);

    // Before any quota every stock asks for 0.
    emit hub()->signalOnQueryAllStockInfo(infoReply("10880001", 2));
    QCOMPARE(rowsText(published("10880001")),
        QStringLiteral("688001:科创板股票:0 689009:科创板股票:0 785001:科创板股票:0 787001:科创板股票:0 "
                       "732001:普通股票:0 301001:普通股票:0"));
    // Quotas clamp by market, a quota below the minimum volume included; each market re-clamps only its rows.
    emit hub()->signalOnQueryAllFundsQuoto(quotaReply("10880001", 101, 5000.9, 200));
    QCOMPARE(rowsText(published("10880001")),
        QStringLiteral("688001:科创板股票:200 689009:科创板股票:200 785001:科创板股票:200 787001:科创板股票:200 "
                       "732001:普通股票:5000 301001:普通股票:0"));
    emit hub()->signalOnQueryAllFundsQuoto(quotaReply("10880001", 102, 12000));
    QCOMPARE(rowsText(published("10880001")),
        QStringLiteral("688001:科创板股票:200 689009:科创板股票:200 785001:科创板股票:200 787001:科创板股票:200 "
                       "732001:普通股票:5000 301001:普通股票:400"));
    // A refused quota is only logged: the Shanghai rows keep their quantities.
    QVariantMap refused = quotaReply("10880001", 101, 1);
    refused.insert(KEY_ERROR_CODE, 1001);
    emit hub()->signalOnQueryAllFundsQuoto(refused);
    emit hub()->signalOnQueryAllFundsQuoto(quotaReply("10880001", 102, 300));
    QCOMPARE(rowsText(published("10880001")),
        QStringLiteral("688001:科创板股票:200 689009:科创板股票:200 785001:科创板股票:200 787001:科创板股票:200 "
                       "732001:普通股票:5000 301001:普通股票:300"));
}

void tst_NewPurchaseBackstage::purchasedStatuses_data()
{
    QTest::addColumn<QList<int>>("statuses");
    QTest::addColumn<QString>("row");
    QTest::newRow("new (2)") << QList<int> { 2 } << "732001:普通股票:0:bought 1000";
    QTest::newRow("partly filled (7)") << QList<int> { 7 } << "732001:普通股票:0:bought 1000";
    QTest::newRow("filled (8)") << QList<int> { 8 } << "732001:普通股票:0:bought 1000";
    QTest::newRow("partly filled, partly cancelled (17)") << QList<int> { 17 } << "732001:普通股票:0:bought 1000";
    QTest::newRow("pending cancel (4) and cancelled (18): not bought") << QList<int> { 4, 18 } << "732001:普通股票:0";
    QTest::newRow("the first order in status 2 gives the quantity")
        << QList<int> { 18, 2 } << "732001:普通股票:0:bought 2000";
}

void tst_NewPurchaseBackstage::purchasedStatuses()
{
    QFETCH(QList<int>, statuses);
    QFETCH(QString, row);
    int n = 0;
    for (int status : statuses) {
        ++n;
        addOrder("10880002", "732001", 101, status, 1000.0 * n, n);
    }
    emit hub()->signalOnQueryAllStockInfo(infoReply("10880002", 2));
    QCOMPARE(rowsText(published("10880002")), row);
}

void tst_NewPurchaseBackstage::bondsAndFirstTimeFlags()
{
    emit hub()->signalOnQueryAllFundsQuoto(quotaReply("10880001", 101, 10));
    const int before = m_link.gateway.receivedCount(pb::NewSharesInfoQueryMsg);
    emit hub()->signalSendQueryAllStockInfo(TSSecurityTypeEnum(4));
    QTRY_COMPARE(m_link.gateway.receivedCount(pb::NewSharesInfoQueryMsg), before + 2);
    // The round's own answers name its queries.
    QMap<QString, QString> seqOf;
    for (int n = before + 1; n <= before + 2; ++n) {
        const auto query = m_link.gateway.waitForMessage(pb::NewSharesInfoQueryMsg, n);
        QVERIFY(query);
        const auto &params = query->envelope.newsharesinfoquery().requestparams();
        seqOf.insert(QString::fromStdString(params.fundaccount()), QString::fromStdString(params.clientseqid()));
    }
    emit hub()->signalOnQueryAllStockInfo(infoReply("10880001", 4, seqOf.value("10880001")));
    // A bond asks for its maximum volume whatever the quotas.
    QCOMPARE(rowsText(published("10880001", true)), QStringLiteral("783001:债券:1000"));
    QSignalSpy warned(hub(), &SignalCenter::signalNspMessageBox);
    // An earlier query's late answer (a failure, for the other account) neither completes the round nor warns.
    const QList<QString> seqs = seqOf.values();
    QVariantMap late
        = infoReply("10880002", 4, QString::number(std::min(seqs.first().toLongLong(), seqs.last().toLongLong()) - 1));
    late.insert(KEY_ERROR_CODE, 1001);
    late.insert(KEY_ERROR_MESSAGE, QStringLiteral("超时"));
    emit hub()->signalOnQueryAllStockInfo(late);
    // The round's last own answer, its id padded as a gateway may echo it.
    QVariantMap empty = infoReply("10880002", 4, seqOf.value("10880002") + QStringLiteral(" \t"));
    empty.insert(KEY_RESULT_CODE, 1);
    emit hub()->signalOnQueryAllStockInfo(empty);
    // The cycle is complete: one warning naming the empty account, and the bond lists are kept from now on.
    QTRY_COMPARE(warned.size(), 1);
    QCOMPARE(warned.first().first().toMap().value("info").toString(),
        QStringLiteral("查询资金账户10880002打新证券信息为空!"));
    VexBusinessData::GetInstance()->UpdateVexHrNewSharesInfo("10880001", issue("783002", 101, 4, 50, 10));
    m_bonds.clear();
    const int resent = m_link.gateway.receivedCount(pb::NewSharesInfoQueryMsg);
    emit hub()->signalSendQueryAllStockInfo(TSSecurityTypeEnum(4));
    emit hub()->signalOnQueryAllStockInfo(infoReply("10880001", 4));
    emit hub()->signalOnQueryAllStockInfo(infoReply("10880001", 2)); // a stock list still builds: its flag is set
    QVERIFY(!published("10880001").isEmpty());
    QVERIFY(!m_bonds.contains("10880001"));
    // Refresh sets the flag again.
    emit hub()->signalResetBondFirstTime();
    emit hub()->signalOnQueryAllStockInfo(infoReply("10880001", 4));
    QCOMPARE(rowsText(published("10880001", true)), QStringLiteral("783001:债券:1000 783002:债券:50"));
    // The last round's queries are at the gateway, not on their way into the next function's count.
    QTRY_COMPARE(m_link.gateway.receivedCount(pb::NewSharesInfoQueryMsg), resent + 2);
}

void tst_NewPurchaseBackstage::eachKindOfRoundAwaitsItsOwnAnswers_data()
{
    QTest::addColumn<QList<int>>("kinds"); // the kinds of round in the order they are opened
    QTest::addColumn<bool>("lost"); // the first rounds are never answered: the post-login queries' answers come
    QTest::newRow("stocks, then bonds before the stock answers") << QList<int> { 2, 4 } << false;
    QTest::newRow("bonds, then stocks before the bond answers") << QList<int> { 4, 2 } << false;
    QTest::newRow("both rounds lost, the lists filled after the re-login") << QList<int> { 2, 4 } << true;
}

// The new stock page and the new bond page opened one after the other: each round completes by its own answers,
// whichever came first, so that neither kind's lists are built anew by the re-queries after a purchase summary.
// Rounds that are lost leave nothing behind either, once other answers have filled the lists.
void tst_NewPurchaseBackstage::eachKindOfRoundAwaitsItsOwnAnswers()
{
    QFETCH(QList<int>, kinds);
    QFETCH(bool, lost);
    const QStringList accounts { "10880001", "10880002" };
    const auto answer = [&](const QMap<QString, QString> &ids) {
        for (int kind : kinds) {
            for (const QString &account : accounts) {
                emit hub()->signalOnQueryAllStockInfo(
                    infoReply(account, kind, ids.value(QStringLiteral("%1 %2").arg(kind).arg(account))));
            }
        }
    };
    m_stocks.clear();
    m_bonds.clear();
    emit hub()->signalOnQueryAllFundsQuoto(quotaReply("10880002", 101, 5000));
    const int before = m_link.gateway.receivedCount(pb::NewSharesInfoQueryMsg);
    for (int kind : kinds)
        emit hub()->signalSendQueryAllStockInfo(TSSecurityTypeEnum(kind));
    const QMap<QString, QString> ids = queriedIds(before, 4);
    QCOMPARE(ids.size(), 4);
    answer(lost ? QMap<QString, QString>() : ids);
    QTRY_COMPARE(rowsText(m_stocks.value("10880002")), QStringLiteral("732001:普通股票:5000"));
    // (An earlier function may have added a bond issue of its own.)
    QTRY_VERIFY(rowsText(m_bonds.value("10880001")).startsWith(QStringLiteral("783001:债券:1000")));

    // The trader types a quantity; a summary's re-queries follow, answered with the same quotas and issues.
    emit hub()->signalStockCountChanged("10880002_732001", 1500);
    const int again = m_link.gateway.receivedCount(pb::NewSharesInfoQueryMsg);
    for (int kind : kinds)
        emit hub()->signalSendQueryAllStockInfo(TSSecurityTypeEnum(kind));
    const QMap<QString, QString> reIds = queriedIds(again, 4);
    QCOMPARE(reIds.size(), 4);
    m_bonds.clear();
    answer(reIds);
    emit hub()->signalOnQueryAllFundsQuoto(quotaReply("10880002", 101, 5000));
    // The quota's publication comes after any list the answers before it would have built.
    QCOMPARE(rowsText(published("10880002")), QStringLiteral("732001:普通股票:1500"));
    QVERIFY(!m_bonds.contains("10880001"));
}

void tst_NewPurchaseBackstage::editedCountsByKey()
{
    emit hub()->signalOnQueryAllFundsQuoto(quotaReply("10880002", 101, 5000));
    emit hub()->signalOnQueryAllStockInfo(infoReply("10880002", 2));
    QCOMPARE(rowsText(published("10880002")), QStringLiteral("732001:普通股票:5000"));
    emit hub()->signalStockCountChanged("10880002_732001", 1500);
    emit hub()->signalStockCountChanged("10880002732001", 7); // no "_": nothing
    emit hub()->signalStockCountChanged("10880002_732001_x", 7); // two: nothing
    emit hub()->signalStockCountChanged("10880002_999999", 7); // no such row
    // A quota reply publishes the edited list (and would re-clamp it; here for the other market).
    emit hub()->signalOnQueryAllFundsQuoto(quotaReply("10880002", 102, 1));
    QCOMPARE(rowsText(published("10880002")), QStringLiteral("732001:普通股票:1500"));
}

void tst_NewPurchaseBackstage::oneSummaryPerBatch()
{
    emit hub()->signalOnQueryAllFundsQuoto(quotaReply("10880001", 101, 5000, 500));
    emit hub()->signalOnQueryAllFundsQuoto(quotaReply("10880002", 101, 5000, 500));
    emit hub()->signalOnQueryAllStockInfo(infoReply("10880001", 2));
    QVERIFY(!published("10880001").isEmpty());
    emit hub()->signalOnQueryAllStockInfo(infoReply("10880002", 2));
    QVERIFY(!published("10880002").isEmpty());
    // 688001 is refused, 689009 never answered, the rest accepted.
    m_link.gateway.setScript(pb::NewSharesPurchaseRequestMsg, [](const vextest::KalMessage &request) {
        const auto &req = request.newsharespurchaserequest();
        if (req.securitycode() == "689009")
            return std::optional<vextest::KalMessage>();
        std::optional<vextest::KalMessage> answer = vextest::TradeGateway::defaultReply(request);
        auto *params = answer->mutable_newsharespurchasereply()->mutable_responseparams();
        params->set_fundaccount(req.requestparams().fundaccount());
        params->set_assetprop(req.requestparams().assetprop());
        answer->mutable_newsharespurchasereply()->set_securitycode(req.securitycode());
        if (req.securitycode() == "688001") {
            params->set_errorcode(1001);
            params->set_errormessage("超过申购额度");
        }
        return answer;
    });
    const int before = m_link.gateway.receivedCount(pb::NewSharesPurchaseRequestMsg);
    const qint64 since = QDateTime::currentSecsSinceEpoch() - 1;
    // The same code twice for one account is one request.
    emit hub()->signalStockSendNewSharePurchase(
        { { "10880001", { "688001", "689009", "732001", "732001" } }, { "10880002", { "732001" } } });
    QTRY_COMPARE(m_link.gateway.receivedCount(pb::NewSharesPurchaseRequestMsg), before + 4);
    const auto sent = m_link.gateway.waitForMessage(pb::NewSharesPurchaseRequestMsg, before + 1);
    QVERIFY(sent);
    const auto &first = sent->envelope.newsharespurchaserequest();
    QCOMPARE(QString::fromStdString(first.securitycode()), QStringLiteral("688001"));
    QCOMPARE(int(first.entrustquantity()), 500);
    QCOMPARE(first.kalorderno(), first.requestparams().clientseqid());
    QCOMPARE(QString::fromStdString(first.requestparams().assetprop()), QStringLiteral("0"));
    // One summary, after the time-out, naming the unanswered row.
    QTRY_COMPARE(m_summaries.size(), 1);
    QCOMPARE(m_summaries.first(),
        QStringLiteral(
            "申购成功数量：2；\n申购失败数量：1；\n未收到应答数量：1（10880001 689009）；\n失败报错请查看申购订单。"));
    // The refusal is in the message store as a type-19 row.
    QList<MsgDBSaveStru> rows;
    QTRY_VERIFY(SqliteInterface::GetInstance()->queryMsgData(int(since), rows) && !rows.isEmpty());
    bool stored = false;
    for (const MsgDBSaveStru &row : rows)
        stored |= row.type == 19 && QString::fromUtf8(row.remark).contains(QStringLiteral("证券代码：688001"));
    QVERIFY(stored);

    // The next batch counts afresh and ends as soon as its replies are in.
    emit hub()->signalStockSendNewSharePurchase({ { "10880001", { "785001" } } });
    QTRY_COMPARE(m_summaries.size(), 2);
    QCOMPARE(m_summaries.last(), QStringLiteral("申购成功数量：1；\n申购失败数量：0。"));
}

// Rows without a quantity, bought today, still awaiting a reply or unknown never reach the gateway; the summary
// names each with its reason.
void tst_NewPurchaseBackstage::onlySubscribableRowsAreSent()
{
    // Shanghai quota only, no STAR quota: the STAR and Shenzhen rows ask for 0.
    emit hub()->signalOnQueryAllFundsQuoto(quotaReply("10880001", 101, 5000));
    emit hub()->signalOnQueryAllFundsQuoto(quotaReply("10880002", 101, 5000));
    addOrder("10880002", "732001", 101, 8, 1000, 1);
    emit hub()->signalOnQueryAllStockInfo(infoReply("10880001", 2));
    QVERIFY(!published("10880001").isEmpty());
    emit hub()->signalOnQueryAllStockInfo(infoReply("10880002", 2));
    QCOMPARE(rowsText(published("10880002")), QStringLiteral("732001:普通股票:5000:bought 1000"));
    // The gateway holds its answers: the test gives them when it wants.
    m_link.gateway.setScript(pb::NewSharesPurchaseRequestMsg,
        [](const vextest::KalMessage &) { return std::optional<vextest::KalMessage>(); });
    const int before = m_link.gateway.receivedCount(pb::NewSharesPurchaseRequestMsg);
    emit hub()->signalStockSendNewSharePurchase(
        { { "10880001", { "688001", "689009", "732001", "301001", "600000" } }, { "10880002", { "732001" } } });
    QTRY_COMPARE(m_link.gateway.receivedCount(pb::NewSharesPurchaseRequestMsg), before + 1);
    const auto sent = m_link.gateway.waitForMessage(pb::NewSharesPurchaseRequestMsg, before + 1);
    QVERIFY(sent);
    QCOMPARE(
        QString::fromStdString(sent->envelope.newsharespurchaserequest().securitycode()), QStringLiteral("732001"));
    QCOMPARE(int(sent->envelope.newsharespurchaserequest().entrustquantity()), 5000);

    // While its reply is awaited the same row is not sent again; a batch that sends nothing says so at once.
    emit hub()->signalStockSendNewSharePurchase({ { "10880001", { "732001" } } });
    QTRY_COMPARE(m_summaries.size(), 1);
    QCOMPARE(m_summaries.last(),
        QStringLiteral(
            "申购成功数量：0；\n申购失败数量：0；\n未发送数量：1（10880001 732001 申购已发送，尚未应答）。"));

    const auto &req = sent->envelope.newsharespurchaserequest();
    std::optional<vextest::KalMessage> answer = vextest::TradeGateway::defaultReply(sent->envelope);
    QVERIFY(answer);
    auto *reply = answer->mutable_newsharespurchasereply();
    reply->mutable_responseparams()->set_fundaccount(req.requestparams().fundaccount());
    reply->mutable_responseparams()->set_assetprop(req.requestparams().assetprop());
    reply->set_securitycode(req.securitycode());
    reply->set_marketcode(req.marketcode());
    reply->set_entrustquantity(double(req.entrustquantity()));
    m_link.gateway.send(*answer);
    QTRY_COMPARE(m_summaries.size(), 2);
    QCOMPARE(m_summaries.last(),
        QStringLiteral("申购成功数量：1；\n申购失败数量：0；\n未发送数量：5（10880001 688001 申购数量为0、"
                       "10880001 689009 申购数量为0、10880001 301001 申购数量为0、"
                       "10880001 600000 未找到该证券、10880002 732001 今日已申购）。"));

    // Accepted once, bought for the day: the same tick again sends nothing.
    emit hub()->signalStockSendNewSharePurchase({ { "10880001", { "732001" } } });
    QTRY_COMPARE(m_summaries.size(), 3);
    QCOMPARE(m_summaries.last(),
        QStringLiteral("申购成功数量：0；\n申购失败数量：0；\n未发送数量：1（10880001 732001 今日已申购）。"));
    QCOMPARE(m_link.gateway.receivedCount(pb::NewSharesPurchaseRequestMsg), before + 1);
}

// A login reads the day's orders again: a subscription the market took while its answer was lost shows as bought,
// on the path that keeps the trader's ticks (no new map, which would tick every row not bought) and typed quantities.
void tst_NewPurchaseBackstage::dayReadBringsBackWhatWasBought()
{
    emit hub()->signalOnQueryAllFundsQuoto(quotaReply("10880001", 101, 5000, 500));
    emit hub()->signalOnQueryAllFundsQuoto(quotaReply("10880002", 101, 5000));
    emit hub()->signalOnQueryAllStockInfo(infoReply("10880001", 2));
    QVERIFY(!published("10880001").isEmpty());
    emit hub()->signalOnQueryAllStockInfo(infoReply("10880002", 2));
    QCOMPARE(rowsText(published("10880002")), QStringLiteral("732001:普通股票:5000"));
    emit hub()->signalStockCountChanged("10880001_732001", 3000);

    addOrder("10880001", "688001", 101, 2, 500, 1);
    addOrder("10880001", "732001", 101, 18, 3000, 2); // cancelled: not bought
    QSignalSpy newMaps(hub(), &SignalCenter::signalUpdateStockInfo);
    emit KalDataInit::GetInstance()->dayReadFinished(QStringLiteral("10880001"));
    QCOMPARE(rowsText(published("10880001")),
        QStringLiteral("688001:科创板股票:500:bought 500 689009:科创板股票:500 785001:科创板股票:500 "
                       "787001:科创板股票:500 732001:普通股票:3000 301001:普通股票:0"));
    QCOMPARE(m_stocks.value("10880002").size(), 1);
    QCOMPARE(newMaps.size(), 0);

    // Bought now, so a tick of it sends nothing.
    const int before = m_link.gateway.receivedCount(pb::NewSharesPurchaseRequestMsg);
    emit hub()->signalStockSendNewSharePurchase({ { "10880001", { "688001" } } });
    QTRY_COMPARE(m_summaries.size(), 1);
    QCOMPARE(m_summaries.last(),
        QStringLiteral("申购成功数量：0；\n申购失败数量：0；\n未发送数量：1（10880001 688001 今日已申购）。"));
    QCOMPARE(m_link.gateway.receivedCount(pb::NewSharesPurchaseRequestMsg), before);
}

void tst_NewPurchaseBackstage::threadJoinedWithABatchInFlight()
{
    emit hub()->signalOnQueryAllFundsQuoto(quotaReply("10880002", 101, 5000));
    emit hub()->signalOnQueryAllStockInfo(infoReply("10880002", 2));
    QVERIFY(!published("10880002").isEmpty());
    m_link.gateway.setScript(pb::NewSharesPurchaseRequestMsg,
        [](const vextest::KalMessage &) { return std::optional<vextest::KalMessage>(); });
    const int before = m_link.gateway.receivedCount(pb::NewSharesPurchaseRequestMsg);
    emit hub()->signalStockSendNewSharePurchase({ { "10880002", { "732001" } } });
    QTRY_COMPARE(m_link.gateway.receivedCount(pb::NewSharesPurchaseRequestMsg), before + 1);
    QThread *thread = m_nsp->backstage()->workerThread();
    QVERIFY(thread->isRunning());
    m_nsp.reset();
    // Joined: no summary comes, nothing runs afterwards.
    QCoreApplication::processEvents();
    QVERIFY(m_summaries.isEmpty());
}

// 额度刷新 while a purchase summary's re-query is out, or followed at once by one: the typed quantity gives way to the
// quota whichever answer comes first, and the other answer keeps the rebuilt list.
void tst_NewPurchaseBackstage::refreshRebuildsWhicheverRoundsFollow_data()
{
    QTest::addColumn<int>("order");
    QTest::newRow("summary round out, refresh, summary answer late, refresh answer") << 0;
    QTest::newRow("summary round out, refresh, refresh answer, summary answer late") << 1;
    QTest::newRow("refresh, summary round before its answer, refresh answer late, summary answer") << 2;
}
void tst_NewPurchaseBackstage::refreshRebuildsWhicheverRoundsFollow()
{
    QFETCH(int, order);
    emit hub()->signalOnQueryAllFundsQuoto(quotaReply("10880002", 101, 5000));
    const int before = m_link.gateway.receivedCount(pb::NewSharesInfoQueryMsg);
    emit hub()->signalSendQueryAllStockInfo(TSSecurityTypeEnum(2));
    const QMap<QString, QString> first = queriedIds(before, 2);
    emit hub()->signalOnQueryAllStockInfo(infoReply("10880002", 2, first.value("2 10880002")));
    QCOMPARE(rowsText(published("10880002")), QStringLiteral("732001:普通股票:5000"));
    emit hub()->signalStockCountChanged("10880002_732001", 1500);
    const auto roundOf = [&] {
        const int sent = m_link.gateway.receivedCount(pb::NewSharesInfoQueryMsg);
        emit hub()->signalSendQueryAllStockInfo(TSSecurityTypeEnum(2));
        return queriedIds(sent, 2).value("2 10880002");
    };
    const auto refresh = [&] {
        emit hub()->signalResetStockFirstTime();
        return roundOf();
    };
    const auto answerOf
        = [&](const QString &id) { emit hub()->signalOnQueryAllStockInfo(infoReply("10880002", 2, id)); };
    if (order == 0) {
        const QString summary = roundOf();
        const QString fresh = refresh();
        answerOf(summary);
        answerOf(fresh);
    } else if (order == 1) {
        const QString summary = roundOf();
        const QString fresh = refresh();
        answerOf(fresh);
        answerOf(summary);
    } else {
        const QString fresh = refresh();
        const QString summary = roundOf();
        answerOf(fresh);
        answerOf(summary);
    }
    emit hub()->signalOnQueryAllFundsQuoto(quotaReply("10880002", 101, 5000));
    // The quota's publication comes after any list the answers before it built.
    QCOMPARE(rowsText(published("10880002")), QStringLiteral("732001:普通股票:5000"));
}

// The page's round answered for one account; the trader unticks one of its rows while the other account's answer
// is out. That answer, when it comes (the round's own, late, or a re-login's after it was lost), fills its account's
// list and leaves the other's ticks as the trader has them.
void tst_NewPurchaseBackstage::secondAccountsListKeepsTheFirstOnesTicks_data()
{
    QTest::addColumn<bool>("relogin");
    QTest::newRow("the round's own answer, late") << false;
    QTest::newRow("a re-login's answer, the round's lost") << true;
}
void tst_NewPurchaseBackstage::secondAccountsListKeepsTheFirstOnesTicks()
{
    QFETCH(bool, relogin);
    IssueInfoModel model(IssueKind::Stock, nullptr);
    // Each row's key, "+" ticked, "-" not.
    const auto ticks = [&model] {
        QStringList out;
        for (int r = 0; r < model.rowCount(); ++r) {
            out << model.index(r, 0).data(IssueKeyRole).toString()
                    + (model.index(r, 0).data(IssueCheckRole).toInt() == 2 ? "+" : "-");
        }
        out.sort();
        return out;
    };
    const int before = m_link.gateway.receivedCount(pb::NewSharesInfoQueryMsg);
    emit hub()->signalSendQueryAllStockInfo(TSSecurityTypeEnum(2));
    const QMap<QString, QString> ids = queriedIds(before, 2);
    QCOMPARE(ids.size(), 2);
    emit hub()->signalOnQueryAllStockInfo(infoReply("10880001", 2, ids.value("2 10880001")));
    QVERIFY(!published("10880001").isEmpty());
    QTRY_COMPARE(model.rowCount(), 6);
    QModelIndex unticked;
    for (int r = 0; r < model.rowCount(); ++r) {
        if (model.index(r, 3).data().toString() == QLatin1String("732001"))
            unticked = model.index(r, 0);
    }
    QVERIFY(model.setData(unticked, 0, IssueCheckRole));
    QStringList held = ticks();
    QVERIFY(held.contains(QStringLiteral("10880001_732001-")));
    // A re-login's query is drawn after the round's.
    const QString second
        = relogin ? QString::number(VexComUtils::GetInstance()->GetClientSeqID()) : ids.value("2 10880002");
    emit hub()->signalOnQueryAllStockInfo(infoReply("10880002", 2, second));
    QVERIFY(!published("10880002").isEmpty());
    QTRY_COMPARE(model.rowCount(), 7);
    held << QStringLiteral("10880002_732001+");
    held.sort();
    QCOMPARE(ticks(), held);
}

QTEST_MAIN(tst_NewPurchaseBackstage)
#include "tst_newpurchasebackstage.moc"
