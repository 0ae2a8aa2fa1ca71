// The order, execution and position models of both namespaces over the fake store: cell texts, colours,
// alignments and user values, row numbers in both orders, the task queue, sorting, position values from the
// store's quotes, the CSV exports, and the refresh after the source data changed, done in place.

#include "ModelTestSupport.h"
#include "QueuedSignalSpy.h"

#include <VexBusinessData.h>
#include <oms/DealDetailModel.h>
#include <oms/EntrustDetailModel.h>
#include <oms/PositionDetailModel.h>
#include <preoms/DealDetailModel.h>
#include <preoms/EntrustDetailModel.h>
#include <preoms/PositionDetailModel.h>

#include <QAbstractItemModelTester>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <cmath>
#include <memory>

using namespace reusetest;
namespace oms = TransationMoudle_OMS;
namespace pre = TransationMoudle_PRE_OMS;

namespace {

// Stands for a cell without any value. An invalid QVariant turns into the same empty string as a
// valid empty one, and the tests must keep them apart: the Kal instance column of a deal is "",
// the plain column 13 has no value at all.
const QString kInvalid = QStringLiteral("<invalid>");

// Use this rather than toString() wherever a cell may be invalid, or a blank cell and an empty
// text would compare as equal.
QString shown(const QVariant &value)
{
    return value.isValid() ? value.toString() : kInvalid;
}

// The filter is made on the heap and handed to the model; no test deletes it. It has to know its
// accounts before the model loads, and by default accepts both accounts used in these tests.
template <class Model, class Filter> std::unique_ptr<Model> makeModel(const QStringList &accounts = { "A", "B" })
{
    auto *filter = new Filter;
    filter->setAcceptFundAccounts(accounts);
    return std::make_unique<Model>(filter);
}

// The plain record keeps side and order type as text, where the Kal record has numbers, hence the
// two strings. "1" and "2" make a limit order to buy.
VexOrder plainOrderWith(const char *fund, uint64_t no, const char *side, const char *type, int status = 0)
{
    VexOrder order = plainOrder(fund, no, status);
    legacy::setText(order.side, QByteArray(side));
    legacy::setText(order.orderType, QByteArray(type));
    return order;
}

// A file that can't be opened returns the marker and not an empty text, so it can't be taken for
// an empty export.
QString readFile(const QString &name)
{
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        return kInvalid;
    return QString::fromUtf8(file.readAll());
}

// A host filter that holds the first reload on the worker thread until the test lets it go.
class HoldingFilter : public oms::AbstractEntrustFilter
{
public:
    // The exchange lets exactly one call through to the semaphores: the first row of the first
    // reload stops here, and all later rows and reloads pass without waiting. Every row is
    // accepted, so the filter changes the timing and never the result.
    bool filterAcceptRow(const VexKalOrder &) const override
    {
        if (!held.exchange(true)) {
            entered.release();
            go.acquire();
        }
        return true;
    }
    // These members change inside a const method, so they are mutable; the flag is atomic because
    // it is used on the worker thread while the object belongs to the test.
    mutable std::atomic<bool> held { false };
    // Released by the worker once it is inside the filter. The test waits for it before it queues
    // anything, so that it knows the reload is running and no longer pending.
    mutable QSemaphore entered;
    // The test must release this, or the worker stays blocked in the filter and the model can
    // never finish its task.
    mutable QSemaphore go;
};

// The time of a Kal deal is text, so a test can pass a cut-off or an empty one; the plain deal
// below takes a number.
VexKalDeal kalDealWith(const char *fund, const char *no, const char *time, int exec, int type)
{
    VexKalDeal deal = kalDeal(fund, no, time);
    deal.execType = exec;
    deal.orderType = type;
    return deal;
}

// The record starts zeroed, so fields not set here are 0: an export of such a deal shows quantity
// 0 and price 0.000. Execution and order type are texts such as "F" and "2".
VexDeal plainDeal(const char *fund, const char *no, uint64_t time, const char *exec, const char *type)
{
    VexDeal deal {};
    legacy::setText(deal.tradeAccount, QByteArray("T") + fund);
    legacy::setText(deal.fundAccount, QByteArray(fund));
    legacy::setText(deal.securityCode, QByteArray("600000"));
    legacy::setText(deal.dealNo, QByteArray(no));
    legacy::setText(deal.execType, QByteArray(exec));
    legacy::setText(deal.orderType, QByteArray(type));
    deal.marketCode = 101;
    deal.dealTime = time;
    return deal;
}

// The type decides which kind of quote the position model looks up, so it has to match the one
// given to storeQuote: 2 for a stock, 3 for a fund, 4 for a bond.
TCSecurityInfo security(const char *code, int market, int type, const QByteArray &name)
{
    TCSecurityInfo info {};
    legacy::setText(info.StockCode, QByteArray(code));
    legacy::setText(info.StockName, name);
    info.MarketCode = market;
    info.SecurityType = type;
    return info;
}

// Puts a last price where the position models look for it, under a key such as "600001.101". The
// quotes live in a singleton and not in the fake store, so they outlast the test that wrote them;
// a test that needs a security without a quote must use a code no other row has priced.
void storeQuote(const QString &key, int type, double last)
{
    VexBusinessData *store = VexBusinessData::GetInstance();
    if (type == 2) {
        VexStockQuote quote;
        quote.StockRecord.LastPx = last;
        store->UpdateStockQuote(key, quote);
    } else if (type == 3) {
        VexFundQuote quote;
        quote.FundRecord.LastPx = last;
        store->UpdateFundQuote(key, quote);
    } else {
        VexBondQuote quote;
        quote.BondRecord.LastPx = last;
        store->UpdateBondQuote(key, quote);
    }
}

} // namespace

// Each test builds its own FakeStore, fills it, calls fillSources() and only then loads a model.
// The source data is shared by all tests and keeps what it read last, so a test that skips
// fillSources() would see the records of the one before.
class tst_ReuseDetailModels : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test and each data row, and keeps the library's debug output out of the
    // log.
    void init() { QLoggingCategory::setFilterRules(QStringLiteral("vexreuse.*.debug=false")); }
    void cleanupTestCase() { shutdownSources(); }
    void entrustTexts_data();
    void entrustTexts();
    void entrustRolesAndHeaders();
    void rowNumbersInBothOrders();
    void refreshChangesRowsInPlace_data();
    void refreshChangesRowsInPlace();
    void queueKeepsExportsAndCollapsesRepeats();
    void sortableColumns_data();
    void sortableColumns();
    void dealTexts_data();
    void dealTexts();
    void dealTimeReversesOnly();
    void positionValues_data();
    void positionValues();
    void exports_data();
    void exports();
};

// ---- Orders ------------------------------------------------------------------------------------------------

void tst_ReuseDetailModels::entrustTexts_data()
{
    // The field column names the one member of the record that the row changes; "none" leaves the
    // record as the helper made it. All values are passed as text and converted by the test.
    QTest::addColumn<bool>("kal");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("expected");

    QTest::newRow("kal market 101") << true << "market"
                                    << "101" << 7 << "上交所";
    QTest::newRow("kal market 10") << true << "market"
                                   << "10" << 7 << "深港股";
    // The Kal model has a text of its own for a code it doesn't know. The plain model leaves such
    // a cell without a value, as the rows further down show.
    QTest::newRow("kal market 7 unknown") << true << "market"
                                          << "7" << 7 << "未识别";
    QTest::newRow("kal side buy") << true << "side"
                                  << "1" << 10 << "买入";
    QTest::newRow("kal side 99") << true << "side"
                                 << "99" << 10 << "全部";
    QTest::newRow("kal side 0 unknown") << true << "side"
                                        << "0" << 10 << "未识别";
    QTest::newRow("kal status 18") << true << "status"
                                   << "18" << 14 << "已撤销";
    QTest::newRow("kal status 19 unknown") << true << "status"
                                           << "19" << 14 << "未识别";
    QTest::newRow("kal type limit") << true << "type"
                                    << "2" << 15 << "限价";
    // A type that is known but not a limit order is shown as a market order; the next row shows
    // that 0 is not among the known ones.
    QTest::newRow("kal type 10 market") << true << "type"
                                        << "10" << 15 << "市价";
    QTest::newRow("kal type 0 unknown") << true << "type"
                                        << "0" << 15 << "未识别";
    // A price that is not a number must not reach the list as "nan"; it is shown as zero with the
    // usual three decimals.
    QTest::newRow("kal NaN deal price") << true << "dealPrice"
                                        << "nan" << 13 << "0.000";
    QTest::newRow("kal deal price") << true << "dealPrice"
                                    << "10.2345" << 13 << "10.235";
    // The time is one number of 17 digits: eight for the date, then hours, minutes, seconds and
    // milliseconds. From 20261218093015123 the cell shows 093015 as 09:30:15 and drops the 123.
    QTest::newRow("kal time") << true << "time"
                              << "20261218093015123" << 11 << "09:30:15";
    QTest::newRow("kal trader") << true << "none"
                                << "" << 17 << "交易员";
    // On screen the reason stands unchanged, even when it looks like a formula. The apostrophe in
    // front of such texts belongs to the export.
    QTest::newRow("kal reason as it stands") << true << "reason"
                                             << "=cmd" << 19 << "=cmd";
    QTest::newRow("kal quantity") << true << "quantity"
                                  << "1500" << 8 << "1500";
    // Column 20 counts in columnCount() but has neither a header nor a value.
    QTest::newRow("kal trailing column") << true << "none"
                                         << "" << 20 << kInvalid;
    QTest::newRow("plain market 102") << false << "market"
                                      << "102" << 7 << "深交所";
    // Market 1 gives an invalid value and not the text for an unknown market, so the cell stays
    // blank.
    QTest::newRow("plain market 1 blank") << false << "market"
                                          << "1" << 7 << kInvalid;
    QTest::newRow("plain side 4") << false << "side"
                                  << "4" << 10 << "逆回购";
    QTest::newRow("plain side 0 blank") << false << "side"
                                        << "0" << 10 << kInvalid;
    QTest::newRow("plain status 8") << false << "status"
                                    << "8" << 14 << "废单";
    QTest::newRow("plain status 6 blank") << false << "status"
                                          << "6" << 14 << kInvalid;
    QTest::newRow("plain type 2") << false << "type"
                                  << "2" << 15 << "限价";
    // The plain model treats 9 as a market order; compare the deal rows, where even 0 is one.
    QTest::newRow("plain type 9 market") << false << "type"
                                         << "9" << 15 << "市价";
    QTest::newRow("plain reason 22") << false << "reasonCode"
                                     << "22" << 18 << "无法撤销";
    QTest::newRow("plain reason 100") << false << "reasonCode"
                                      << "100" << 18 << "交易所拒绝";
    // A reason code without a text leaves the remark blank and does not show the number.
    QTest::newRow("plain reason 69 blank") << false << "reasonCode"
                                           << "69" << 18 << kInvalid;
    QTest::newRow("plain NaN deal price") << false << "dealPrice"
                                          << "nan" << 13 << "0.000";
    QTest::newRow("plain client sequence") << false << "sequence"
                                           << "42" << 16 << "42";
    QTest::newRow("plain empty column") << false << "none"
                                        << "" << 19 << kInvalid;
}

// Builds one order for account "A", changes one member, and reads one cell after a reload. The two
// branches differ because the members of the records have different types: a side is an int for
// Kal and a text for the plain record.
void tst_ReuseDetailModels::entrustTexts()
{
    QFETCH(bool, kal);
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(int, column);
    QFETCH(QString, expected);

    FakeStore store;
    store.accounts = QStringList { "A" };
    // NaN is made explicitly, so the row does not rest on how text is parsed. For fields that are
    // not numbers this value is 0 and is not used.
    const double number = value == QLatin1String("nan") ? std::nan("") : value.toDouble();
    QString text;
    if (kal) {
        VexKalOrder order = kalOrder("A", 1);
        if (field == "market")
            order.marketCode = value.toInt();
        else if (field == "side")
            order.side = value.toInt();
        else if (field == "status")
            order.ordStatus = value.toInt();
        else if (field == "type")
            order.orderType = value.toInt();
        else if (field == "dealPrice")
            order.dealPrice = number;
        else if (field == "time")
            order.transactTime = value.toULongLong();
        else if (field == "reason")
            legacy::setText(order.ordRejReason, value);
        else if (field == "quantity")
            order.entrustQuantity = number;
        store.kalOrders = { order };
        fillSources();
        auto model = makeModel<oms::EntrustDetailModel, oms::EntrustDetailFilter>();
        QVERIFY(reload(*model));
        // Checked before the cell is read: without a row the index would be invalid and a blank
        // expectation would pass for the wrong reason.
        QCOMPARE(model->rowCount(), 1);
        text = shown(model->index(0, column).data());
    } else {
        VexOrder order = plainOrderWith("A", 1, "1", "2");
        if (field == "market")
            order.marketCode = value.toUInt();
        else if (field == "side")
            legacy::setText(order.side, value);
        else if (field == "status")
            order.ordStatus = value.toInt();
        else if (field == "type")
            legacy::setText(order.orderType, value);
        else if (field == "reasonCode")
            order.rejectReasonCode = value.toInt();
        else if (field == "dealPrice")
            order.dealPrice = number;
        else if (field == "sequence")
            order.clientSeqId = value.toULongLong();
        store.orders = { order };
        fillSources();
        auto model = makeModel<pre::EntrustDetailModel, pre::EntrustDetailFilter>();
        QVERIFY(reload(*model));
        QCOMPARE(model->rowCount(), 1);
        text = shown(model->index(0, column).data());
    }
    QCOMPARE(text, expected);
}

// Two orders with different sides, states, accounts and times are enough to tell a colour or a
// user value that depends on the row from a fixed one.
void tst_ReuseDetailModels::entrustRolesAndHeaders()
{
    FakeStore store;
    // "B" stands before "A" on purpose. The user value of the account column is the place in this
    // list, and with accounts in alphabetical order a comparison by name would give the same
    // numbers.
    store.accounts = QStringList { "B", "A" };
    VexKalOrder buy = kalOrder("A", 1, VexKal::NEW, 20261218093000000ull);
    buy.side = VexKal::BUY;
    VexKalOrder rejected = kalOrder("B", 2, VexKal::REJECTED, 20261218094000000ull);
    rejected.side = VexKal::SELL;
    store.kalOrders = { buy, rejected };
    VexOrder plainVoid = plainOrderWith("A", 3, "2", "2", 8);
    store.orders = { plainVoid };
    fillSources();

    auto model = makeModel<oms::EntrustDetailModel, oms::EntrustDetailFilter>();
    // Watches the model while it loads and fails the test if its signals and row counts don't fit
    // together. It is declared after the model, so it is destroyed before it.
    QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QVERIFY(reload(*model));
    QCOMPARE(model->columnCount(), 21);
    QCOMPARE(model->headerData(19, Qt::Horizontal).toString(), QStringLiteral("备注"));
    QCOMPARE(model->headerData(18, Qt::Horizontal).toString(), QStringLiteral("实例ID"));
    // The last column has no header, vertical headers don't exist, and roles other than the
    // display text get nothing.
    QVERIFY(!model->headerData(20, Qt::Horizontal).isValid());
    QVERIFY(!model->headerData(1, Qt::Vertical).isValid());
    QVERIFY(!model->headerData(1, Qt::Horizontal, Qt::ToolTipRole).isValid());

    // Newest first: the rejected sell, then the reported buy.
    const auto colour = [&](int row, int column) {
        return model->index(row, column).data(Qt::ForegroundRole).value<QColor>().name();
    };
    // Order 2 is from 09:40 and order 1 from 09:30, so the rejected sell is row 0 in all checks
    // below.
    QCOMPARE(model->index(0, 4).data().toULongLong(), 2ull);
    QCOMPARE(colour(0, 2), QStringLiteral("#ffed35"));
    // The colour of the side column follows the side: blue for a sell, red for a buy.
    QCOMPARE(colour(0, 10), QStringLiteral("#76aeff"));
    QCOMPARE(colour(1, 10), QStringLiteral("#e35260"));
    // A rejected order is marked red in two cells, the status and the remark; the status of the
    // accepted order stays white.
    QCOMPARE(colour(0, 14), QStringLiteral("#ff0000"));
    QCOMPARE(colour(0, 19), QStringLiteral("#ff0000"));
    QCOMPARE(colour(1, 14), QStringLiteral("#ffffff"));
    QCOMPARE(colour(0, 5), QStringLiteral("#ffffff"));
    // Quantities and prices are aligned to the right, texts are centred.
    QCOMPARE(model->index(0, 8).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
    QCOMPARE(model->index(0, 13).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
    QCOMPARE(model->index(0, 5).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    // The user value of the number column is one less than the row: -1 for the first row and 0 for
    // the second.
    QCOMPARE(model->index(0, 0).data(Qt::UserRole).toInt(), -1);
    QCOMPARE(model->index(1, 0).data(Qt::UserRole).toInt(), 0);
    QCOMPARE(model->index(0, 2).data(Qt::UserRole).toInt(), 0); // "B" comes first in the store's list
    QCOMPARE(model->index(1, 2).data(Qt::UserRole).toInt(), 1);
    // The user value is the whole time with date and milliseconds, so it tells apart orders that
    // show the same hh:mm:ss.
    QCOMPARE(model->index(0, 11).data(Qt::UserRole).toULongLong(), 20261218094000000ull);
    QCOMPARE(model->index(0, 14).data(Qt::UserRole).toInt(), int(VexKal::REJECTED));
    QVERIFY(!model->index(0, 5).data(Qt::UserRole).isValid());
    QVERIFY(!model->index(0, 5).data(Qt::ToolTipRole).isValid());

    auto plain = makeModel<pre::EntrustDetailModel, pre::EntrustDetailFilter>();
    QAbstractItemModelTester plainTester(plain.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QVERIFY(reload(*plain));
    QCOMPARE(plain->columnCount(), 21);
    // The plain model has its remark one column earlier than the Kal model, at 18 where that one
    // has the instance id; column 19 is empty here.
    QCOMPARE(plain->headerData(18, Qt::Horizontal).toString(), QStringLiteral("备注"));
    QCOMPARE(plain->headerData(19, Qt::Horizontal).toString(), QString());
    QCOMPARE(plain->index(0, 14).data(Qt::ForegroundRole).value<QColor>().name(), QStringLiteral("#ff0000"));
    QCOMPARE(plain->index(0, 18).data(Qt::ForegroundRole).value<QColor>().name(), QStringLiteral("#ff0000"));
    QCOMPARE(plain->index(0, 10).data(Qt::ForegroundRole).value<QColor>().name(), QStringLiteral("#76aeff"));
    QCOMPARE(plain->index(0, 14).data(Qt::UserRole), QVariant(8u));
    QCOMPARE(plain->index(0, 0).data(Qt::UserRole).toInt(), -1);
}

// The numbers in column 1 belong to the place on the screen and not to the order: they run 1, 2, 3
// from the top in both directions, while the order numbers in column 4 turn round.
void tst_ReuseDetailModels::rowNumbersInBothOrders()
{
    FakeStore store;
    store.accounts = QStringList { "A" };
    store.kalOrders = { kalOrder("A", 1, 2, 20261218090000000ull), kalOrder("A", 2, 2, 20261218100000000ull),
        kalOrder("A", 3, 2, 20261218110000000ull) };
    fillSources();
    auto model = makeModel<oms::EntrustDetailModel, oms::EntrustDetailFilter>();
    QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QVERIFY(reload(*model));
    // Reads one column from top to bottom as the view would show it.
    const auto column = [&](int c) {
        QList<qulonglong> out;
        for (int row = 0; row < model->rowCount(); ++row)
            out << model->index(row, c).data().toULongLong();
        return out;
    };
    QCOMPARE(column(1), (QList<qulonglong> { 1, 2, 3 }));
    QCOMPARE(column(4), (QList<qulonglong> { 3, 2, 1 }));
    // The time column again, descending: only the view turns round.
    QVERIFY(settle(*model, [&] { model->sort(11, Qt::DescendingOrder); }));
    QCOMPARE(column(1), (QList<qulonglong> { 1, 2, 3 }));
    QCOMPARE(column(4), (QList<qulonglong> { 1, 2, 3 }));
    QCOMPARE(model->currentSortColumn(), 11);
}

namespace {

// What a model told its views during one refresh.
struct Refreshed
{
    // Must stay 0 for a refresh: a reset makes views drop their selection and scroll position.
    int resets = 0;
    // Row numbers as the signal gave them, valid at that moment; a later insertion or removal
    // shifts them.
    QStringList inserted; // "first-last"
    QStringList removed;
    // A set, so a row with several changed cells counts once.
    QSet<int> cells; // rows whose cells changed one by one
    // Set when one signal covers more than one cell. Without it a repaint of the whole list could
    // pass as a small change.
    bool wide = false; // a range of cells changed at once
};

// Announces a change of the source data and waits until the model has shown it: an export queued behind the
// refresh answers on the GUI thread after the refresh's rows were applied.
Refreshed refresh(legacy::EntrustModelBase &model)
{
    // Returned by value after all connections are gone, so nothing writes to it later.
    Refreshed seen;
    // The lambdas hold references to locals of this function. The connections are bound to this
    // object and end with it, so a late signal can't write to variables that no longer exist.
    QObject context;
    QObject::connect(&model, &QAbstractItemModel::modelReset, &context, [&] { ++seen.resets; });
    QObject::connect(
        &model, &QAbstractItemModel::rowsInserted, &context, [&](const QModelIndex &, int first, int last) {
            seen.inserted << QStringLiteral("%1-%2").arg(first).arg(last);
        });
    QObject::connect(&model, &QAbstractItemModel::rowsRemoved, &context, [&](const QModelIndex &, int first, int last) {
        seen.removed << QStringLiteral("%1-%2").arg(first).arg(last);
    });
    QObject::connect(
        &model, &QAbstractItemModel::dataChanged, &context, [&](const QModelIndex &from, const QModelIndex &to) {
            if (from == to)
                seen.cells << from.row();
            else
                seen.wide = true;
        });
    bool done = false;
    // Queued, so done is set on a later turn of this thread's event loop and not from within the
    // signal itself.
    QObject::connect(
        &model, &legacy::DetailModel::recordResult, &context, [&] { done = true; }, Qt::QueuedConnection);
    // The export serves as a marker in the queue; its file goes with the directory when the
    // function returns.
    QTemporaryDir dir;
    // The order of these two calls matters. The model works through its tasks in turn, so the
    // answer to the export shows that the refresh before it is finished.
    model.slotSourceDataChanged();
    model.record(dir.filePath(QStringLiteral("barrier.csv")));
    // Bounded, so a refresh that never comes leaves a warning and not a test that hangs.
    if (!QTest::qWaitFor([&] { return done; }, vextest::waitBound()))
        qWarning("the refresh was not shown");
    return seen;
}

// Column 4 holds the order number, which identifies an order wherever its row has moved.
QList<qulonglong> entrustNumbers(const QAbstractItemModel &model)
{
    QList<qulonglong> out;
    for (int row = 0; row < model.rowCount(); ++row)
        out << model.index(row, 4).data().toULongLong();
    return out;
}

} // namespace

// The number in change selects the edit made in the test: 0 none, 1 an executed quantity, 2 a new
// order, 3 an order filled, 4 a newer time.
void tst_ReuseDetailModels::refreshChangesRowsInPlace_data()
{
    QTest::addColumn<int>("change");
    QTest::addColumn<bool>("revocableOnly");
    QTest::addColumn<bool>("reversed");
    QTest::addColumn<QString>("order");
    QTest::addColumn<QStringList>("inserted");
    QTest::addColumn<QStringList>("removed");
    QTest::addColumn<QList<int>>("repainted");

    // Orders 3 (newest), 2 and 1 (oldest) on the list, newest first.
    QTest::newRow("a reread of the same orders changes nothing")
        << 0 << false << false << "3,2,1" << QStringList() << QStringList() << QList<int>();
    // Order 2 is the second entry of the store and also row 1 of the list 3, 2, 1, hence the
    // single row 1.
    QTest::newRow("a changed order repaints its own row only")
        << 1 << false << false << "3,2,1" << QStringList() << QStringList() << QList<int> { 1 };
    // Order 4 is from 10:00 and newer than the others, so it goes in at row 0 and the rest moves
    // down.
    QTest::newRow("a new order arrives at its place")
        << 2 << false << false << "4,3,2,1" << QStringList { "0-0" } << QStringList() << QList<int>();
    // In the reversed view the newest order belongs at the bottom: behind 1, 2, 3 that is row 3.
    QTest::newRow("a new order of the reversed view arrives at the bottom")
        << 2 << false << true << "1,2,3,4" << QStringList { "3-3" } << QStringList() << QList<int>();
    // The order still exists but no longer passes the filter. For the view this is the removal of
    // row 1, and the other two rows stay.
    QTest::newRow("a filled order leaves the list of cancellable ones")
        << 3 << true << false << "3,1" << QStringList() << QStringList { "1-1" } << QList<int>();
    // Order 1 gets the time 10:00 and moves from row 2 to row 0. That is told as a removal and an
    // insertion; the removal comes first, as the row would be 3 after the insertion.
    QTest::newRow("an order with a newer time moves to the top")
        << 4 << false << false << "1,3,2" << QStringList { "0-0" } << QStringList { "2-2" } << QList<int>();
}

// Loads three orders, makes one change in the store, and compares what the model told its views
// with the smallest set of signals that explains the change.
void tst_ReuseDetailModels::refreshChangesRowsInPlace()
{
    QFETCH(int, change);
    QFETCH(bool, revocableOnly);
    QFETCH(bool, reversed);
    QFETCH(QString, order);
    QFETCH(QStringList, inserted);
    QFETCH(QStringList, removed);
    QFETCH(QList<int>, repainted);

    FakeStore store;
    store.accounts = QStringList { "A", "B" };
    store.kalOrders = { kalOrder("A", 1, VexKal::NEW, 20261218093000000ull),
        kalOrder("A", 2, VexKal::NEW, 20261218094000000ull), kalOrder("B", 3, VexKal::NEW, 20261218095000000ull) };
    fillSources();
    auto *filter = new oms::EntrustDetailFilter;
    filter->setAcceptFundAccounts({ "A", "B" });
    // With this set the list holds cancellable orders only, which is what makes a filled order
    // disappear from it.
    filter->setAcceptRevocable(revocableOnly);
    oms::EntrustDetailModel model(filter);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QVERIFY(reload(model));
    // The reversal is settled before the change is made, so its signals are not among those
    // recorded by refresh().
    if (reversed)
        QVERIFY(settle(model, [&] { model.sort(11, Qt::DescendingOrder); }));

    if (change == 2) {
        // Announced by the bus: the source data appends the one record.
        store.kalOrders << kalOrder("A", 4, VexKal::NEW, 20261218100000000ull);
        // The record is named by trade account, fund account and order number; the source data
        // fetches that one order and leaves the rest as it is. The other cases go through a full
        // reread below.
        oms::TransationSourceData::GetInstance()->updateEntrustsAfterSignals(
            { legacy::RecordRef { QStringLiteral("TA"), QStringLiteral("A"), QStringLiteral("4") } });
    } else {
        if (change == 1)
            store.kalOrders[1].cumQty = 500;
        else if (change == 3)
            store.kalOrders[1].ordStatus = VexKal::FILLED;
        else if (change == 4)
            store.kalOrders[0].transactTime = 20261218100000000ull;
        fillSources();
    }
    const Refreshed seen = refresh(model);

    // The rows that did not change must stay in place, so a full reset would be wrong even if the
    // list ended up right.
    QCOMPARE(seen.resets, 0);
    QCOMPARE(seen.inserted, inserted);
    QCOMPARE(seen.removed, removed);
    QStringList listed;
    for (qulonglong no : entrustNumbers(model))
        listed << QString::number(no);
    QCOMPARE(listed.join(QLatin1Char(',')), order);
    // Cells are compared only when no row came or went. Otherwise the row numbers of the
    // neighbours change as well, and repainting them is right.
    if (inserted.isEmpty() && removed.isEmpty()) {
        QVERIFY(!seen.wide);
        QCOMPARE(seen.cells, QSet<int>(repainted.begin(), repainted.end()));
    }
    // The repaint has to show the new value too: 500 in the executed quantity.
    if (change == 1)
        QCOMPARE(model.index(1, 12).data().toString(), QStringLiteral("500"));
}

// Requests made while the worker is busy must not pile up. The filter holds the first reload, so
// the pending tasks can be read without a race.
void tst_ReuseDetailModels::queueKeepsExportsAndCollapsesRepeats()
{
    FakeStore store;
    store.accounts = QStringList { "A", "B" };
    store.kalOrders = { kalOrder("B", 1, 2, 20261218090000000ull), kalOrder("A", 2, 2, 20261218100000000ull) };
    fillSources();
    // Belongs to the model from here on; the pointer is kept to reach the two semaphores.
    auto *filter = new HoldingFilter;
    oms::EntrustDetailModel model(filter);
    QueuedSignalSpy results(&model, &oms::EntrustDetailModel::recordResult);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QTemporaryDir dir;
    const QString file = dir.filePath("orders.csv");

    model.updateModelData();
    // The first reload has now left the queue and is running. Without this wait it could still be
    // pending and be merged with the reloads below.
    QVERIFY(filter->entered.tryAcquire(1, vextest::waitBound()));
    // While the reload runs: sorts collapse to the newest, reloads and filters to one, the export stays.
    model.sortModelData(2, Qt::AscendingOrder);
    model.sortModelData(11, Qt::DescendingOrder);
    model.record(file);
    model.updateModelData();
    model.filterModelData();
    model.updateModelData();
    // Column 5 can't be sorted, so this call must neither add a task nor replace the sort already
    // waiting.
    model.sort(5, Qt::AscendingOrder);
    model.sort(2, Qt::DescendingOrder);
    // The eight calls above leave three tasks. The list is compared as a whole, so the order in
    // which they will run is fixed as well.
    QCOMPARE(model.pendingTasks(), (QList<int> { 8, 1, 3 }));
    // The worker goes on with the first reload, then with the three tasks.
    filter->go.release();

    // The export was not merged away and wrote both orders.
    QTRY_COMPARE(results.count(), 1);
    QCOMPARE(results.first().at(0).toBool(), true);
    QCOMPARE(results.first().at(1).toInt(), 2);
    // Four tasks ran in all: the held reload and the three pending ones. The export does not touch
    // the rows, which leaves three resets.
    QTRY_COMPARE(resets.count(), 3);
    QCOMPARE(model.currentSortColumn(), 2);
    QCOMPARE(model.currentSortOrder(), Qt::DescendingOrder);
    // By account descending: "B" is the second account of the store.
    QCOMPARE(model.index(0, 2).data().toString(), QStringLiteral("B"));
}

// Of the columns tried here, the account column and the time column can be sorted. All others must
// leave the current sorting alone, among them the row number and the market value.
void tst_ReuseDetailModels::sortableColumns_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("order account") << "entrust" << 2 << true;
    QTest::newRow("order time") << "entrust" << 11 << true;
    QTest::newRow("order code ignored") << "entrust" << 5 << false;
    QTest::newRow("order number column ignored") << "entrust" << 1 << false;
    QTest::newRow("position account") << "position" << 1 << true;
    QTest::newRow("position value ignored") << "position" << 9 << false;
    QTest::newRow("deal account") << "deal" << 1 << true;
    QTest::newRow("deal time") << "deal" << 9 << true;
    QTest::newRow("deal number ignored") << "deal" << 11 << false;
}

void tst_ReuseDetailModels::sortableColumns()
{
    QFETCH(QString, kind);
    QFETCH(int, column);
    QFETCH(bool, accepted);
    FakeStore store;
    fillSources();
    std::unique_ptr<legacy::DetailModel> model;
    if (kind == "entrust")
        model = makeModel<pre::EntrustDetailModel, pre::EntrustDetailFilter>();
    else if (kind == "position")
        model = makeModel<pre::PositionDetailModel, pre::PositionDetailFilter>();
    else
        model = makeModel<pre::DealDetailModel, pre::DealDetailFilter>();
    // The default sorting differs between the models, so an ignored sort is compared with what was
    // there before and not with a fixed column.
    const int before = model->currentSortColumn();
    QSignalSpy resets(model.get(), &QAbstractItemModel::modelReset);
    // An ignored sort gives no signal to wait for. The reload queued after it resets the model in
    // either case, and the test can wait for that.
    model->sort(column, Qt::AscendingOrder);
    model->updateModelData();
    QVERIFY(resets.wait(vextest::waitBound()));
    // The reset may come from the sort while the reload is still waiting, so the queue has to run
    // empty before the column is read.
    QTRY_VERIFY(model->pendingTasks().isEmpty());
    QCOMPARE(model->currentSortColumn(), accepted ? column : before);
}

// ---- Executions ----------------------------------------------------------------------------------------------

void tst_ReuseDetailModels::dealTexts_data()
{
    // Execution and order type are texts here for both sides; the test converts them to numbers
    // for the Kal record.
    QTest::addColumn<bool>("kal");
    QTest::addColumn<QString>("exec");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("time");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("expected");
    QTest::newRow("kal filled") << true << "9"
                                << "2"
                                << "20261218093015000" << 8 << "已成交";
    // The same code means different things on the two sides: "4" is unknown to the Kal model,
    // while the plain model shows it as cancelled.
    QTest::newRow("kal exec 4 unknown") << true << "4"
                                        << "2"
                                        << "20261218093015000" << 8 << "未识别";
    QTest::newRow("kal order type 0 unknown") << true << "9"
                                              << "0"
                                              << "20261218093015000" << 10 << "未识别";
    QTest::newRow("kal time") << true << "9"
                              << "2"
                              << "20261218093015000" << 9 << "09:30:15";
    // The time is cut into pieces by position. "2026121809" ends after the hour, so minutes and
    // seconds are empty but the colons stay: "09::".
    QTest::newRow("kal short time") << true << "9"
                                    << "2"
                                    << "2026121809" << 9 << "09::";
    QTest::newRow("kal empty time") << true << "9"
                                    << "2"
                                    << "" << 9 << "::";
    // A valid empty text, unlike column 13 of the plain model in the last row, which has no value
    // at all.
    QTest::newRow("kal instance column") << true << "9"
                                         << "2"
                                         << "" << 13 << "";
    QTest::newRow("plain cancelled") << false << "4"
                                     << "2"
                                     << "20261218093015000" << 8 << "已撤销";
    QTest::newRow("plain filled F") << false << "F"
                                    << "2"
                                    << "20261218093015000" << 8 << "已成交";
    QTest::newRow("plain exec X blank") << false << "X"
                                        << "2"
                                        << "20261218093015000" << 8 << kInvalid;
    // The plain model shows order type 0 as a market order, where the Kal model calls it unknown.
    QTest::newRow("plain order type 0 market") << false << "F"
                                               << "0"
                                               << "20261218093015000" << 10 << "市价";
    QTest::newRow("plain time number") << false << "F"
                                       << "2"
                                       << "20261218093015000" << 9 << "09:30:15";
    QTest::newRow("plain empty column") << false << "F"
                                        << "2"
                                        << "20261218093015000" << 13 << kInvalid;
}

// Reads one cell of one deal in either namespace. Along the way it checks the column count and the
// user value of the time, which is the raw time and not the text shown.
void tst_ReuseDetailModels::dealTexts()
{
    QFETCH(bool, kal);
    QFETCH(QString, exec);
    QFETCH(QString, type);
    QFETCH(QString, time);
    QFETCH(int, column);
    QFETCH(QString, expected);
    FakeStore store;
    store.accounts = QStringList { "A" };
    QString text;
    if (kal) {
        // The byte array made from the time is a temporary that lives until the end of this
        // statement, long enough for the helper to use the pointer.
        store.kalDeals = { kalDealWith("A", "D1", time.toLatin1().constData(), exec.toInt(), type.toInt()) };
        fillSources();
        auto model = makeModel<oms::DealDetailModel, oms::DealDetailFilter>();
        QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QVERIFY(reload(*model));
        QCOMPARE(model->columnCount(), 15);
        // The Kal side keeps its time as text, so even a short or empty time must come back
        // unchanged.
        QCOMPARE(model->index(0, 9).data(Qt::UserRole).toString(), time);
        text = shown(model->index(0, column).data());
    } else {
        store.deals
            = { plainDeal("A", "D1", time.toULongLong(), exec.toLatin1().constData(), type.toLatin1().constData()) };
        fillSources();
        auto model = makeModel<pre::DealDetailModel, pre::DealDetailFilter>();
        QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QVERIFY(reload(*model));
        QCOMPARE(model->columnCount(), 15);
        QCOMPARE(model->headerData(13, Qt::Horizontal).toString(), QString());
        // The plain side keeps its time as a number, so it is compared as one.
        QCOMPARE(model->index(0, 9).data(Qt::UserRole).toULongLong(), time.toULongLong());
        text = shown(model->index(0, column).data());
    }
    QCOMPARE(text, expected);
}

// The deals are stored out of order, at 09:00, 11:00 and 10:00, so the first check shows real
// sorting by time, newest first: D2, D3, D1. Descending on the time column turns this round to D1,
// D3, D2.
void tst_ReuseDetailModels::dealTimeReversesOnly()
{
    FakeStore store;
    store.accounts = QStringList { "A" };
    store.kalDeals = { kalDeal("A", "D1", "20261218090000000"), kalDeal("A", "D2", "20261218110000000"),
        kalDeal("A", "D3", "20261218100000000") };
    fillSources();
    auto model = makeModel<oms::DealDetailModel, oms::DealDetailFilter>();
    QVERIFY(reload(*model));
    const auto numbers = [&] {
        QStringList out;
        for (int row = 0; row < model->rowCount(); ++row)
            out << model->index(row, 11).data().toString();
        return out;
    };
    QCOMPARE(numbers(), (QStringList { "D2", "D3", "D1" }));
    QVERIFY(settle(*model, [&] { model->sort(9, Qt::DescendingOrder); }));
    QCOMPARE(numbers(), (QStringList { "D1", "D3", "D2" }));
    // The row number follows the place on the screen, so the top row is 1 after the reversal too.
    QCOMPARE(model->index(0, 0).data().toInt(), 1);
    QCOMPARE(model->index(0, 7).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
    QCOMPARE(model->index(0, 12).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
}

// ---- Positions -----------------------------------------------------------------------------------------------

void tst_ReuseDetailModels::positionValues_data()
{
    QTest::addColumn<bool>("kal");
    QTest::addColumn<QByteArray>("code");
    QTest::addColumn<int>("type"); // 0: the store does not know the security
    QTest::addColumn<double>("last"); // NaN: no quote
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("profit");
    // NaN marks a row without a quote, since 0 would itself be a price.
    const double none = std::nan("");
    // 1,000 shares bought at 10.000; the record itself says 111.000 and -2.500.
    QTest::newRow("kal stock above cost") << true << QByteArray("600001") << 2 << 10.5 << "10500.000"
                                          << "500.000";
    QTest::newRow("kal stock below cost") << true << QByteArray("600002") << 2 << 9.5 << "9500.000"
                                          << "-500.000";
    // Worked out like a stock but from the fund's quote: 1000 x 1.25 is 1250, less 10000 is -8750.
    QTest::newRow("kal fund") << true << QByteArray("510301") << 3 << 1.25 << "1250.000"
                              << "-8750.000";
    // A bond's price is used as it stands, without a factor for its face value: 1000 x 100 is
    // 100000, less 10000 is 90000.
    QTest::newRow("kal bond") << true << QByteArray("019741") << 4 << 100.0 << "100000.000"
                              << "90000.000";
    // Without a quote the Kal model falls back on the market value and profit that came with the
    // record.
    QTest::newRow("kal no quote") << true << QByteArray("600003") << 2 << none << "111.000"
                                  << "-2.500";
    // There is a quote, but the store doesn't know the security and so not its type; the record's
    // own values are shown again.
    QTest::newRow("kal unknown security") << true << QByteArray("600004") << 0 << 10.5 << "111.000"
                                          << "-2.500";
    QTest::newRow("plain stock") << false << QByteArray("600005") << 2 << 10.5 << "10500.000"
                                 << "500.000";
    // The plain model has no values to fall back on and shows dashes for a known security without
    // a quote. For an unknown security the cells stay blank.
    QTest::newRow("plain no quote") << false << QByteArray("600006") << 2 << none << "--"
                                    << "--";
    QTest::newRow("plain unknown security") << false << QByteArray("600007") << 0 << 10.5 << kInvalid << kInvalid;
}

// Stores a security, a quote and a position as the row asks, loads the model and reads the whole
// first row, so the neighbouring columns are checked along with value and profit.
void tst_ReuseDetailModels::positionValues()
{
    QFETCH(bool, kal);
    QFETCH(QByteArray, code);
    QFETCH(int, type);
    QFETCH(double, last);
    QFETCH(QString, value);
    QFETCH(QString, profit);
    FakeStore store;
    store.accounts = QStringList { "A" };
    if (type != 0)
        store.securities = { security(code.constData(), 101, type, "名称") };
    // For an unknown security (type 0) the quote is still stored, as a stock's. The result then
    // depends on the missing security and not on a missing price.
    if (!std::isnan(last))
        storeQuote(QString::fromLatin1(code) + ".101", type == 0 ? 2 : type, last);
    QList<QVariant> cells;
    if (kal) {
        VexKalShare share = kalShare("A", code);
        share.totalQuantity = 1000;
        share.availableQuantity = 400;
        share.costPrice = 10;
        // Values that can't come from any quote in the table, so it is clear when the record's own
        // numbers are shown.
        share.marketValue = 111;
        share.floatPl = -2.5;
        store.kalShares = { share };
        fillSources();
        auto model = makeModel<oms::PositionDetailModel, oms::PositionDetailFilter>();
        QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QVERIFY(reload(*model));
        for (int column = 0; column < model->columnCount(); ++column)
            cells << model->index(0, column).data();
        QCOMPARE(model->index(0, 9).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
        QCOMPARE(model->index(0, 1).data(Qt::ForegroundRole).value<QColor>().name(), QStringLiteral("#ffed35"));
    } else {
        // No market value or profit is set here; the plain model has to work both out from the
        // quote and the cost price.
        VexPosition position {};
        legacy::setText(position.tradeAccount, QByteArray("TA"));
        legacy::setText(position.fundAccount, QByteArray("A"));
        legacy::setText(position.securityCode, code);
        position.marketCode = 101;
        position.totalQuantity = 1000;
        position.availableQuantity = 400;
        position.costPrice = 10;
        store.positions = { position };
        fillSources();
        auto model = makeModel<pre::PositionDetailModel, pre::PositionDetailFilter>();
        QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QVERIFY(reload(*model));
        for (int column = 0; column < model->columnCount(); ++column)
            cells << model->index(0, column).data();
    }
    QCOMPARE(cells.size(), 13);
    QCOMPARE(cells.at(0).toInt(), 1);
    QCOMPARE(cells.at(6).toString(), QStringLiteral("1000"));
    QCOMPARE(cells.at(7).toString(), QStringLiteral("400"));
    QCOMPARE(cells.at(8).toString(), QStringLiteral("10.000"));
    QCOMPARE(shown(cells.at(9)), value);
    QCOMPARE(shown(cells.at(10)), profit);
    // The last two columns carry no value in either model.
    QVERIFY(!cells.at(11).isValid() && !cells.at(12).isValid());
}

// ---- Exports -------------------------------------------------------------------------------------------------

void tst_ReuseDetailModels::exports_data()
{
    // The expected text is the whole file, byte for byte. A null text marks the row in which no
    // file may come into being.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("expected");
    // Eighteen names without a comma at the end; the plain order list and both other lists end
    // theirs with one.
    const QString kalHeader = "序号,资金账户,产品名称,委托编号,证券代码,证券名称,市场类别,委托数量,委托价格,委托方向,"
                              "委托时间,成交数量,成交价格,委托状态,委托类型,客户订单编号,实例ID,备注\n";
    // An empty list still gives a file, with the header line alone.
    QTest::newRow("empty order list") << "kal-empty" << kalHeader;
    // A comma inside a name becomes a space, as it would otherwise split the column. Texts that
    // begin with +, @ or = get an apostrophe in front, so that a spreadsheet shows them and does
    // not work them out. The last line has no line break.
    QTest::newRow("formula-like reason and comma in a name") << "kal-orders"
                                                             << kalHeader
            + "1,A,稳健 一号,7,600000,浦发 "
              "银行,上交所,1000,10.500,卖出,09:30:00,0,0.000,废单,限价,'+1,'@id,'=HYPERLINK(1)";
    // The missing product and security names leave their columns empty, the time 0 gives "::", and
    // the header and the row both end with a comma.
    QTest::newRow("plain orders end with a comma")
        << "plain-orders"
        << "序号,资金账户,产品名称,委托编号,证券代码,证券名称,市场类别,委托数量,委托价格,委托方向,委托时间,成交数量,"
           "成交价格,委托状态,委托类型,客户订单编号,备注,\n"
           "1,A,,5,600000,,上交所,1000,0.000,买入,::,0,0.000,已申报,限价,77,正常,";
    // The loss of -2.500 keeps its minus sign without an apostrophe, since it is a number.
    QTest::newRow("positions with a loss")
        << "kal-positions"
        << "序号,资金账户,产品名称,证券代码,证券名称,市场类别,持仓数量,可用数量,成本价,市值,浮动盈亏,\n"
           "1,A,稳健 一号,600010,,上交所,1000,0,10.000,0.000,-2.500,";
    // Deal number "-D1" is a text that begins with a minus sign, so it does get the apostrophe.
    QTest::newRow("plain deals end with a comma") << "plain-deals"
                                                  << "序号,资金账户,产品名称,证券代码,证券名称,市场类别,成交数量,"
                                                     "成交价格,成交类型,成交时间,订单类型,成交编号,委托编号,\n"
                                                     "1,A,,600000,,上交所,0,0.000,已成交,09:30:15,限价,'-D1,0,";
    // QString() is null and not just empty; the test tells the two apart with isNull().
    QTest::newRow("file that cannot be created") << "unwritable" << QString();
}

// Sets up store and model for the kind of list asked for, loads it, exports it and compares the
// file. The common names hold a comma each; the kinds that expect empty names clear them before
// fillSources().
void tst_ReuseDetailModels::exports()
{
    QFETCH(QString, kind);
    QFETCH(QString, expected);
    FakeStore store;
    store.accounts = QStringList { "A" };
    store.productNames.insert("A", "稳健,一号");
    store.securities = { security("600000", 101, 2, "浦发,银行") };
    QTemporaryDir dir;
    QString file = dir.filePath("export.csv");
    std::unique_ptr<legacy::DetailModel> model;
    if (kind == "kal-empty" || kind == "unwritable") {
        fillSources();
        model = makeModel<oms::EntrustDetailModel, oms::EntrustDetailFilter>();
        if (kind == "unwritable")
            file = dir.filePath("missing/folder/export.csv");
    } else if (kind == "kal-orders") {
        VexKalOrder order = kalOrder("A", 7, VexKal::EXPIRED);
        order.entrustPrice = 10.5;
        order.side = VexKal::SELL;
        order.orderType = VexKal::LIMIT;
        legacy::setText(order.clientSeqId, QByteArray("+1"));
        legacy::setText(order.instanceId, QByteArray("@id"));
        legacy::setText(order.ordRejReason, QByteArray("=HYPERLINK(1)"));
        store.kalOrders = { order };
        fillSources();
        model = makeModel<oms::EntrustDetailModel, oms::EntrustDetailFilter>();
    } else if (kind == "plain-orders") {
        store.productNames.clear();
        VexOrder order = plainOrderWith("A", 5, "1", "2", 0);
        order.clientSeqId = 77;
        // The helper sets a time; 0 stands for an order that has none.
        order.transactTime = 0;
        store.orders = { order };
        store.securities.clear();
        fillSources();
        model = makeModel<pre::EntrustDetailModel, pre::EntrustDetailFilter>();
    } else if (kind == "kal-positions") {
        VexKalShare share = kalShare("A", "600010");
        share.totalQuantity = 1000;
        share.costPrice = 10;
        share.floatPl = -2.5;
        store.kalShares = { share };
        fillSources();
        model = makeModel<oms::PositionDetailModel, oms::PositionDetailFilter>();
    } else {
        store.productNames.clear();
        store.securities.clear();
        store.deals = { plainDeal("A", "-D1", 20261218093015000ull, "F", "2") };
        fillSources();
        model = makeModel<pre::DealDetailModel, pre::DealDetailFilter>();
    }
    // The export writes the rows the model holds, so they must be loaded before it is asked for.
    QVERIFY(reload(*model));
    QueuedSignalSpy results(model.get(), &legacy::DetailModel::recordResult);
    model->record(file);
    QTRY_COMPARE(results.count(), 1);
    if (expected.isNull()) {
        // A failed export still answers, with false and no rows, so a caller waiting for the
        // result is not left hanging.
        QCOMPARE(results.first(), (QList<QVariant> { false, 0 }));
        QVERIFY(!QFile::exists(file));
        return;
    }
    // The number reported is that of the rows and leaves out the header: 0 for the empty list.
    QCOMPARE(results.first(), (QList<QVariant> { true, model->rowCount() }));
    QCOMPARE(readFile(file), expected);
}

// The models are read through data() without any view, so an application without a GUI is enough.
QTEST_GUILESS_MAIN(tst_ReuseDetailModels)
#include "tst_reusedetailmodels.moc"
