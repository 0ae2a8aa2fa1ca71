/*
 * Drives the business data store through its public calls and checks which container each call
 * reaches, what a clear removes and how it behaves under several threads. A table of record
 * families pairs one writer with two readers; a data-driven test stores a record through one
 * family and asks the readers of all of them. The store is a single shared instance, so tests are
 * kept apart by account name (T1 to T5, and R followed by the family index), and counts are
 * compared per account. The last test runs two writer threads against a reading loop and checks
 * totals after both have joined.
 */
#include "VexBusinessData.h"

#include "StoreRecords.h"

#include <QtTest>

#include <atomic>
#include <functional>
#include <thread>

namespace {

// One account family as the facade names it: how a record of it is stored, how many records its all-records
// reader returns and whether its one-record reader finds the record stored. Twins (ordinary and credit orders,
// financing and lending contracts, ...) share record types, so a reader wired to the wrong container would
// still compile.
struct FacadeFamily
{
    const char *name;
    // Stores one record under the given account, with the fixed identifier that the one-record
    // reader of the same entry looks up.
    std::function<void(VexBusinessData *, const QString &)> add;
    std::function<int(VexBusinessData *, const QString &)> all;
    // True only when the store's lookup returns 1, its result for a record found.
    std::function<bool(VexBusinessData *, const QString &)> one;
};

// Makes the contract K1 for both contract families. As the same record goes to the financing and
// the lending call, only the call used can decide where it lands.
TSContractInfoField makeContract()
{
    TSContractInfoField contract {};
    setText(contract.openingSerialNum, "K1");
    // The family follows the operation, never the record's own identification.
    contract.creditIdentification = static_cast<TSCreditIdentificationEnum>(2);
    return contract;
}

// Runs an all-records reader and reports how many records it put in the list, ignoring its return
// value. Callers name Record explicitly because it cannot be deduced from a lambda.
template <typename Record> int listSize(std::function<int(QList<Record> &)> read)
{
    QList<Record> out;
    read(out);
    return out.size();
}

// Builds the table once, on first use, and returns the same list from then on, so an index or a
// name pointer taken from it stays valid for the whole run. Entries pass the account for both
// account parameters where a call takes two, so the table does not depend on which of them is
// used. Related families use the same identifiers on purpose, such as E1 for both kinds of order:
// a reader wired to its twin's container would then find a record where none is expected.
const QList<FacadeFamily> &facadeFamilies()
{
    using S = VexBusinessData;
    using A = const QString &;
    static const QList<FacadeFamily> families {
        { "ordinary orders", [](S *s, A a) { s->AddKalOrder(makeOrder(a.toUtf8(), "E1", 2)); },
            [](S *s, A a) {
                return listSize<TSEntrustEntityField>([&](auto &out) { return s->GetKalOrdersByAccount(a, a, out); });
            },
            [](S *s, A a) {
                TSEntrustEntityField out {};
                return s->GetKalOrderByOrderID(a, a, QStringLiteral("E1"), out) == 1;
            } },
        { "credit orders", [](S *s, A a) { s->AddKalCreditOrder(makeOrder(a.toUtf8(), "E1", 2)); },
            [](S *s, A a) {
                return listSize<TSEntrustEntityField>(
                    [&](auto &out) { return s->GetKalCreditOrdersByAccount(a, a, out); });
            },
            [](S *s, A a) {
                TSEntrustEntityField out {};
                return s->GetKalCreditOrderByOrderID(a, a, QStringLiteral("E1"), out) == 1;
            } },
        { "ordinary executions", [](S *s, A a) { s->AddKalDeal(makeDeal(a.toUtf8(), "D1", "E1", 1, 1, 1)); },
            [](S *s, A a) {
                return listSize<TSExecutionEntityField>([&](auto &out) { return s->GetKalDealsByAccount(a, a, out); });
            },
            [](S *s, A a) {
                TSExecutionEntityField out {};
                return s->GetKalDealsByExcuteID(a, a, QStringLiteral("D1"), out) == 1;
            } },
        { "credit executions", [](S *s, A a) { s->AddKalCreditDeal(makeDeal(a.toUtf8(), "D1", "E1", 1, 1, 1)); },
            [](S *s, A a) {
                return listSize<TSExecutionEntityField>(
                    [&](auto &out) { return s->GetKalCreditDealsByAccount(a, a, out); });
            },
            [](S *s, A a) {
                TSExecutionEntityField out {};
                return s->GetKalCreditDealsByExcuteID(a, a, QStringLiteral("D1"), out) == 1;
            } },
        { "financing contracts", [](S *s, A a) { s->AddKalFContractInfo(a, a, makeContract()); },
            [](S *s, A a) {
                return listSize<TSContractInfoField>(
                    [&](auto &out) { return s->GetKalFContractInfosByAccount(a, a, out); });
            },
            [](S *s, A a) {
                TSContractInfoField out {};
                return s->GetKalFContractInfoByContractNo(a, a, QStringLiteral("K1"), out) == 1;
            } },
        { "lending contracts", [](S *s, A a) { s->AddKalSContractInfo(a, a, makeContract()); },
            [](S *s, A a) {
                return listSize<TSContractInfoField>(
                    [&](auto &out) { return s->GetKalSContractInfosByAccount(a, a, out); });
            },
            [](S *s, A a) {
                TSContractInfoField out {};
                return s->GetKalSContractInfoByContractNo(a, a, QStringLiteral("K1"), out) == 1;
            } },
        { "positions", [](S *s, A a) { s->AddKalShare(makeShare(a.toUtf8(), "600000")); },
            [](S *s, A a) {
                return listSize<TSShareEntityField>([&](auto &out) { return s->GetPositionByAccount(a, a, out); });
            },
            [](S *s, A a) {
                TSShareEntityField out {};
                return s->GetKalShareBySymbol(a, QStringLiteral("600000.101"), out) == 1;
            } },
        { "credit cash positions",
            // Keyed by the account argument; the record's own account names nobody.
            [](S *s, A a) { s->AddKalCreditCashPosition(a, makeShare("nobody", "600000")); },
            [](S *s, A a) {
                return listSize<TSShareEntityField>(
                    [&](auto &out) { return s->GetKalCreditCashPositionByAccount(a, out); });
            },
            [](S *s, A a) {
                TSShareEntityField out {};
                // The same key, 600000.101, also serves positions, lending limits and margin
                // subjects, so a hit depends on the container and not on the key.
                return s->GetKalCreditCashPositionBySymbol(a, QStringLiteral("600000.101"), out) == 1;
            } },
        { "lending limits",
            [](S *s, A a) {
                TSMarginSecuritiesLendingMinLimitInfoField limit {};
                setText(limit.securityCode, "600000");
                // Code and market together form the key that the one-record reader uses: 600000
                // and 101 give 600000.101.
                limit.marketCode = static_cast<TSMarketCodeEnum>(101);
                s->AddKalCreditMarginLimitAmount(a, a, limit);
            },
            [](S *s, A a) {
                return listSize<TSMarginSecuritiesLendingMinLimitInfoField>(
                    [&](auto &out) { return s->GetKalCreditMarginLimitAmountsByAccount(a, a, out); });
            },
            [](S *s, A a) {
                TSMarginSecuritiesLendingMinLimitInfoField out {};
                return s->GetKalCreditMarginLimitAmountsBySymbol(a, a, QStringLiteral("600000.101"), out) == 1;
            } },
        { "margin subjects",
            [](S *s, A a) {
                TSSubjectInfoField subject {};
                setText(subject.securityCode, "600000");
                subject.marketCode = static_cast<TSMarketCodeEnum>(101);
                s->AddKalCreditMarginSubjectInfo(a, a, subject);
            },
            [](S *s, A a) {
                return listSize<TSSubjectInfoField>(
                    [&](auto &out) { return s->GetKalCreditMarginSubjectInfosByAccount(a, a, out); });
            },
            [](S *s, A a) {
                TSSubjectInfoField out {};
                return s->GetKalCreditMarginSubjectInfosBySymbol(a, a, QStringLiteral("600000.101"), out) == 1;
            } },
        { "algo tasks", [](S *s, A a) { s->AddKalAlgTask(makeAlgoTask(a.toUtf8(), 1, 2)); },
            [](S *s, A a) {
                return listSize<TSAlgoTaskEntityField>(
                    [&](auto &out) { return s->GetKalAlgTasksByAccount(a, a, out); });
            },
            [](S *s, A a) {
                TSAlgoTaskEntityField out {};
                return s->GetKalAlgTaskByTaskNo(a, a, QStringLiteral("1"), out) == 1;
            } },
    };
    return families;
}

} // namespace

// The facade over the process-wide containers. Each test uses accounts of its own, since the store lives as long
// as the process.
class tst_VexBusinessData : public QObject
{
    Q_OBJECT

private slots:
    void oneInstance();
    void finishStatus_data();
    void finishStatus();
    void batchNumbersAreConsecutive();
    void tradeAccountArgumentIsIgnored();
    void eachFamilyReadsItsOwnRecords_data();
    void eachFamilyReadsItsOwnRecords();
    void positionOperationsUnderTwoNames();
    void marginListsServeEveryGroupNumber();
    void clearAllKeepsWhatOutlivesALogin();
    void writersAndReadersRunClean();
};

// Besides the single instance, this pins down that the trade account lookup hands back the fund
// account it was given: F1 gives F1 and an empty name gives an empty one.
void tst_VexBusinessData::oneInstance()
{
    QVERIFY(VexBusinessData::GetInstance() != nullptr);
    QCOMPARE(VexBusinessData::GetInstance(), VexBusinessData::GetInstance());
    QCOMPARE(VexBusinessData::GetInstance()->GetTradeAccountByFundAccount(QString()), QString());
    QCOMPARE(VexBusinessData::GetInstance()->GetTradeAccountByFundAccount(QStringLiteral("F1")), QStringLiteral("F1"));
}

void tst_VexBusinessData::finishStatus_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("final");
    // These are the statuses in which an order can still change; any other number counts as
    // finished, including -1 and those above 16. Of the 22 rows, 11 are open and 11 are final.
    const QList<int> open { 0, 1, 2, 3, 4, 7, 11, 12, 13, 15, 16 };
    for (int status = -1; status <= 20; ++status)
        QTest::addRow("status %d", status) << status << !open.contains(status);
}

void tst_VexBusinessData::finishStatus()
{
    QFETCH(int, status);
    QFETCH(bool, final);
    QCOMPARE(VexBusinessData::GetInstance()->isFinishStatus(static_cast<TSOrderStatusEnum>(status)), final);
}

void tst_VexBusinessData::batchNumbersAreConsecutive()
{
    VexBusinessData *store = VexBusinessData::GetInstance();
    // The starting number is read rather than assumed, because the counter belongs to the shared
    // store; only the step of one is checked.
    const unsigned long long first = store->getAlgoBatchNo();
    QCOMPARE(store->getAlgoBatchNo(), first + 1);
}

// Looks up one order under two different trade accounts, x and y, and expects the same record, so
// only the fund account T1 selects the data.
void tst_VexBusinessData::tradeAccountArgumentIsIgnored()
{
    VexBusinessData *store = VexBusinessData::GetInstance();
    QCOMPARE(store->AddKalOrder(makeOrder("T1", "E1", 2)), 1);
    TSEntrustEntityField a {}, b {};
    QCOMPARE(store->GetKalOrderByOrderID(QStringLiteral("x"), QStringLiteral("T1"), QStringLiteral("E1"), a), 1);
    QCOMPARE(store->GetKalOrderByOrderID(QStringLiteral("y"), QStringLiteral("T1"), QStringLiteral("E1"), b), 1);
    QCOMPARE(QByteArray(a.entrustNo), QByteArray(b.entrustNo));
    QCOMPARE(store->GetKalOrderCountByAccount(QString(), QStringLiteral("T1")), 1);
    // The ordinary order must not show up in the credit count, even though both calls name the
    // same account.
    QCOMPARE(store->GetKalCreditOrderCountByAccount(QString(), QStringLiteral("T1")), 0);

    QList<QString> page;
    // The two numbers are the page index and the page size. A size of 0 yields no page and returns
    // 0, while page 0 with room for 20 holds E1, since status 2 is still open.
    QCOMPARE(store->GetKalOrderUnfinishPosition(QStringLiteral("T1"), 0u, 0u, page), 0);
    QCOMPARE(store->GetKalOrderUnfinishPosition(QStringLiteral("T1"), 0u, 20u, page), 1);
    QCOMPARE(page, QList<QString> { QStringLiteral("E1") });
}

void tst_VexBusinessData::eachFamilyReadsItsOwnRecords_data()
{
    QTest::addColumn<int>("family");
    for (int i = 0; i < facadeFamilies().size(); ++i)
        QTest::newRow(facadeFamilies().at(i).name) << i;
}

void tst_VexBusinessData::eachFamilyReadsItsOwnRecords()
{
    QFETCH(int, family);
    VexBusinessData *store = VexBusinessData::GetInstance();
    // Each row gets its own account, R0 for the first family, so records stored by earlier rows
    // cannot satisfy a reader here.
    const QString account = QStringLiteral("R%1").arg(family);
    facadeFamilies().at(family).add(store, account);
    // Every family's readers are tried, not just the matching pair: with 11 families that makes 22
    // checks a row, of which two must find the record. The message names the reader that broke the
    // rule.
    for (int i = 0; i < facadeFamilies().size(); ++i) {
        const FacadeFamily &reader = facadeFamilies().at(i);
        QVERIFY2(reader.all(store, account) == (i == family ? 1 : 0), reader.name);
        QVERIFY2(reader.one(store, account) == (i == family), reader.name);
    }
}

void tst_VexBusinessData::positionOperationsUnderTwoNames()
{
    VexBusinessData *store = VexBusinessData::GetInstance();
    store->AddKalShare(makeShare("T2", "600000"));
    // The same position again replaces the first instead of adding to it, so three calls leave two
    // positions.
    store->AddKalShare(makeShare("T2", "600000"));
    store->AddKalShare(makeShare("T2", "000001", 102));
    QCOMPARE(store->GetKalShareCountByAccount(QStringLiteral("T2")), 2);
    QCOMPARE(store->GetPositionCountByTradeAccount(QString(), QStringLiteral("T2")), 2);
    // Both names are compared with each other rather than with a fixed number, since what matters
    // is that they give one answer.
    QCOMPARE(store->GetKalShareGroupCountByAccount(QString(), QStringLiteral("T2")),
        store->GetPositionGroupCountByAccount(QString(), QStringLiteral("T2")));
    QList<TSShareEntityField> a, b;
    QCOMPARE(store->GetKalShareGroupDataByAccount(QString(), QStringLiteral("T2"), 0, a), 1);
    QCOMPARE(store->GetPositionGroupDataByAccount(QString(), QStringLiteral("T2"), 0, b), 1);
    QCOMPARE(a.size(), b.size());
    // Symbols come back in ascending order, so 000001.102 precedes 600000.101 although it was
    // stored last.
    QCOMPARE(store->GetPositionSymbolsByTradeAccount(QString(), QStringLiteral("T2")),
        (QStringList { "000001.102", "600000.101" }));
}

void tst_VexBusinessData::marginListsServeEveryGroupNumber()
{
    VexBusinessData *store = VexBusinessData::GetInstance();
    QList<TSMarginSecuritiesLendingMinLimitInfoField> out;
    // Reading an account that has never held a limit returns 0, unlike the read after the removal
    // below.
    QCOMPARE(store->GetKalCreditMarginLimitAmountGroupDataByAccount(QString(), QStringLiteral("T3"), 0, out), 0);
    // 300 is more than the 256 records that an order group can hold, so a list split in the same
    // way would need two groups. Here it must stay one.
    for (int i = 0; i < 300; ++i) {
        TSMarginSecuritiesLendingMinLimitInfoField limit {};
        setText(limit.securityCode, numberedId("", i));
        store->AddKalCreditMarginLimitAmount(QString(), QStringLiteral("T3"), limit);
    }
    QCOMPARE(store->GetKalCreditMarginLimitAmountGroupCountByAccount(QString(), QStringLiteral("T3")), 1);
    // Group 7 does not exist by the count of 1, yet the read succeeds and returns all 300 records:
    // the group number is not used to select.
    QCOMPARE(store->GetKalCreditMarginLimitAmountGroupDataByAccount(QString(), QStringLiteral("T3"), 7, out), 1);
    QCOMPARE(out.size(), 300);
    store->RemoveKalCreditMarginLimitAmountByAccount(QString(), QStringLiteral("T3"));
    QCOMPARE(store->GetKalCreditMarginLimitAmountCountByAccount(QString(), QStringLiteral("T3")), 0);
    QCOMPARE(store->GetKalCreditMarginLimitAmountGroupCountByAccount(QString(), QStringLiteral("T3")), 0);
    // After the removal the account is still known, so the read returns 1 but with no records. As
    // the list still held 300 from the read before, finding it empty shows that the call replaces
    // its content.
    QCOMPARE(store->GetKalCreditMarginLimitAmountGroupDataByAccount(QString(), QStringLiteral("T3"), 0, out), 1);
    QVERIFY(out.isEmpty());
}

// Fills the store with one item of several kinds for T4, clears it and checks each kind. The fund
// account, the orders and their groups go; the fund, the stock accounts and the quote stay.
void tst_VexBusinessData::clearAllKeepsWhatOutlivesALogin()
{
    VexBusinessData *store = VexBusinessData::GetInstance();
    TSFundAccountField account {};
    setText(account.FundAccount, "T4");
    setText(account.AssetProp, "0");
    store->AddFundAccount(account);
    // The call takes a pointer and a count, so a one-element array is passed with 1.
    TSStockAccountField stock[] = { TSStockAccountField {} };
    setText(stock[0].StockAccount, "SH4");
    stock[0].ExchangeType = 101;
    store->AddStockAccounts(QStringLiteral("T4"), stock, 1);
    store->AddKalOrder(makeOrder("T4", "E1", 2));
    store->AddKalFund(makeFund("T4"));
    store->UpdateStockQuote(QStringLiteral("T4.101"), VexStockQuote());

    // This clears the shared store for every account, not just T4, which is why no test relies on
    // orders that another one stored.
    store->ClearAll();
    QVERIFY(!store->IsExistFundAccount(QStringLiteral("T4")));
    QCOMPARE(store->GetKalOrderCountByAccount(QString(), QStringLiteral("T4")), 0);
    QCOMPARE(store->GetKalNormalOrderGroupCountByAccount(QString(), QStringLiteral("T4")), 0);
    VexKalFund fund {};
    QCOMPARE(store->GetKalFundByFundAccount(QStringLiteral("T4"), 0, fund), 1);
    QCOMPARE(store->GetStockAccounts(QStringLiteral("T4"), 101).size(), 1);
    QVERIFY(store->ContainsStockQuote(QStringLiteral("T4.101")));
    QList<QString> unfinished;
    // The unfinished-order reader still answers 1 for T4, although the order count above is
    // already 0.
    QCOMPARE(store->GetKalOrderUnfinishPosition(QString(), QStringLiteral("T4"), unfinished), 1);
}

void tst_VexBusinessData::writersAndReadersRunClean()
{
    // The gateway thread stores pushes while the views page through the book and the valuation rewrites funds;
    // the run must finish with every order stored once and clean under the sanitizers.
    VexBusinessData *store = VexBusinessData::GetInstance();
    constexpr int kOrders = 1200;
    // The fund is stored before either thread starts, so the pushes and the valuation both work on
    // an existing record.
    store->UpdateKalFundBalance(makeFund("T5"));
    std::atomic<bool> done { false };

    std::thread gateway([&] {
        for (int i = 0; i < kOrders; ++i) {
            // Each order is stored twice under one number, first open with status 2 and then final
            // with status 8. The second call must update the first, or the count at the end would
            // be 2400.
            store->AddKalOrder(makeOrder("T5", numberedId("E", i), 2));
            store->AddKalDeal(makeDeal("T5", numberedId("D", i), numberedId("E", i), 10, 100, 1000));
            store->AddKalOrder(makeOrder("T5", numberedId("E", i), 8, 100));
            VexKalFund balance = makeFund("T5");
            // The balance rises with each pass, so the value left at the end tells whether the
            // last push survived.
            balance.fundBalance = i;
            store->UpdateKalFundBalanceFromPush(balance);
        }
        done = true;
    });
    std::thread valuation([&] {
        // Rewrites the market values without pause until the gateway is done, to overlap with the
        // balance pushes on the same fund.
        while (!done)
            store->UpdateKalFundMarketValues(QStringLiteral("T5"), 0, 1, 2, 3, true);
    });

    int passes = 0;
    // The second condition guarantees one full pass even if the gateway thread finishes first.
    while (!done || passes == 0) {
        const int groups = store->GetKalNormalOrderGroupCountByAccount(QString(), QStringLiteral("T5"));
        for (int g = 0; g < groups; ++g) {
            QList<TSEntrustEntityField> orders;
            // The book may grow between the count and this read, so only the upper limit of 256 is
            // checked, not an exact size.
            store->GetKalNormalOrderGroupDataByAccount(QString(), QStringLiteral("T5"), unsigned(g), orders);
            QVERIFY(orders.size() <= 256);
        }
        QList<QString> page;
        // The page index follows the pass number and can run past the last page; the result is not
        // checked, as the call is here to overlap with the writers.
        store->GetKalOrderUnfinishPosition(QStringLiteral("T5"), unsigned(passes), 20u, page);
        QList<TSExecutionEntityField> deals;
        store->GetKalDealsByAccount(QString(), QStringLiteral("T5"), deals);
        ++passes;
    }
    gateway.join();
    valuation.join();

    QCOMPARE(store->GetKalOrderCountByAccount(QString(), QStringLiteral("T5")), kOrders);
    // 1200 orders fill four groups of 256 and put 176 in a fifth: 1200 / 256 + 1 = 5. The formula
    // holds because 1200 is not a multiple of 256.
    QCOMPARE(store->GetKalNormalOrderGroupCountByAccount(QString(), QStringLiteral("T5")), kOrders / 256 + 1);
    QList<QString> unfinished;
    store->GetKalOrderUnfinishPosition(QString(), QStringLiteral("T5"), unfinished);
    // Each order ended with status 8, a final one, so none may remain in the unfinished list.
    QVERIFY(unfinished.isEmpty());
    VexKalFund fund {};
    QCOMPARE(store->GetKalFundByFundAccount(QStringLiteral("T5"), 0, fund), 1);
    // The last push carried 1199. Seeing it here also shows that the valuation thread did not
    // write an older balance back over it.
    QCOMPARE(fund.fundBalance, double(kOrders - 1));
    TSEntrustAmountByDealField totals {};
    QVERIFY(store->getEntrustAmountByDeal(QStringLiteral("T5"), QString::fromLatin1(numberedId("E", 7)), totals));
    // Order 7 has a single execution of quantity 100. The unary plus makes a temporary value, so
    // the comparison binds its reference to a copy and not to the record's field.
    QCOMPARE(+totals.totalDealQty, 100.0);
}

QTEST_GUILESS_MAIN(tst_VexBusinessData)
#include "tst_vexbusinessdata.moc"
