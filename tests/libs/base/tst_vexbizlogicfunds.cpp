/*
 * Feeds hand-built protobuf messages about cash funds into a TradeSession and checks which
 * postings appear on its bus and which amounts the VexBusinessData store holds afterwards. Builder
 * functions make balance and asset messages, both as replies and as pushes; reader functions fetch
 * the stored record back by account and system type. The tests cover change thresholds, the choice
 * of event by account kind, failed replies, timestamp order, and writers that share one record.
 * Since the store is shared by the tests, each takes new account names from freshAccount(), and
 * the bus is cleared before a step whose postings are counted.
 */
#include "TradeSessionFixture.h"

#include <QtTest>

using namespace tradetest;

namespace {

// The posting types handed to the session. The tests compare whole lists of posted types, so an
// extra event of one of these kinds fails a test just as a missing one does.
const QStringList kTypes { MSG_BALANCE_QUERY_REPLY, EVT_OMS_FUND_UPDATED, EVT_CREDIT_FUND_UPDATED,
    EVT_FUND_ASSETS_UPDATED };

// The eleven balance amounts, in the order of the reply; a row changes one of them by name.
const char *const kAmounts[] = { "fundBalance", "shFundBalance", "szFundBalance", "available", "shAvailable",
    "szAvailable", "withdrawQuota", "shwithdrawQuota", "szwithdrawQuota", "frozenCash", "hkAvailableAmount" };

// Builds a balance reply whose amounts are set by field name through protobuf reflection. Each key
// must name a double field of the reply, because FindFieldByName returns null for an unknown name
// and SetDouble needs a real field. Amounts left out of the map stay unset and read as 0.
KalMessage balanceReply(const QString &fundAccount, int systemType, qint64 timestamp,
    const QMap<QString, double> &amounts, int errorCode = 0, const char *seqId = "seq-b")
{
    KalMessage m;
    m.set_messagetype(model::QueryBalanceResponseMsg);
    auto *r = m.mutable_querybalanceresponse();
    r->mutable_responseparams()->set_fundaccount(fundAccount.toStdString());
    // The trade account differs from the fund account, so a mix-up of the two would show in a
    // stored record or a posting.
    r->mutable_responseparams()->set_tradeaccount("T-" + fundAccount.toStdString());
    r->mutable_responseparams()->set_clientseqid(seqId);
    r->mutable_responseparams()->set_errorcode(errorCode);
    if (errorCode)
        r->mutable_responseparams()->set_errormessage("资金账户不存在");
    r->set_systemtype(systemType);
    r->set_timestamp(timestamp);
    const google::protobuf::Reflection *reflection = r->GetReflection();
    for (auto it = amounts.begin(); it != amounts.end(); ++it)
        reflection->SetDouble(r, r->GetDescriptor()->FindFieldByName(it.key().toStdString()), it.value());
    return m;
}

// Unlike the reply, a push has no client sequence id, error code or system type here. The keys
// must be fields of the push's own fund entity; callers take shwithdrawQuota and szwithdrawQuota
// out of the map first.
KalMessage fundPush(const QString &fundAccount, qint64 timestamp, const QMap<QString, double> &amounts)
{
    KalMessage m;
    m.set_messagetype(model::TrellonTransactionPushMsg);
    m.mutable_trellontransactionpush()->set_messagetype(model::FundPush);
    auto *f = m.mutable_trellontransactionpush()->mutable_fundentity();
    f->set_fundaccount(fundAccount.toStdString());
    f->set_timestamp(timestamp);
    const google::protobuf::Reflection *reflection = f->GetReflection();
    for (auto it = amounts.begin(); it != amounts.end(); ++it)
        reflection->SetDouble(f, f->GetDescriptor()->FindFieldByName(it.key().toStdString()), it.value());
    return m;
}

// Takes the amounts in the order market value, total, cash. Callers use figures that add up, such
// as 500, 1500 and 1000. No timestamp is set, so order by time plays no part in the asset tests.
KalMessage assetsReply(const QString &fundAccount, double market, double total, double cash, int errorCode = 0)
{
    KalMessage m;
    m.set_messagetype(model::QueryFundAssetsResponseMsg);
    auto *r = m.mutable_queryfundassetsresponse();
    r->mutable_responseparams()->set_fundaccount(fundAccount.toStdString());
    r->mutable_responseparams()->set_tradeaccount("T-" + fundAccount.toStdString());
    r->mutable_responseparams()->set_errorcode(errorCode);
    r->set_marketvalue(market);
    r->set_totalassets(total);
    r->set_cashassets(cash);
    return m;
}

KalMessage assetsPush(const QString &fundAccount, double market, double total, double cash)
{
    KalMessage m;
    m.set_messagetype(model::TrellonTransactionPushMsg);
    m.mutable_trellontransactionpush()->set_messagetype(model::MarketAssetPush);
    auto *a = m.mutable_trellontransactionpush()->mutable_cashfundasset();
    a->set_fundaccount(fundAccount.toStdString());
    a->set_marketvalue(market);
    a->set_totalassets(total);
    a->set_cashassets(cash);
    return m;
}

// Gives each amount its own value in steps of 111: fundBalance 1111, shFundBalance 1222, up to
// hkAvailableAmount 2221. As no two are equal, an amount copied into the wrong field is noticed.
QMap<QString, double> baseAmounts()
{
    QMap<QString, double> amounts;
    double value = 1000;
    for (const char *name : kAmounts)
        amounts.insert(QLatin1String(name), value += 111);
    return amounts;
}

// The values stand in the same order as the names in kAmounts, and the loop bound is their common
// length. A new amount has to be added at the same place in both lists and the 11 raised. An
// unknown name gives -1.
double storedAmount(const VexKalFund &fund, const QString &name)
{
    const double values[] = { fund.fundBalance, fund.shFundBalance, fund.szFundBalance, fund.available,
        fund.shAvailable, fund.szAvailable, fund.withdrawQuota, fund.shwithdrawQuota, fund.szwithdrawQuota,
        fund.frozenCash, fund.hkAvailableAmount };
    for (int i = 0; i < 11; ++i)
        if (name == QLatin1String(kAmounts[i]))
            return values[i];
    return -1;
}

// The lookup's result is dropped, so the caller cannot tell from the returned struct whether a
// record was found; hasFund() answers that. Records are separate per system type, and the default
// is 0.
VexKalFund storedFund(const QString &fundAccount, int systemType = 0)
{
    VexKalFund fund {};
    VexBusinessData::GetInstance()->GetKalFundByFundAccount(fundAccount, systemType, fund);
    return fund;
}

bool hasFund(const QString &fundAccount, int systemType = 0)
{
    VexKalFund fund {};
    return VexBusinessData::GetInstance()->GetKalFundByFundAccount(fundAccount, systemType, fund) == 1;
}

} // namespace

class tst_VexBizLogicFunds : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void balanceReplyThresholds_data();
    void balanceReplyThresholds();
    void fundEventFollowsAccountKind_data();
    void fundEventFollowsAccountKind();
    void failedBalanceReplyStoresNothing();
    void pushesKeepTimestampOrderAndNeverCreate();
    void assetRepliesAndPushes();
    void writersKeepEachOthersFields();

private:
    // Created in initTestCase() and shared by the tests. It is destroyed with the test object,
    // which the main macro below creates after the application object and which therefore goes
    // first.
    std::unique_ptr<TradeSession> m_session;
    int m_accounts = 0;
    // Numbers accounts F1, F2 and so on, and registers each with its kind before a message can
    // arrive for it. A table-driven test calls this once per row, so no row meets a record left by
    // another.
    QString freshAccount(const char *kind = "0")
    {
        const QString account = QStringLiteral("F%1").arg(++m_accounts);
        addAccount(account, kind);
        return account;
    }
};

void tst_VexBizLogicFunds::initTestCase()
{
    m_session = std::make_unique<TradeSession>(kTypes);
    QVERIFY(m_session->start());
}

void tst_VexBizLogicFunds::balanceReplyThresholds_data()
{
    // Each row moves one amount by delta between two replies; stored tells whether the move must
    // reach the record. With the base amounts, 0.00005 would turn fundBalance 1111 into 1111.00005
    // and is ignored, while 0.0002 turns available 1444 into 1444.0002 and is kept.
    QTest::addColumn<QString>("amount");
    QTest::addColumn<double>("delta");
    QTest::addColumn<bool>("stored");

    QTest::newRow("fundBalance by 0.00005: below the threshold") << "fundBalance" << 0.00005 << false;
    QTest::newRow("available by 0.0002") << "available" << 0.0002 << true;
    // A fall counts like a rise: 1111 becomes 1110, so the comparison must use the size of the
    // difference and not its sign.
    QTest::newRow("fundBalance by -1") << "fundBalance" << -1.0 << true;
    QTest::newRow("shwithdrawQuota by 1") << "shwithdrawQuota" << 1.0 << true;
    // Every amount the reply carries counts, not only the balance and the available cash.
    QTest::newRow("frozenCash alone") << "frozenCash" << 50.0 << true;
    QTest::newRow("hkAvailableAmount alone") << "hkAvailableAmount" << 0.01 << true;
    QTest::newRow("shAvailable alone") << "shAvailable" << 3.0 << true;
    QTest::newRow("nothing moved") << "fundBalance" << 0.0 << false;
}

void tst_VexBizLogicFunds::balanceReplyThresholds()
{
    QFETCH(QString, amount);
    QFETCH(double, delta);
    QFETCH(bool, stored);
    const QString account = freshAccount();
    QMap<QString, double> amounts = baseAmounts();
    m_session->bus.clear();

    // The first reply stores the record and announces it.
    QVERIFY(m_session->deliver(balanceReply(account, 0, 100, amounts)));
    // The reply message comes first and the fund event second; the checks further down rely on
    // that order when they take the first and last posting.
    QCOMPARE(m_session->postedTypes(), QStringList({ MSG_BALANCE_QUERY_REPLY, EVT_OMS_FUND_UPDATED }));
    m_session->bus.clear();

    const double before = amounts.value(amount);
    amounts[amount] = before + delta;
    // The stamp goes from 100 to 101, so the reply cannot be dropped as old and the amounts alone
    // decide. The new sequence id tells its postings from those of the first reply.
    QVERIFY(m_session->deliver(balanceReply(account, 0, 101, amounts, 0, "seq-2")));
    const QStringList expected = stored ? QStringList { MSG_BALANCE_QUERY_REPLY, EVT_OMS_FUND_UPDATED }
                                        : QStringList { MSG_BALANCE_QUERY_REPLY };
    QCOMPARE(m_session->postedTypes(), expected);
    // QCOMPARE allows doubles only a tiny relative difference, about one part in 10 to the 12th,
    // so 1111 and 1111.00005 still count as different and a wrongly stored small change would fail
    // here.
    QCOMPARE(storedAmount(storedFund(account), amount), stored ? before + delta : before);
    const Posting reply = m_session->postings().first();
    QCOMPARE(reply.source, account);
    QCOMPARE(reply.payload.value(KEY_CLIENT_SEQ_ID).toString(), QStringLiteral("seq-2"));
    // On success the key is absent altogether, not present with 0, so its presence alone marks a
    // failed reply.
    QVERIFY(!reply.payload.contains(KEY_ERROR_CODE));
    if (stored) {
        const Posting event = m_session->postings().last();
        QCOMPARE(event.handler, QStringLiteral("event"));
        QCOMPARE(event.payload.value(KEY_FUND_ACCOUNT).toString(), account);
        QCOMPARE(event.payload.value(KEY_SYSTEM_TYPE).toInt(), 0);
        QCOMPARE(event.payload.value(KEY_CLIENT_SEQ_ID).toString(), QStringLiteral("seq-2"));
    }
}

// The kind given to addAccount selects the event: "0" leads to the OMS fund event, "7" to the
// credit one, and "5" to none. The reply message itself is posted in all three cases.
void tst_VexBizLogicFunds::fundEventFollowsAccountKind_data()
{
    QTest::addColumn<QByteArray>("kind");
    QTest::addColumn<QStringList>("posted");
    QTest::newRow("spot") << QByteArray("0") << QStringList { MSG_BALANCE_QUERY_REPLY, EVT_OMS_FUND_UPDATED };
    QTest::newRow("credit") << QByteArray("7") << QStringList { MSG_BALANCE_QUERY_REPLY, EVT_CREDIT_FUND_UPDATED };
    QTest::newRow("not classified: no fund event") << QByteArray("5") << QStringList { MSG_BALANCE_QUERY_REPLY };
}

void tst_VexBizLogicFunds::fundEventFollowsAccountKind()
{
    QFETCH(QByteArray, kind);
    QFETCH(QStringList, posted);
    const QString account = freshAccount(kind.constData());
    m_session->bus.clear();
    // All amounts 0 on the first reply: still a new record, stored and announced.
    QVERIFY(m_session->deliver(balanceReply(account, 1, 5, {})));
    QCOMPARE(m_session->postedTypes(), posted);
    // Holds for the unclassified kind as well: the kind decides only about the event, and the
    // record is stored regardless. The reply used system type 1, so the lookup must ask for 1.
    QVERIFY(hasFund(account, 1));
}

void tst_VexBizLogicFunds::failedBalanceReplyStoresNothing()
{
    const QString account = freshAccount();
    m_session->bus.clear();
    // The reply carries a full set of non-zero amounts, so it is the error code 1042, not a lack
    // of data, that keeps the record from being created.
    QVERIFY(m_session->deliver(balanceReply(account, 1, 100, baseAmounts(), 1042, "seq-err")));
    QCOMPARE(m_session->postedTypes(), QStringList { MSG_BALANCE_QUERY_REPLY });
    const QVariantMap payload = m_session->postings().first().payload;
    // The payload holds the code and the system type as text, so they are compared with "1042" and
    // "1" and not with numbers.
    QCOMPARE(payload.value(KEY_ERROR_CODE), QVariant(QStringLiteral("1042")));
    // The Chinese text has to survive the way from the UTF-8 protobuf string to a QString
    // unchanged.
    QCOMPARE(payload.value(KEY_ERROR_MESSAGE).toString(), QStringLiteral("资金账户不存在"));
    QCOMPARE(payload.value(KEY_SYSTEM_TYPE), QVariant(QStringLiteral("1")));
    QCOMPARE(payload.value(KEY_CLIENT_SEQ_ID).toString(), QStringLiteral("seq-err"));
    QVERIFY(!hasFund(account, 1));
}

void tst_VexBizLogicFunds::pushesKeepTimestampOrderAndNeverCreate()
{
    const QString account = freshAccount();
    QMap<QString, double> amounts = baseAmounts();
    // Creates the record with stamp 200, the mark against which the pushes and the late reply
    // below are measured.
    QVERIFY(m_session->deliver(balanceReply(account, 0, 200, amounts)));
    m_session->bus.clear();

    // A push for an account without a fund record creates nothing.
    const QString stranger = freshAccount();
    QVERIFY(m_session->deliver(fundPush(stranger, 1, { { "available", 5.0 } })));
    QVERIFY(!hasFund(stranger));

    // The same stamp as the last accepted one is taken; the push leaves the per-exchange quotas alone.
    QMap<QString, double> pushed = amounts;
    pushed.remove(QStringLiteral("shwithdrawQuota"));
    pushed.remove(QStringLiteral("szwithdrawQuota"));
    // withdrawQuota goes from 1777 to 1778. The two amounts taken out of the map are absent from
    // the push, and must stay at 1888 and 1999 instead of falling to 0.
    pushed[QStringLiteral("withdrawQuota")] += 1;
    QVERIFY(m_session->deliver(fundPush(account, 200, pushed)));
    VexKalFund stored = storedFund(account);
    QCOMPARE(double(stored.withdrawQuota), pushed.value(QStringLiteral("withdrawQuota")));
    QCOMPARE(double(stored.shwithdrawQuota), amounts.value(QStringLiteral("shwithdrawQuota")));
    QCOMPARE(double(stored.szwithdrawQuota), amounts.value(QStringLiteral("szwithdrawQuota")));
    // The bus was last cleared before the push for the stranger, so this single event also shows
    // that the stranger's push announced nothing.
    QCOMPARE(m_session->postedTypes(), QStringList { EVT_OMS_FUND_UPDATED });
    QCOMPARE(m_session->postings().first().source, account);

    // An older stamp is dropped, and so is a balance reply that comes after it with an older stamp.
    m_session->bus.clear();
    pushed[QStringLiteral("available")] += 100;
    QVERIFY(m_session->deliver(fundPush(account, 199, pushed)));
    QVERIFY(m_session->deliver(balanceReply(account, 0, 150, pushed)));
    // Stamps 199 and 150 are both below 200. For the late reply even the usual reply message is
    // missing, so whoever sent that query gets no posting for it. Available stays 1444 and does
    // not become 1544.
    QVERIFY(m_session->postings().isEmpty());
    QCOMPARE(double(storedFund(account).available), amounts.value(QStringLiteral("available")));

    // A push moving only the frozen cash is kept too.
    pushed = amounts;
    pushed.remove(QStringLiteral("shwithdrawQuota"));
    pushed.remove(QStringLiteral("szwithdrawQuota"));
    // The stored withdrawQuota is already 1778 from the accepted push, so the increase is repeated
    // here. Without it two amounts would change, and the push would no longer prove that
    // frozenCash counts on its own.
    pushed[QStringLiteral("withdrawQuota")] += 1;
    pushed[QStringLiteral("frozenCash")] += 7;
    QVERIFY(m_session->deliver(fundPush(account, 300, pushed)));
    QCOMPARE(double(storedFund(account).frozenCash), pushed.value(QStringLiteral("frozenCash")));
    QCOMPARE(m_session->postedTypes(), QStringList { EVT_OMS_FUND_UPDATED });
}

void tst_VexBizLogicFunds::assetRepliesAndPushes()
{
    const QString account = freshAccount();
    m_session->bus.clear();

    // A push for an account without a record posts nothing; a reply of zeros for it stores nothing.
    QVERIFY(m_session->deliver(assetsPush(account, 1, 2, 3)));
    // An account with no record and a reply of zeros leaves nothing behind, whereas a balance
    // reply of zeros does create a record, as fundEventFollowsAccountKind() shows.
    QVERIFY(m_session->deliver(assetsReply(account, 0, 0, 0)));
    QVERIFY(m_session->postings().isEmpty());
    QVERIFY(!hasFund(account));

    // An asset reply with real amounts may create the record, here under system type 0. It posts
    // only the event; no separate reply message appears.
    QVERIFY(m_session->deliver(assetsReply(account, 500, 1500, 1000)));
    QCOMPARE(m_session->postedTypes(), QStringList { EVT_FUND_ASSETS_UPDATED });
    QVariantMap payload = m_session->postings().first().payload;
    QCOMPARE(payload.value(KEY_TOTAL_ASSETS).toDouble(), 1500.0);
    QCOMPARE(payload.value(KEY_MARKET_VALUE).toDouble(), 500.0);
    QCOMPARE(payload.value(KEY_CASH_ASSETS).toDouble(), 1000.0);
    QCOMPARE(QByteArray(storedFund(account).tradeAccount), QByteArray("T-") + account.toUtf8());

    // A failed reply carries zeros: the stored amounts stay and nothing is announced.
    m_session->bus.clear();
    // The amounts of 0 would differ from the stored 500, 1500 and 1000, so without the error code
    // this reply would look like a real change.
    QVERIFY(m_session->deliver(assetsReply(account, 0, 0, 0, 9001)));
    QVERIFY(m_session->postings().isEmpty());
    QCOMPARE(double(storedFund(account).TotalAssets), 1500.0);

    // Unchanged amounts post nothing; a push that moves one posts the stored values.
    QVERIFY(m_session->deliver(assetsPush(account, 500, 1500.00005, 1000)));
    QVERIFY(m_session->postings().isEmpty());
    QVERIFY(m_session->deliver(assetsPush(account, 600, 1600, 1000)));
    QCOMPARE(m_session->postedTypes(), QStringList { EVT_FUND_ASSETS_UPDATED });
    payload = m_session->postings().first().payload;
    QCOMPARE(payload.value(KEY_TOTAL_ASSETS).toDouble(), 1600.0);
    QCOMPARE(m_session->postings().first().source, account);
}

// Balance replies, asset replies and market value updates all write to the same fund record. Each
// must change only its own fields, so after all three have run, the values of every one of them
// are expected side by side.
void tst_VexBizLogicFunds::writersKeepEachOthersFields()
{
    const QString account = freshAccount();
    QVERIFY(m_session->deliver(balanceReply(account, 0, 1, baseAmounts())));
    VexBusinessData::GetInstance()->UpdateKalFundMarketValues(account, 0, 11, 22, 33, false);
    QVERIFY(m_session->deliver(assetsReply(account, 500, 1500, 1000)));
    QMap<QString, double> moved = baseAmounts();
    // fundBalance rises from 1111 to 1121 so that the second reply is really written. An unchanged
    // reply would leave the record alone, and the checks on the other writers' fields would then
    // prove nothing.
    moved[QStringLiteral("fundBalance")] += 10;
    QVERIFY(m_session->deliver(balanceReply(account, 0, 2, moved)));

    const VexKalFund stored = storedFund(account);
    QCOMPARE(double(stored.fundBalance), moved.value(QStringLiteral("fundBalance")));
    QCOMPARE(double(stored.TotalAssets), 1500.0);
    QCOMPARE(double(stored.StockMarketValue), 11.0);
    QCOMPARE(double(stored.BondMarketValue), 22.0);
    QCOMPARE(double(stored.FundMarketValue), 33.0);
}

QTEST_GUILESS_MAIN(tst_VexBizLogicFunds)
#include "tst_vexbizlogicfunds.moc"
