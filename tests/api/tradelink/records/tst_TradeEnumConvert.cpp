/*
 * Checks the functions that translate enum numbers, several of them in a to-wire and a from-wire
 * form. They take and return a plain int32_t, and a number they do not know must come out as 0.
 * convert_data() lists for each function the numbers it keeps or remaps and some it must reject,
 * addRows() adds the shared probes, and convert() compares one row at a time. A separate test
 * chains the two counter type functions.
 */
#include "TradeEnumConvert.h"
#include "TradeRecords.h"

#include <QtTest>

#include <climits>
#include <initializer_list>
#include <utility>

using Convert = int32_t (*)(int32_t);
Q_DECLARE_METATYPE(Convert)

class tst_TradeEnumConvert : public QObject
{
    Q_OBJECT

private slots:
    void convert_data();
    void convert();
    void counterTypeRoundTrips_data();
    void counterTypeRoundTrips();
};

namespace {

// Inputs that every conversion maps to 0 unless a row says otherwise.
const int probes[] = {0, -1, -99, 1000, 65536, INT_MAX, INT_MIN};

// One row per value the function keeps (or remaps), then one per value it must turn into 0.
void addRows(const char *name, Convert fn, std::initializer_list<std::pair<int, int>> mapped,
             std::initializer_list<int> zeroed)
{
    for (const auto &m : mapped) {
        QTest::addRow("%s %d -> %d", name, m.first, m.second) << fn << m.first << m.second;
    }
    for (int v : zeroed)
        QTest::addRow("%s %d -> 0", name, v) << fn << v << 0;
    // A probe that is also mapped is left to its own row. None of the tables below maps one, so
    // each function gets all seven, 0 among them.
    for (int v : probes) {
        bool listed = false;
        for (const auto &m : mapped)
            listed = listed || m.first == v;
        if (!listed)
            QTest::addRow("%s probe %d -> 0", name, v) << fn << v << 0;
    }
}


} // namespace

// The preprocessor splits arguments at commas even inside braces, so {1, 1}, {2, 2} arrives as
// four pieces; __VA_ARGS__ puts the list back together. The two numbers of a pair may differ, as
// in {6, 7}.
#define KEEP(...) std::initializer_list<std::pair<int, int>>({__VA_ARGS__})

void tst_TradeEnumConvert::convert_data()
{
    QTest::addColumn<Convert>("fn");
    QTest::addColumn<int>("input");
    QTest::addColumn<int>("expected");

    addRows("side", convertSide,
            KEEP({1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}, {8, 8}, {9, 9}, {10, 10}, {11, 11},
                 {12, 12}, {13, 13}, {14, 14}, {15, 15}, {16, 16}, {17, 17}, {18, 18}, {19, 19}, {20, 20},
                 {21, 21}, {22, 22}, {23, 23}, {24, 24}, {25, 25}, {99, 99}),
            {26 /* RATION */, 27, 98, 100});
    addRows("order status", convertOrderStatus,
            KEEP({1, 1}, {2, 2}, {3, 3}, {4, 4}, {6, 6}, {7, 7}, {8, 8}, {9, 9}, {10, 10}, {11, 11}, {12, 12},
                 {13, 13}, {14, 14}, {15, 15}, {16, 16}, {17, 17}, {18, 18}),
            {5, 19, 99});
    addRows("business type", convertBusinessType,
            KEEP({1, 1}, {2, 2}, {12, 12}, {13, 13}, {15, 15}, {17, 17}, {20, 20}, {22, 22}, {99, 99}),
            {3, 11, 14, 16, 18, 21, 98, 100});
    addRows("security type", convertSecurityType,
            KEEP({1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}, {8, 8}, {9, 9}, {10, 10}, {11, 11},
                 {100, 100}),
            {12, 99, 101});
    addRows("stock credit type", convertStockCreditType, KEEP({1, 1}, {2, 2}), {3 /* credit kind 3 */});
    // 1 has a display text in TradeApiConvert, yet it becomes 0 here.
    addRows("algo operate type", convertAlgoOperateType, KEEP({2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}),
            {1 /* run has no wire value */, 7});
    addRows("algo task status", convertAlgoTaskStatus,
            KEEP({1, 1}, {2, 2}, {4, 4}, {8, 8}, {9, 9}, {14, 14}, {18, 18}, {19, 19}, {20, 20}),
            {3, 5, 7, 10, 13, 15, 17, 21});
    // 6 and 7 trade places in either direction, so the two functions have the same table.
    addRows("counter type to wire", convertCounterTypeToWire,
            KEEP({1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 7}, {7, 6}, {8, 8}, {9, 9}, {10, 10}), {11});
    addRows("counter type from wire", convertCounterTypeFromWire,
            KEEP({1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 7}, {7, 6}, {8, 8}, {9, 9}, {10, 10}), {11});
    for (Convert fn : {convertMarketCodeToWire, convertMarketCodeFromWire}) {
        addRows(fn == convertMarketCodeToWire ? "market to wire" : "market from wire", fn,
                KEEP({8, 8}, {9, 9}, {10, 10}, {100, 100}, {101, 101}, {102, 102}),
                {1, 4, 7, 11, 50, 99, 103, 200});
    }
    // The two directions differ: to the wire 11 becomes 12, while an input of 12 is unknown and
    // gives 0. Calling the wrong function therefore loses the value.
    addRows("order source to wire", convertOrderSourceToWire,
            KEEP({1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}, {9, 9}, {10, 10}, {11, 12}, {14, 14},
                 {15, 15}),
            {8, 12, 13, 99, 100});
    // Wire 11 must become 0 rather than stay 11, because 11 is what wire 12 turns into; keeping it
    // would merge two sources into one.
    addRows("order source from wire", convertOrderSourceFromWire,
            KEEP({1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}, {9, 9}, {10, 10}, {12, 11}, {14, 14},
                 {15, 15}),
            {8 /* API */, 11 /* MARLIN */, 13 /* TradeService */, 99 /* TEMP */, 100 /* OMS_OTHER */});
    for (Convert fn : {convertOrderTypeToWire, convertOrderTypeFromWire}) {
        addRows(fn == convertOrderTypeToWire ? "order type to wire" : "order type from wire", fn,
                KEEP({1, 1}, {2, 2}, {3, 3}, {5, 5}, {6, 6}, {7, 7}, {8, 8}, {9, 9}, {10, 10}), {4, 11});
    }
    for (Convert fn : {convertTransferCategoryToWire, convertTransferCategoryFromWire}) {
        addRows(fn == convertTransferCategoryToWire ? "transfer category to wire" : "transfer category from wire",
                fn, KEEP({1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}), {6, 9});
    }
    addRows("transfer status from wire", convertTransferStatusFromWire, KEEP({1, 1}, {2, 2}, {3, 3}, {4, 4}),
            {5, 9});
}

void tst_TradeEnumConvert::convert()
{
    QFETCH(Convert, fn);
    QFETCH(int, input);
    QFETCH(int, expected);
    QCOMPARE(int(fn(input)), expected);
}

void tst_TradeEnumConvert::counterTypeRoundTrips_data()
{
    QTest::addColumn<int>("value");
    // Covers 0 and the ten mapped numbers. 11 is left out because it becomes 0 on the first step
    // and cannot come back.
    for (int v = 0; v <= 10; ++v)
        QTest::addRow("counter type %d", v) << v;
}

void tst_TradeEnumConvert::counterTypeRoundTrips()
{
    QFETCH(int, value);
    // For 6 the first call gives 7 and the second gives 6 again. If only one function swapped the
    // pair, 6 would come back as 7.
    QCOMPARE(int(convertCounterTypeFromWire(convertCounterTypeToWire(value))), value);
    QCOMPARE(int(convertCounterTypeToWire(convertCounterTypeFromWire(value))), value);
}

QTEST_GUILESS_MAIN(tst_TradeEnumConvert)
#include "tst_TradeEnumConvert.moc"
