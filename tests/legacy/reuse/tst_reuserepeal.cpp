// Check states and repeal of the order models of both namespaces over the fake store: the merge of a reload, the
// header's state, ticks through setData, hidden and no longer cancellable orders, the cancel requests as the
// older business logic reads them, and the counts of cancels sent and left out.

#include "ModelTestSupport.h"
#include "QueuedSignalSpy.h"

#include <LegacyRequests.h>
#include <oms/EntrustDetailModel.h>
#include <preoms/EntrustDetailModel.h>

#include <QAbstractItemModelTester>
#include <QtTest>

#include <cstddef>
#include <cstring>
#include <memory>

using namespace reusetest;
namespace oms = TransationMoudle_OMS;
namespace pre = TransationMoudle_PRE_OMS;
using States = QMap<QString, int>;

// These offsets are a binary contract: the receiver reads the same bytes through its own
// declaration. Moving, resizing or inserting a member has to fail here at compile time, since at
// run time the wrong bytes would simply be read. The last member starts at 1704 and takes the 64
// bytes up to 1768.
static_assert(offsetof(OmsCancelRequest, fundAccount) == 1088 && offsetof(OmsCancelRequest, custFundAccount) == 1408
        && offsetof(OmsCancelRequest, tradeAccount) == 1472 && offsetof(OmsCancelRequest, userName) == 1536
        && offsetof(OmsCancelRequest, stockAccount) == 1600 && offsetof(OmsCancelRequest, entrustNo) == 1696
        && offsetof(OmsCancelRequest, clientSeqId) == 1704 && sizeof(OmsCancelRequest) == 1768,
    "the Kal-side cancel as the older business logic reads it");
// This struct is packed: entrustNo starts at 462, which is no multiple of 8, and ends exactly at
// 470. The size matters as much as the offsets, because the requests are sent as a list.
static_assert(offsetof(CancelRequest, custId) == 8 && offsetof(CancelRequest, fundAccount) == 72
        && offsetof(CancelRequest, stockAcc) == 136 && offsetof(CancelRequest, requestKind) == 200
        && offsetof(CancelRequest, tradeAccount) == 204 && offsetof(CancelRequest, sideCode) == 268
        && offsetof(CancelRequest, flag) == 414 && offsetof(CancelRequest, entrustNo) == 462
        && sizeof(CancelRequest) == 470,
    "one plain-side cancel as the older business logic reads it");

// Makes the map usable as a test data column. The alias is needed because the comma in
// QMap<QString, int> would split the macro's argument.
Q_DECLARE_METATYPE(States)

namespace {

// The filter is handed to the model and is later reached through modelFilter(), so tests do not
// keep or delete it. The accounts must be set to those the test stores orders under.
template <class Model, class Filter> std::unique_ptr<Model> makeModel(const QStringList &accounts = { "A", "B" })
{
    auto *filter = new Filter;
    filter->setAcceptFundAccounts(accounts);
    return std::make_unique<Model>(filter);
}

// The row that shows the order number.
template <class Model> int rowOf(Model &model, qulonglong entrustNo)
{
    for (int row = 0; row < model.rowCount(); ++row)
        if (model.index(row, 4).data().toULongLong() == entrustNo)
            return row;
    // With -1 the index built by tick() lies outside the table, and setData() answers false. A
    // tick on an order that is not shown therefore fails instead of hitting another row.
    return -1;
}

template <class Model> bool tick(Model &model, qulonglong entrustNo, int state = Qt::Checked)
{
    // Ticks are written to column 0 under Qt::UserRole. Qt::Checked is 2 and Qt::Unchecked is 0,
    // the same numbers that checkStates() reports. The row is looked up on every call, since
    // reloads and filters move orders.
    return model.setData(model.index(rowOf(model, entrustNo), 0), state, Qt::UserRole);
}

// Overwrites bytes in place and does not grow the array, so offset plus length must lie within it.
// No terminator is written; it comes from the zeros the array was filled with.
void put(QByteArray &bytes, int offset, const QByteArray &value)
{
    std::memcpy(bytes.data() + offset, value.constData(), static_cast<std::size_t>(value.size()));
}

// Copied byte by byte because an offset such as 462 is not aligned for a 64-bit number. Callers
// name T explicitly, as a bare 11 would be an int and fill four bytes instead of eight.
template <class T> void putValue(QByteArray &bytes, int offset, T value)
{
    std::memcpy(bytes.data() + offset, &value, sizeof value);
}

// Customer and stock account are derived from the fund account: "A" gives "CA" and "SA", the texts
// plainBatchAndCounts() expects in the request bytes.
VexOrder plainOrderOf(const char *fund, uint64_t no, int status, const char *side = "1")
{
    VexOrder order = plainOrder(fund, no, status);
    legacy::setText(order.custId, QByteArray("C") + fund);
    legacy::setText(order.stockAcc, QByteArray("S") + fund);
    legacy::setText(order.side, QByteArray(side));
    return order;
}

} // namespace

// A check state is -1 for an order that cannot be cancelled, 0 for unticked and 2 for ticked, kept
// under "account.number". The header uses 0 for none, 1 for some and 2 for all cancellable orders
// ticked.
class tst_ReuseRepeal : public QObject
{
    Q_OBJECT

private slots:
    void init() { QLoggingCategory::setFilterRules(QStringLiteral("vexreuse.*.debug=false")); }
    void cleanupTestCase() { shutdownSources(); }
    void mergeOnReload_data();
    void mergeOnReload();
    void headerState_data();
    void headerState();
    void ticksDriveTheHeader();
    void headerImposesOnReloads();
    void hiddenAndNoLongerCancellable();
    void kalRequestsAndCounts();
    void plainBatchAndCounts();
};

void tst_ReuseRepeal::mergeOnReload_data()
{
    QTest::addColumn<int>("listed");
    QTest::addColumn<int>("header");
    QTest::addColumn<int>("before"); // -2: the key is new
    QTest::addColumn<int>("after");
    // The rows follow the order of precedence. A listed -1 beats everything, then a header of 0 or
    // 2 imposes itself on old and new orders alike, and under a partial header the former state
    // counts, with new or newly cancellable orders starting at 0.
    QTest::newRow("not cancellable wins over a tick") << -1 << 1 << 2 << -1;
    QTest::newRow("not cancellable wins over a ticked header") << -1 << 2 << 0 << -1;
    QTest::newRow("header unticked clears a tick") << 0 << 0 << 2 << 0;
    QTest::newRow("header ticked ticks an old order") << 0 << 2 << 0 << 2;
    QTest::newRow("header ticked ticks a new order") << 0 << 2 << -2 << 2;
    QTest::newRow("partial header: a new order is unticked") << 0 << 1 << -2 << 0;
    QTest::newRow("partial header: cancellable again is unticked") << 0 << 1 << -1 << 0;
    QTest::newRow("partial header: a tick survives") << 0 << 1 << 2 << 2;
    QTest::newRow("partial header: no tick stays") << 0 << 1 << 0 << 0;
}

void tst_ReuseRepeal::mergeOnReload()
{
    QFETCH(int, listed);
    QFETCH(int, header);
    QFETCH(int, before);
    QFETCH(int, after);
    // The second key is absent from the reload below. It stands for an order hidden by a filter,
    // whose tick must not get lost.
    States states { { "hidden.9", 2 } };
    if (before != -2)
        states.insert("A.1", before);
    legacy::EntrustModelBase::mergeCheckStates(states, { { "A.1", listed } }, header);
    QCOMPARE(states.value("A.1"), after);
    // A key the reload did not list keeps its state.
    QCOMPARE(states.value("hidden.9"), 2);
}

void tst_ReuseRepeal::headerState_data()
{
    QTest::addColumn<States>("states");
    QTest::addColumn<int>("header");
    // Orders with -1 are left out of the count. An empty map and one with nothing cancellable must
    // give 0, although "all cancellable ones are ticked" would hold there in a trivial sense.
    QTest::newRow("empty") << States {} << 0;
    QTest::newRow("only not cancellable") << States { { "a", -1 }, { "b", -1 } } << 0;
    QTest::newRow("none ticked") << States { { "a", 0 }, { "b", -1 } } << 0;
    QTest::newRow("one of two ticked") << States { { "a", 2 }, { "b", 0 }, { "c", -1 } } << 1;
    QTest::newRow("every cancellable ticked") << States { { "a", 2 }, { "b", 2 }, { "c", -1 } } << 2;
}

void tst_ReuseRepeal::headerState()
{
    QFETCH(States, states);
    QFETCH(int, header);
    QCOMPARE(legacy::EntrustModelBase::headerState(states), header);
}

void tst_ReuseRepeal::ticksDriveTheHeader()
{
    FakeStore store;
    store.accounts = QStringList { "A" };
    store.kalOrders = { kalOrder("A", 1), kalOrder("A", 2), kalOrder("A", 3, VexKal::FILLED) };
    // A change in the fake store reaches the model in two steps: fillSources() brings it into the
    // sources, and a reload takes it from there. Leaving out the first would make the reload see
    // the old orders.
    fillSources();
    auto model = makeModel<oms::EntrustDetailModel, oms::EntrustDetailFilter>();
    QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QVERIFY(reload(*model));
    // Created after the reload, so the counts below start from the ticks alone.
    QueuedSignalSpy header(model.get(), &oms::EntrustDetailModel::stateChagned);

    QVERIFY(tick(*model, 1));
    QTRY_COMPARE(header.count(), 1);
    QCOMPARE(header.last().first().toInt(), 1);
    QCOMPARE(model->index(rowOf(*model, 1), 0).data(Qt::UserRole).toInt(), 2);
    QVERIFY(tick(*model, 2));
    QTRY_COMPARE(header.count(), 2);
    QCOMPARE(header.last().first().toInt(), 2);
    QVERIFY(tick(*model, 1, Qt::Unchecked));
    QVERIFY(tick(*model, 2, Qt::Unchecked));
    // Two ticks were removed in a row and their header updates may be merged into one, so the test
    // waits for the final value and not for a count.
    QTRY_COMPARE(header.last().first().toInt(), 0);
    // Other roles and columns accept and change nothing; an order that is not listed is refused.
    QVERIFY(model->setData(model->index(0, 3), 2, Qt::UserRole));
    QVERIFY(model->setData(model->index(0, 0), 2, Qt::EditRole));
    // Row 7 does not exist, as three orders are listed.
    QVERIFY(!model->setData(model->index(7, 0), 2, Qt::UserRole));
    QVERIFY(!tick(*model, 3)); // filled: it keeps its -1
    QCOMPARE(model->checkStates(), (States { { "A.1", 0 }, { "A.2", 0 }, { "A.3", -1 } }));
}

void tst_ReuseRepeal::headerImposesOnReloads()
{
    FakeStore store;
    store.accounts = QStringList { "A" };
    store.kalOrders = { kalOrder("A", 1), kalOrder("A", 2, VexKal::FILLED) };
    fillSources();
    auto model = makeModel<oms::EntrustDetailModel, oms::EntrustDetailFilter>();
    QVERIFY(reload(*model));
    QueuedSignalSpy header(model.get(), &oms::EntrustDetailModel::stateChagned);

    // The header imposes its state on the cancellable order and leaves the filled one at -1.
    QVERIFY(settle(*model, [&] { model->slotCheckStateChagned(Qt::Checked); }));
    QCOMPARE(model->checkStates(), (States { { "A.1", 2 }, { "A.2", -1 } }));
    // A new cancellable order arrives ticked while the header is ticked.
    store.change([&] { store.kalOrders.append(kalOrder("A", 3)); });
    fillSources();
    QVERIFY(reload(*model));
    QCOMPARE(model->checkStates(), (States { { "A.1", 2 }, { "A.2", -1 }, { "A.3", 2 } }));
    // Changes that come from the header are not signalled back to it, and neither is a reload that
    // leaves the header's state in force.
    QCOMPARE(header.count(), 0);

    // A partial header keeps single ticks through reloads; an unticked header clears them.
    QVERIFY(tick(*model, 3, Qt::Unchecked));
    QTRY_COMPARE(header.count(), 1);
    QCOMPARE(header.last().first().toInt(), 1);
    QVERIFY(reload(*model));
    QCOMPARE(model->checkStates(), (States { { "A.1", 2 }, { "A.2", -1 }, { "A.3", 0 } }));
    // The untick by the header sends no signal, so the next one, the second, belongs to the tick
    // on order 1. That tick makes the header partial, and the following untick has to clear it
    // again.
    QVERIFY(settle(*model, [&] { model->slotCheckStateChagned(Qt::Unchecked); }));
    QVERIFY(tick(*model, 1));
    QTRY_COMPARE(header.count(), 2);
    QVERIFY(settle(*model, [&] { model->slotCheckStateChagned(Qt::Unchecked); }));
    QVERIFY(reload(*model));
    QCOMPARE(model->checkStates(), (States { { "A.1", 0 }, { "A.2", -1 }, { "A.3", 0 } }));
}

void tst_ReuseRepeal::hiddenAndNoLongerCancellable()
{
    FakeStore store;
    CancelRecorder cancels;
    store.accounts = QStringList { "A" };
    // A cancel request needs the stock account of its fund account. Without this entry the order
    // would be counted as skipped, as NOACC is in kalRequestsAndCounts().
    store.stockAccounts.insert("A", "SA");
    VexKalOrder other = kalOrder("A", 2);
    legacy::setText(other.securityCode, QByteArray("000001"));
    store.kalOrders = { kalOrder("A", 1), other, kalOrder("A", 3) };
    fillSources();
    auto model = makeModel<oms::EntrustDetailModel, oms::EntrustDetailFilter>();
    QVERIFY(reload(*model));
    QueuedSignalSpy header(model.get(), &oms::EntrustDetailModel::stateChagned);
    QVERIFY(tick(*model, 1));
    QVERIFY(tick(*model, 2));
    QVERIFY(tick(*model, 3));
    // Header requests queued behind one another collapse into the newest.
    QTRY_VERIFY(!header.isEmpty() && header.last().first().toInt() == 2 && model->pendingTasks().isEmpty());
    // Taken as a baseline because the number of signals for three quick ticks depends on how many
    // were merged.
    const int headerChanges = header.count();

    // Order 3 is filled meanwhile; order 2 is hidden by the filter.
    store.change([&] { store.kalOrders[2].ordStatus = VexKal::FILLED; });
    fillSources();
    static_cast<oms::EntrustDetailFilter *>(model->modelFilter())->setAcceptSecurityCode("600000");
    // Order 2 has dropped out of the listing but keeps its tick, while order 3 is listed again and
    // goes from ticked to -1.
    QVERIFY(settle(*model, [&] { model->filterModelData(); }));
    QCOMPARE(model->rowCount(), 2);
    QCOMPARE(model->checkStates(), (States { { "A.1", 2 }, { "A.2", 2 }, { "A.3", -1 } }));
    // Order 1 is ticked already. Setting it again makes the model work out the header anew: orders
    // 1 and 2 are ticked and order 3 does not count, hence 2.
    QVERIFY(tick(*model, 1));
    QTRY_COMPARE(header.count(), headerChanges + 1);
    QCOMPARE(header.last().first().toInt(), 2); // the hidden tick counts

    QueuedSignalSpy sent(model.get(), &oms::EntrustDetailModel::repealCount);
    QueuedSignalSpy loading(model.get(), &oms::EntrustDetailModel::endLoading);
    model->repealSelectEntrusts();
    QTRY_COMPARE(sent.count(), 1);
    // Three orders were ticked, but one request goes out: order 2 is ticked and hidden, and order
    // 3 can no longer be cancelled.
    QCOMPARE(sent.first().first().toInt(), 1);
    QCOMPARE(cancels.singles().size(), 1);
    QCOMPARE(cancels.singles().first().entrustNo, 1ull);
    // A repeal leaves the ticks as they were.
    QCOMPARE(model->checkStates().value("A.1"), 2);

    // Order 1 filled since the last reload: left out, and counted so.
    QueuedSignalSpy skipped(model.get(), &oms::EntrustDetailModel::repealSkipped);
    store.change([&] { store.kalOrders[0].ordStatus = VexKal::FILLED; });
    fillSources();
    // The model has not been reloaded and still holds order 1 as ticked. The repeal has to look at
    // the order's current status in the sources, not at the check state, to leave it out.
    model->repealSelectEntrusts();
    QTRY_COMPARE(sent.count(), 2);
    QCOMPARE(sent.last().first().toInt(), 0);
    QCOMPARE(skipped.count(), 1);
    QCOMPARE(skipped.first().first().toInt(), 1);
    QCOMPARE(cancels.singles().size(), 1);

    // Nothing ticked among the listed orders: no request and no count, but the loading frame.
    QVERIFY(tick(*model, 1, Qt::Unchecked));
    const int frames = loading.count();
    model->repealSelectEntrusts();
    QTRY_VERIFY(loading.count() > frames);
    QCOMPARE(sent.count(), 2);
    QCOMPARE(cancels.singles().size(), 1);
}

void tst_ReuseRepeal::kalRequestsAndCounts()
{
    FakeStore store;
    CancelRecorder cancels;
    store.accounts = QStringList { "A", "NOACC" };
    store.stockAccounts.insert("A", "A123456789");
    store.userName = "trader01";
    // Order 11 is an hour later than order 12, so the newest-first order puts it in front. Were
    // the times equal, the positions checked below would not be settled by them.
    VexKalOrder first = kalOrder("A", 11, VexKal::NEW, 20261218100000000ull);
    VexKalOrder second = kalOrder("A", 12, VexKal::PARTIAL_FILLED, 20261218090000000ull);
    store.kalOrders = { first, second, kalOrder("NOACC", 13) };
    fillSources();
    auto model = makeModel<oms::EntrustDetailModel, oms::EntrustDetailFilter>({ "A", "NOACC" });
    QVERIFY(reload(*model));
    QVERIFY(settle(*model, [&] { model->slotCheckStateChagned(Qt::Checked); }));
    QueuedSignalSpy sent(model.get(), &oms::EntrustDetailModel::repealCount);
    QueuedSignalSpy skipped(model.get(), &oms::EntrustDetailModel::repealSkipped);
    model->repealSelectEntrusts();
    QTRY_COMPARE(sent.count(), 1);
    // All three orders are ticked through the header. The two of account A are sent, a partly
    // filled one included; the one of NOACC is skipped because no stock account is stored for it.
    QCOMPARE(sent.first().first().toInt(), 2);
    QCOMPARE(skipped.count(), 1);
    QCOMPARE(skipped.first().first().toInt(), 1);

    // One request per order, in row order (newest first), and the bytes where the older interface reads them.
    const QList<OmsCancelRequest> requests = cancels.singles();
    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests.at(0).entrustNo, 11ull);
    QCOMPARE(requests.at(1).entrustNo, 12ull);
    QVERIFY(QByteArray(requests.at(0).clientSeqId) != QByteArray(requests.at(1).clientSeqId));
    // The expected image starts as zeros and the whole struct is compared, so a stray byte in a
    // field not named here fails too. The sequence text is generated for each request and has to
    // be copied from the actual one.
    QByteArray expected(int(sizeof(OmsCancelRequest)), '\0');
    put(expected, 1088, "A");
    put(expected, 1408, "A");
    put(expected, 1472, "TA");
    put(expected, 1536, "trader01");
    put(expected, 1600, "A123456789");
    putValue<uint64_t>(expected, 1696, 11);
    put(expected, 1704, QByteArray(requests.at(0).clientSeqId));
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(&requests.at(0)), int(sizeof(OmsCancelRequest))), expected);
}

void tst_ReuseRepeal::plainBatchAndCounts()
{
    FakeStore store;
    CancelRecorder cancels;
    store.accounts = QStringList { "A" };
    // Status 0 and 1 can still be cancelled, 2 cannot. Order 21 has side "4", which the request
    // must carry as sideCode 2, while the default "1" becomes 1.
    store.orders = { plainOrderOf("A", 21, 0, "4"), plainOrderOf("A", 22, 1), plainOrderOf("A", 23, 0) };
    fillSources();
    auto model = makeModel<pre::EntrustDetailModel, pre::EntrustDetailFilter>({ "A" });
    QVERIFY(reload(*model));
    QVERIFY(tick(*model, 21));
    QVERIFY(tick(*model, 22));
    QVERIFY(tick(*model, 23));
    // Order 22 filled after the last reload: it stays ticked in the view, but is no longer cancellable.
    store.change([&] { store.orders[1].ordStatus = 2; });
    fillSources();
    QueuedSignalSpy sent(model.get(), &pre::EntrustDetailModel::repealCount);
    QueuedSignalSpy skipped(model.get(), &pre::EntrustDetailModel::repealSkipped);
    model->repealSelectEntrusts();
    QTRY_COMPARE(sent.count(), 1);
    QCOMPARE(sent.first().first().toInt(), 2);
    QCOMPARE(skipped.first().first().toInt(), 1);

    const QList<QList<CancelRequest>> batches = cancels.lists();
    // Unlike the Kal side, which sends one request per order, this side sends a single list. Its
    // length is that of the ticked orders, and the skipped one leaves an empty entry at index 1,
    // so the entry for order 23 stays at index 2.
    QCOMPARE(batches.size(), 1);
    const QList<CancelRequest> batch = batches.first();
    QCOMPARE(batch.size(), 3);
    QVERIFY(LegacyBizLogic::isEmpty(batch.at(1)));
    QByteArray expected(int(sizeof(CancelRequest)), '\0');
    const int64_t sequence = batch.at(0).clientSeqId;
    putValue<int64_t>(expected, 0, sequence);
    put(expected, 8, "CA");
    put(expected, 72, "A");
    put(expected, 136, "SA");
    putValue<int32_t>(expected, 200, 2);
    put(expected, 204, "TA");
    putValue<int32_t>(expected, 268, 2); // a reverse repo
    put(expected, 414, "2");
    putValue<uint64_t>(expected, 462, 21);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(&batch.at(0)), int(sizeof(CancelRequest))), expected);
    // Copied into locals first, because QCOMPARE takes its arguments by reference and members of a
    // packed struct may lie at unaligned addresses.
    const int32_t side = batch.at(2).sideCode;
    const uint64_t third = batch.at(2).entrustNo;
    QCOMPARE(side, 1);
    QCOMPARE(third, 23ull);
    QVERIFY(int64_t(batch.at(2).clientSeqId) != sequence);
}

// The models need no windows, so the test runs on a core application without a display.
QTEST_GUILESS_MAIN(tst_ReuseRepeal)
#include "tst_reuserepeal.moc"
