/*
 * Plays scripted gateway replies and pushes about credit accounts through VexBizLogic, then checks
 * what reached the VexBusinessData store and what was posted. The bulk of the cases are table
 * rows: each gives a seed for the store, an action that asks or pushes, the expected post with its
 * keys, and a closing check, and replies() hands them to runRow. Two separate tests drive the
 * session directly, one for two answers in turn and one for a position prepared beforehand. The
 * store keeps its contents from row to row, so cases use their own account ids, and a few rows
 * build on what an earlier row left.
 */
#include "ReplyHarness.h"

#include "VexBusinessData.h"

using namespace replytest;

namespace {

// Seeds and checks go through the same instance that the reply handling fills, so a check sees the
// effect of a reply without asking the logic object.
VexBusinessData *store()
{
    return VexBusinessData::GetInstance();
}

// Only the account and the total are set; the braces zero the other amounts. A push that names
// just those two fields therefore differs from this seed in the total alone.
TSCreditBalanceInfoField balance(const QByteArray &account, double totalAssets)
{
    TSCreditBalanceInfoField info {};
    setText(info.fundAccount, account);
    info.totalAssets = totalAssets;
    return info;
}

// Gives -1.0 when the lookup does not return 1, so a missing record cannot be confused with a
// stored total of 0. That works only while seeds and replies use totals that are not negative.
double storedTotalAssets(const QString &account)
{
    TSCreditBalanceInfoField out {};
    if (store()->GetKalCreditFundByFundAccount(account, out) != 1)
        return -1.0;
    return out.totalAssets;
}

// This and the senders below pass a request with all its fields zeroed. The account a row checks
// therefore comes from the scripted reply or its seed, not from the request. They are plain
// functions so that a row can pass one as the last argument of ask.
void sendBalance(VexBizLogic *logic)
{
    logic->sendQueryCreditBalanceReq(TSQueryBalanceField {});
}
void sendCashStock(VexBizLogic *logic)
{
    logic->sendQueryCreditCashStockReq(TSQueryStockField {});
}
void sendSubjects(VexBizLogic *logic)
{
    logic->sendQueryCreditSubjectsReq(TSQueryCreditSubjectsField {});
}
void sendCustCredit(VexBizLogic *logic)
{
    logic->sendQueryCustCreditInfoReq(TSQueryCustCreditInfoField {});
}
void sendContracts(VexBizLogic *logic)
{
    logic->sendQueryCreditContractInfoReq(TSQueryCreditContractInfoField {});
}
void sendLimits(VexBizLogic *logic)
{
    logic->sendQueryMarginSecuritiesLendingMinLimitInfoReq(TSQueryMarginSecuritiesLendingMinLimitField {});
}

// The first argument stays empty here as in seedLimits, so both address the same set; changing it
// in one place only would make the counts miss the seeded limits.
int limitCount(const QString &account)
{
    return store()->GetKalCreditMarginLimitAmountCountByAccount(QString(), account);
}

// Puts one limit under the account, filed as "600000.101". The replies in the limits rows never
// carry that security, so its presence afterwards tells whether the old set was kept or replaced.
void seedLimits(const QByteArray &account)
{
    TSMarginSecuritiesLendingMinLimitInfoField limit {};
    // 101 is the number that XSHG becomes in position and security keys, as in "600000.101"; XSHE
    // becomes 102.
    limit.marketCode = static_cast<TSMarketCodeEnum>(101);
    setText(limit.securityCode, "600000");
    limit.volumn = 1000;
    store()->AddKalCreditMarginLimitAmount(QString(), QString::fromLatin1(account), limit);
}

} // namespace

// Qt Test runs the private slots in the order they are declared and pairs replies_data() with
// replies(). The last two slots therefore run against a store already filled by the table, and
// keep apart from it with accounts C70 and C71.
class tst_VexBizLogicCredit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void replies_data();
    void replies();
    void cashStockPagesAccumulate();
    void unchangedCashPositionIsListedButNotRestored();
};

void tst_VexBizLogicCredit::initTestCase()
{
    // A failure here makes Qt Test skip the test functions, so a missing connection is reported
    // once and not as a failure of each row. The two lists name the message and event types the
    // rows look for; a new row that expects another type needs it added here.
    QVERIFY2(
        openFamily(QStringList { MSG_CREDIT_CASH_STOCK_REPLY, MSG_FUND_ACC_RELATION_REPLY, MSG_TRANSFER_QUERY_REPLY },
            QStringList { EVT_CREDIT_BALANCE_UPDATED, EVT_CREDIT_SUBJECTS_UPDATED, EVT_CREDIT_CONTRACT_UPDATED,
                EVT_MARGIN_LENDING_LIMIT_UPDATED }),
        "the session did not connect to the loopback gateway");
}

void tst_VexBizLogicCredit::cleanupTestCase()
{
    closeFamily();
}

// The order of the rows matters in two groups. The subjects rows with an error or without a body
// expect the 600036 entry stored by the first subjects row, and the failing customer credit row
// expects the limit of 5000 stored by the row before it. Running one of those alone by its name,
// or moving it up, makes it fail.
void tst_VexBizLogicCredit::replies_data()
{
    QTest::addColumn<Check>("seed");
    QTest::addColumn<Action>("act");
    QTest::addColumn<QString>("type"); // what must be posted (empty: nothing of the family)
    QTest::addColumn<QVariantMap>("expect"); // keys the last post of `type` must carry
    QTest::addColumn<Check>("check");

    // Serves both as an empty seed and as an empty check. A row with this as its check is judged
    // by its posts alone.
    const Check none = [] {};
    // Used where no post is expected, and also in the subjects row without a body, where the event
    // must come but its keys are left open.
    const QVariantMap noKeys;

    // Credit balance.
    QTest::newRow("balance reply is stored and announced under the header's account")
        << none
        << ask(3017,
               "MessageType: QueryCreditBalanceResponseMsg QueryCreditBalanceResponse { responseParams { "
               "fundAccount: 'C01' tradeAccount: 'T01' } creditBalanceInfo { fundAccount: 'C01' totalAssets: 100 } }",
               sendBalance)
        << EVT_CREDIT_BALANCE_UPDATED << QVariantMap { { KEY_FUND_ACCOUNT, "C01" } }
        << Check([] { QCOMPARE(storedTotalAssets("C01"), 100.0); });
    // The reply's balance has no totalAssets, which would read as 0. Finding 500 afterwards shows
    // that the error code kept the body from overwriting the seed.
    QTest::newRow("balance reply with an error keeps the stored balance")
        << Check([] { store()->AddKalCreditFund(balance("C02", 500)); })
        << ask(3017,
               "MessageType: QueryCreditBalanceResponseMsg QueryCreditBalanceResponse { responseParams { "
               "fundAccount: 'C02' errorCode: 9 errorMessage: 'busy' } creditBalanceInfo { fundAccount: 'C02' } }",
               sendBalance)
        << QString() << noKeys << Check([] { QCOMPARE(storedTotalAssets("C02"), 500.0); });
    // With neither parameters nor balance there is no account to file under. The lookup with an
    // empty account gives -1.0, which shows that no blank record was created.
    QTest::newRow("balance reply without a body stores nothing")
        << none << ask(3017, "MessageType: QueryCreditBalanceResponseMsg QueryCreditBalanceResponse { }", sendBalance)
        << QString() << noKeys << Check([] { QCOMPARE(storedTotalAssets(QString()), -1.0); });
    // A push may create the balance record: C03 is not seeded, yet its total of 7 is stored. The
    // push has no responseParams, so the account in the event can come only from the balance
    // itself.
    QTest::newRow("first balance push is announced under its own account")
        << none
        << push("MessageType: TrellonTransactionPushMsg TrellonTransactionPush { messageType: CreditAssetPush "
                "creditBalanceInfo { fundAccount: 'C03' totalAssets: 7 } }")
        << EVT_CREDIT_BALANCE_UPDATED << QVariantMap { { KEY_FUND_ACCOUNT, "C03" } }
        << Check([] { QCOMPARE(storedTotalAssets("C03"), 7.0); });
    // The total moves from 1.0 to 1.00005, a difference of 0.00005, which lies under the 0.0001
    // threshold. The row has no check on the store, so it fixes only that no event is posted.
    QTest::newRow("balance push within 0.0001 of the stored one posts nothing")
        << Check([] { store()->AddKalCreditFund(balance("C04", 1.0)); })
        << push("MessageType: TrellonTransactionPushMsg TrellonTransactionPush { messageType: CreditAssetPush "
                "creditBalanceInfo { fundAccount: 'C04' totalAssets: 1.00005 } }")
        << QString() << noKeys << none;

    // Cash and stock positions.
    QTest::newRow("cash stock reply lists every key and stores total as available")
        << none
        << ask(3031,
               "MessageType: QueryCreditCashStockResponseMessage QueryStockResponse { responseParams { "
               "fundAccount: 'C10' stockAcc: 'A10' } innerQueryStockResponse { securityCode: '600000' marketCode: "
               "XSHG totalQuantity: 900 availableQuantity: 300 } innerQueryStockResponse { securityCode: '000001' "
               "marketCode: XSHE availableQuantity: 50 } }",
               sendCashStock)
        << MSG_CREDIT_CASH_STOCK_REPLY
        << QVariantMap { { KEY_FUND_ACCOUNT, "C10" }, { KEY_STOCK_ACCOUNT, "A10" }, { KEY_ERROR_CODE, 0 },
               { KEY_POSITION_KEY_LIST, QStringList { "600000.101", "000001.102" } } }
        << Check([] {
               // The reply gives 900 as total and 300 as available. The stored total is 300, so
               // the available quantity is what lands in totalQuantity. Using two different
               // numbers is what makes this visible.
               TSShareEntityField out {};
               QCOMPARE(store()->GetKalCreditCashPositionBySymbol("C10", "600000.101", out), 1);
               const double total = out.totalQuantity;
               QCOMPARE(total, 300.0);
           });
    // An answer with parameters but no positions still counts as an answer: it is posted once,
    // with the key list present and empty. Compare the row without a body, where nothing is posted
    // at all.
    QTest::newRow("cash stock reply without records posts an empty key list")
        << none
        << ask(3031,
               "MessageType: QueryCreditCashStockResponseMessage QueryStockResponse { responseParams { "
               "fundAccount: 'C11' } }",
               sendCashStock)
        << MSG_CREDIT_CASH_STOCK_REPLY << QVariantMap { { KEY_POSITION_KEY_LIST, QStringList() } } << none;
    // The reply carries a valid position next to error code 3. A count of 0 for C12 shows that the
    // records of a failed answer are not used, even when they are complete.
    QTest::newRow("cash stock reply with an error posts and stores nothing")
        << none
        << ask(3031,
               "MessageType: QueryCreditCashStockResponseMessage QueryStockResponse { responseParams { "
               "fundAccount: 'C12' errorCode: 3 } innerQueryStockResponse { securityCode: '600000' marketCode: XSHG "
               "availableQuantity: 1 } }",
               sendCashStock)
        << QString() << noKeys << Check([] { QCOMPARE(store()->GetKalCreditCashPositionCountByAccount("C12"), 0); });
    // Without responseParams this kind of reply is dropped silently. The contract and limits
    // replies behave differently: they post a failure with code -1.
    QTest::newRow("cash stock reply without a body posts nothing")
        << none << ask(3031, "MessageType: QueryCreditCashStockResponseMessage QueryStockResponse { }", sendCashStock)
        << QString() << noKeys << none;

    // Subjects: shared by every account, replaced whole by an answered query; every reply is announced.
    QTest::newRow("subjects reply replaces the list")
        << none
        << ask(3134,
               "MessageType: CreditSubjectsQueryResponseMsg CreditSubjectsQueryResponse { responseParams { "
               "fundAccount: 'C20' } subjectInfoList { securityCode: '600036' marketCode: XSHG IsCreditFund: true } }",
               sendSubjects)
        << EVT_CREDIT_SUBJECTS_UPDATED << QVariantMap { { KEY_FUND_ACCOUNT, "C20" } } << Check([] {
               TSSubjectInfoField out {};
               QCOMPARE(store()->GetSubjectInfoByID("600036.101", out), 1);
           });
    // The list still holds 600036 from the row before and must not gain 600519 from the failed
    // reply. The event is expected all the same, so a listener cannot take it as proof that the
    // list changed.
    QTest::newRow("subjects reply with an error keeps the list and is still announced")
        << none
        << ask(3134,
               "MessageType: CreditSubjectsQueryResponseMsg CreditSubjectsQueryResponse { responseParams { "
               "fundAccount: 'C20' errorCode: 5 } subjectInfoList { securityCode: '600519' marketCode: XSHG } }",
               sendSubjects)
        << EVT_CREDIT_SUBJECTS_UPDATED << QVariantMap { { KEY_FUND_ACCOUNT, "C20" } } << Check([] {
               TSSubjectInfoField out {};
               QCOMPARE(store()->GetSubjectInfoByID("600036.101", out), 1);
               QCOMPARE(store()->GetSubjectInfoByID("600519.101", out), 0);
           });
    // One entry is expected, the 600036 left by the first subjects row: the empty reply neither
    // cleared the list nor added to it.
    QTest::newRow("subjects reply without a body keeps the list")
        << none
        << ask(3134, "MessageType: CreditSubjectsQueryResponseMsg CreditSubjectsQueryResponse { }", sendSubjects)
        << EVT_CREDIT_SUBJECTS_UPDATED << noKeys << Check([] {
               QList<TSSubjectInfoField> out;
               store()->GetSubjectInfo(out);
               QCOMPARE(out.size(), 1);
           });

    // Customer credit limits.
    QTest::newRow("customer credit reply is stored")
        << none
        << ask(3136,
               "MessageType: CustCreditInfoQueryResponseMsg CustCreditInfoQueryResponse { responseParams { "
               "fundAccount: 'C30' tradeAccount: 'T30' } TotalLimit: 5000 GuaranteeRate: 1.5 }",
               sendCustCredit)
        << QString() << noKeys << Check([] {
               // The trade account appears only in the reply's parameters, not among the limits,
               // so finding T30 in the record shows that the two parts are joined when it is
               // stored.
               VexKalCustCreditInfo out {};
               QCOMPARE(store()->GetCustCreditInfoByFundAccount("C30", out), 1);
               const double limit = out.TotalLimit;
               QCOMPARE(limit, 5000.0);
               QCOMPARE(textOf(out.tradeAccount), QStringLiteral("T30"));
           });
    // Builds on C30 from the previous row. The failed reply has no TotalLimit, so storing it would
    // turn the limit from 5000 into 0.
    QTest::newRow("customer credit reply with an error keeps the stored limits")
        << none
        << ask(3136,
               "MessageType: CustCreditInfoQueryResponseMsg CustCreditInfoQueryResponse { responseParams { "
               "fundAccount: 'C30' errorCode: 2 } }",
               sendCustCredit)
        << QString() << noKeys << Check([] {
               VexKalCustCreditInfo out {};
               QCOMPARE(store()->GetCustCreditInfoByFundAccount("C30", out), 1);
               const double limit = out.TotalLimit;
               QCOMPARE(limit, 5000.0);
           });

    // Contracts.
    QTest::newRow("contract reply files by kind and posts the last kind; kind 0 is not stored")
        << none
        << ask(3138,
               "MessageType: CreditContractInfoQueryResponseMsg CreditContractInfoQueryResponse { responseParams { "
               "fundAccount: 'C40' stockAcc: 'A40' } contractInfos { openingSerialNum: 'F1' creditIdentification: "
               "CREDIT_MARGIN } contractInfos { openingSerialNum: 'S1' creditIdentification: CREDIT_LENDING } "
               "contractInfos { openingSerialNum: 'X1' creditIdentification: CREDIT_ALL } }",
               sendContracts)
        << EVT_CREDIT_CONTRACT_UPDATED
        << QVariantMap { { KEY_FUND_ACCOUNT, "C40" }, { KEY_CREDIT_IDENTIFICATION, 0 }, { KEY_ERROR_CODE, 0 } }
        << Check([] {
               // Three contracts go in: F1 is counted on the margin side, S1 on the lending side,
               // and X1 on neither. Because X1 comes last, the single event still carries its
               // kind, 0, although that contract was not stored.
               QCOMPARE(store()->GetKalFContractInfoCountByAccount(QString(), "C40"), 1);
               QCOMPARE(store()->GetKalSContractInfoCountByAccount(QString(), "C40"), 1);
           });
    // With no contract to take a kind from, the event falls back to kind 1 and error code 0, so an
    // empty answer still reaches listeners as a success.
    QTest::newRow("contract reply without records posts kind 1")
        << none
        << ask(3138,
               "MessageType: CreditContractInfoQueryResponseMsg CreditContractInfoQueryResponse { responseParams { "
               "fundAccount: 'C41' } }",
               sendContracts)
        << EVT_CREDIT_CONTRACT_UPDATED << QVariantMap { { KEY_CREDIT_IDENTIFICATION, 1 }, { KEY_ERROR_CODE, 0 } }
        << none;
    // Here the parameters are absent too, and the event reports -1. That separates a reply with no
    // content from an answer that lists no contracts, which reports 0.
    QTest::newRow("contract reply without a body is posted as a failure")
        << none
        << ask(3138, "MessageType: CreditContractInfoQueryResponseMsg CreditContractInfoQueryResponse { }",
               sendContracts)
        << EVT_CREDIT_CONTRACT_UPDATED << QVariantMap { { KEY_ERROR_CODE, -1 } } << none;

    // Lending minimum limits: an answered query replaces the account's whole set.
    QTest::newRow("limits reply replaces the account's set")
        << Check([] { seedLimits("C50"); })
        << ask(3140,
               "MessageType: MarginSecuritiesLendingMinLimitQueryResponseMsg "
               "MarginSecuritiesLendingMinLimitQueryResponseMsg { responseParams { fundAccount: 'C50' } "
               "marginSecuritiesLendingMinLimitInfos { securityCode: '000001' marketCode: XSHE volumn: 10 } "
               "marginSecuritiesLendingMinLimitInfos { securityCode: '000002' marketCode: XSHE volumn: 20 } }",
               sendLimits)
        << EVT_MARGIN_LENDING_LIMIT_UPDATED << QVariantMap { { KEY_FUND_ACCOUNT, "C50" }, { KEY_ERROR_CODE, 0 } }
        << Check([] {
               // The seed had one limit and the reply brings two. A result of 2 means the set was
               // replaced; adding to it would give 3 and leave 600000.101 in the list.
               QCOMPARE(limitCount("C50"), 2);
               QCOMPARE(
                   store()->GetKalCreditMarginLimitSymbolsByAccount(QString(), "C50").contains("600000.101"), false);
           });
    // The seeded limit must go although the reply names no security. An update that only walked
    // over the received records would leave the count at 1.
    QTest::newRow("limits reply of no records leaves the account without limits")
        << Check([] { seedLimits("C51"); })
        << ask(3140,
               "MessageType: MarginSecuritiesLendingMinLimitQueryResponseMsg "
               "MarginSecuritiesLendingMinLimitQueryResponseMsg { responseParams { fundAccount: 'C51' } }",
               sendLimits)
        << EVT_MARGIN_LENDING_LIMIT_UPDATED << QVariantMap { { KEY_ERROR_CODE, 0 } }
        << Check([] { QCOMPARE(limitCount("C51"), 0); });
    // Like the row above, this reply has no limit records, but error code 4 marks it as failed, so
    // the seed survives and the count stays 1. The code and text of the error travel on in the
    // event.
    QTest::newRow("limits reply with an error keeps the account's limits")
        << Check([] { seedLimits("C52"); })
        << ask(3140,
               "MessageType: MarginSecuritiesLendingMinLimitQueryResponseMsg "
               "MarginSecuritiesLendingMinLimitQueryResponseMsg { responseParams { fundAccount: 'C52' errorCode: 4 "
               "errorMessage: 'down' } }",
               sendLimits)
        << EVT_MARGIN_LENDING_LIMIT_UPDATED
        << QVariantMap { { KEY_ERROR_CODE, 4 }, { KEY_ERROR_MESSAGE, QStringLiteral("down") } }
        << Check([] { QCOMPARE(limitCount("C52"), 1); });
    // No account is known here, so the row checks only the event, whose code is -1.
    QTest::newRow("limits reply without a body is a failure")
        << none
        << ask(3140,
               "MessageType: MarginSecuritiesLendingMinLimitQueryResponseMsg "
               "MarginSecuritiesLendingMinLimitQueryResponseMsg { }",
               sendLimits)
        << EVT_MARGIN_LENDING_LIMIT_UPDATED << QVariantMap { { KEY_ERROR_CODE, -1 } } << none;

    // Relations (fenced through the transfer history, so the row's own message is the relation reply).
    QTest::newRow("relation reply posts its records with an empty source and no fund account")
        << none
        << ask(3142,
               "MessageType: QueryFundAccRelationResponseMsg QueryFundAccRelationResponse { responseParams { "
               "custId: 'U60' clientFeatureCode: 'PC' } fundRelations { FundAccount: 'C60' RelativeFundAccount: "
               "'C61' } }",
               [](VexBizLogic *logic) { logic->sendQueryFundAccRelationReq(TSQueryFundAccRelationField {}); })
        << MSG_FUND_ACC_RELATION_REPLY
        << QVariantMap { { KEY_RELATION_CUST_ID, "U60" }, { KEY_ERROR_CODE, 0 }, { KEY_CLIENT_FEATURE_CODE, "PC" } }
        << Check([] {
               // The source and the absence of a key cannot be expressed in the expect map, which
               // lists keys that must be present, so the recorded message is examined here.
               const Posted posted = recorder().last(MSG_FUND_ACC_RELATION_REPLY);
               QCOMPARE(posted.source, QString());
               QVERIFY(!posted.payload.contains(KEY_FUND_ACCOUNT));
               const auto list = posted.payload.value(KEY_RELATION_LIST).value<QList<TSFundAccRelationField>>();
               QCOMPARE(list.size(), 1);
               QCOMPARE(textOf(list.first().RelativeFundAccount), QStringLiteral("C61"));
           });
}

void tst_VexBizLogicCredit::replies()
{
    QFETCH(Check, seed);
    QFETCH(Action, act);
    QFETCH(QString, type);
    QFETCH(QVariantMap, expect);
    QFETCH(Check, check);
    // The fourth argument is the expected number of posts: 0 when the row names no type, otherwise
    // 1. A row thus fails on a doubled post as well as on a missing one.
    runRow(recorder(), seed, act, type.isEmpty() ? 0 : 1, type, expect, check);
}

// Two answers for the same account, each with a different security, must both remain stored.
// Positions are added to, unlike limits and subjects, where an answer replaces what was there.
void tst_VexBizLogicCredit::cashStockPagesAccumulate()
{
    Session &session = Session::instance();
    session.answer(3031,
        envelope("MessageType: QueryCreditCashStockResponseMessage QueryStockResponse { responseParams { fundAccount: "
                 "'C70' } innerQueryStockResponse { securityCode: '600000' marketCode: XSHG availableQuantity: 1 } }"));
    session.logic()->sendQueryCreditCashStockReq(TSQueryStockField {});
    // The first reply has to be dealt with before the script for 3031 is changed; otherwise the
    // test could not tell which answer each request received.
    QVERIFY(session.fence(recorder()));
    session.answer(3031,
        envelope("MessageType: QueryCreditCashStockResponseMessage QueryStockResponse { responseParams { fundAccount: "
                 "'C70' } innerQueryStockResponse { securityCode: '600001' marketCode: XSHG availableQuantity: 2 } }"));
    session.logic()->sendQueryCreditCashStockReq(TSQueryStockField {});
    QVERIFY(session.fence(recorder()));
    // 600000 from the first answer and 600001 from the second make 2. Clearing the account on each
    // reply would give 1.
    QCOMPARE(store()->GetKalCreditCashPositionCountByAccount("C70"), 2);
}

void tst_VexBizLogicCredit::unchangedCashPositionIsListedButNotRestored()
{
    // A position whose six quantities all lie within 1.0 of the stored ones is left as stored.
    TSShareEntityField stored {};
    // Security and market together must form the key 600000.101, the one the reply below produces;
    // with another market the reply would add a second position and compare nothing.
    setText(stored.securityCode, "600000");
    stored.marketCode = static_cast<TSMarketCodeEnum>(101);
    stored.availableQuantity = 100;
    stored.totalQuantity = 100;
    // The name is the marker: it differs from the reply's, so it shows whether the record was
    // written again, which quantities this close could not show as clearly.
    setText(stored.securityName, "kept");
    store()->AddKalCreditCashPosition("C71", stored);

    Session &session = Session::instance();
    // Earlier tests post the same message type, so the recorder is emptied to make sure that
    // last() below returns the answer to this request.
    recorder().clear();
    session.answer(3031,
        envelope("MessageType: QueryCreditCashStockResponseMessage QueryStockResponse { responseParams { fundAccount: "
                 "'C71' } innerQueryStockResponse { securityCode: '600000' marketCode: XSHG securityName: 'new' "
                 "availableQuantity: 101 totalQuantity: 100.5 } }"));
    session.logic()->sendQueryCreditCashStockReq(TSQueryStockField {});
    QVERIFY(session.fence(recorder()));
    // The available quantity moves from 100 to 101, a difference of exactly 1.0, so the limit
    // itself still counts as unchanged. The key is listed nevertheless: the list tells which
    // positions the reply contained, not which ones changed.
    QCOMPARE(recorder().last(MSG_CREDIT_CASH_STOCK_REPLY).payload.value(KEY_POSITION_KEY_LIST).toStringList(),
        QStringList { "600000.101" });
    TSShareEntityField out {};
    QCOMPARE(store()->GetKalCreditCashPositionBySymbol("C71", "600000.101", out), 1);
    QCOMPARE(textOf(out.securityName), QStringLiteral("kept"));
}

// The class with Q_OBJECT is declared in this source file, so the moc output has to be included
// after it, as done below.
QTEST_GUILESS_MAIN(tst_VexBizLogicCredit)
#include "tst_vexbizlogiccredit.moc"
