// Shared rules on trade wire values: order-type fields, strategy parameter text, new-share sizing,
// time display, login kind and paging resume.

#include <QTime>
#include <QtTest>

#include <cmath>
#include <limits>

#include "TradeWire.h"
#include "common.pb.h"

namespace model = com::halvanesec::trellon::plenwise::model;

using Pairs = QVector<QPair<QString, QString>>;
// QTest keeps each table cell by its meta type, so the pair list must be registered before
// addColumn and QFETCH use it. The alias also keeps the comma of the template arguments away from
// the macro, which would read it as an argument separator.
Q_DECLARE_METATYPE(Pairs)

class TestTradeWire : public QObject
{
    Q_OBJECT

private slots:
    // QTest runs these slots in declaration order and pairs them by name: before a test slot runs,
    // the slot with the same name plus _data fills its table, and the test slot is then called
    // once per row. Renaming one half of a pair breaks the link.
    void orderTypeFields_data();
    void orderTypeFields();
    void buildsStrategyParamText_data();
    void buildsStrategyParamText();
    void parsesStrategyParamText_data();
    void parsesStrategyParamText();
    void sizesNewShareSubscription_data();
    void sizesNewShareSubscription();
    void showsTimeOfDay_data();
    void showsTimeOfDay();
    void detectsLoginType_data();
    void detectsLoginType();
    void movesResumePosition_data();
    void movesResumePosition();
};

void TestTradeWire::orderTypeFields_data()
{
    // Cells are streamed by position and must have the exact type of their column, hence the int()
    // around enumerators and literals such as 0.0 for double columns. Plain string literals are
    // accepted for QString columns.
    QTest::addColumn<int>("orderType");
    QTest::addColumn<int>("market");
    QTest::addColumn<bool>("offered");
    QTest::addColumn<QString>("timeInForce");
    QTest::addColumn<int>("levels");
    QTest::addColumn<double>("minQty");
    QTest::addColumn<double>("price");

    // Entered price 10.5 and quantity 1000 throughout.
    QTest::newRow("limit keeps its price") << int(model::LIMIT) << int(model::XSHE) << true << "0" << 0 << 0.0 << 10.5;
    // This row and the next differ only in market: Shanghai keeps the entered 10.5, while Shenzhen
    // sends 0.0. Both ask for one price level.
    QTest::newRow("opposite best in Shanghai")
        << int(model::OP_OPTIMAL) << int(model::XSHG) << true << "0" << 1 << 0.0 << 10.5;
    QTest::newRow("opposite best in Shenzhen has no price")
        << int(model::OP_OPTIMAL) << int(model::XSHE) << true << "0" << 1 << 0.0 << 0.0;
    QTest::newRow("own best in Shenzhen has no price")
        << int(model::OPTIMAL) << int(model::XSHE) << true << "0" << 0 << 0.0 << 0.0;
    QTest::newRow("rest cancel is immediate without price")
        << int(model::SZ_REST_CANCEL) << int(model::XSHE) << true << "3" << 0 << 0.0 << 0.0;
    QTest::newRow("five levels then cancel in Shanghai")
        << int(model::MAX_LVL5_CANCEL) << int(model::XSHG) << true << "3" << 5 << 0.0 << 10.5;
    // The only row with a minimum quantity: it equals the entered 1000, so a partial fill cannot
    // satisfy the order.
    QTest::newRow("full fill or cancel needs the whole quantity")
        << int(model::SZ_FULL_DEAL_CANCEL) << int(model::XSHE) << true << "3" << 0 << 1000.0 << 0.0;
    QTest::newRow("five levels then limit in Shenzhen has no price")
        << int(model::SH_MAX_LVL5_LIMIT) << int(model::XSHE) << true << "0" << 5 << 0.0 << 0.0;
    // A refused type must still leave the fields at their empty defaults, since the test compares
    // them for refused rows too.
    QTest::newRow("market order is not offered")
        << int(model::MARKET) << int(model::XSHG) << false << "" << 0 << 0.0 << 0.0;
    QTest::newRow("undeclared type is not offered") << 99 << int(model::XSHG) << false << "" << 0 << 0.0 << 0.0;
}

void TestTradeWire::orderTypeFields()
{
    QFETCH(int, orderType);
    QFETCH(int, market);
    QFETCH(bool, offered);
    QFETCH(QString, timeInForce);
    QFETCH(int, levels);
    QFETCH(double, minQty);
    QFETCH(double, price);

    TradeWire::OrderTypeFields fields;
    fields.maxPriceLevels = 42; // stale values must not survive
    // The entered price and quantity are fixed here, so the 10.5 and 1000.0 expected in the table
    // depend on these two arguments. QCOMPARE returns from the slot on a mismatch, so the fields
    // are compared only if the return value was right.
    QCOMPARE(TradeWire::orderTypeFields(orderType, market, 10.5, 1000.0, &fields), offered);
    QCOMPARE(fields.timeInForce, timeInForce);
    QCOMPARE(fields.maxPriceLevels, levels);
    QCOMPARE(fields.minQty, minQty);
    QCOMPARE(fields.entrustPrice, price);
}

void TestTradeWire::buildsStrategyParamText_data()
{
    QTest::addColumn<QString>("algoParam");
    QTest::addColumn<QVariantMap>("values");
    QTest::addColumn<QString>("text");

    // The definitions are listed as b, timeStart, a, so output that merely followed the list could
    // not pass as sorted. The line breaks inside the raw string are plain JSON whitespace.
    const QString example = QStringLiteral(R"([{"paramName":"b","parametersType":"Number"},
        {"paramName":"timeStart","parametersType":"Time","paramValue":"09:30:00"},
        {"paramName":"a","parametersType":"Bool","paramValue":"true"}])");
    // The true for a becomes 1 and the text 5 for b is sent as it is; each name is joined to its
    // value by && and the pairs by ||. The start time is dropped although a value was entered for
    // it.
    QTest::newRow("pairs in name order without start time")
        << example << QVariantMap { { "b", "5" }, { "a", true }, { "timeStart", QTime(9, 30) } } << "a&&1||b&&5";
    // The definition of a carries the paramValue "true", but the entered false decides, giving
    // a&&0.
    QTest::newRow("unchecked and missing bools send 0")
        << example << QVariantMap { { "b", "5" }, { "a", false } } << "a&&0||b&&5";
    QTest::newRow("only start and end times give nothing")
        << R"([{"paramName":"timeStart","parametersType":"Time"},{"paramName":"timeEnd","parametersType":"Time"}])"
        << QVariantMap { { "timeStart", QTime(9, 30) }, { "timeEnd", QTime(15, 0) } } << "";
    QTest::newRow("time as hh:mm:ss") << R"([{"paramName":"t","parametersType":"Time"}])"
                                      << QVariantMap { { "t", QTime(9, 5, 7) } } << "t&&09:05:07";
    QTest::newRow("option sends its code") << R"([{"paramName":"o","parametersType":"Option","paramRange":[]}])"
                                           << QVariantMap { { "o", "VWAP" } } << "o&&VWAP";
    // The pair stays in the text with its name and separator; only the value "red" is lost.
    QTest::newRow("unknown kind sends an empty value")
        << R"([{"paramName":"x","parametersType":"Colour"}])" << QVariantMap { { "x", "red" } } << "x&&";
    // The order is by character code, where B (66) comes before a (97). A sort that ignores case
    // or follows the locale would put a first and change the text sent.
    QTest::newRow("capitals sort before small letters")
        << R"([{"paramName":"a","parametersType":"Number"},{"paramName":"B","parametersType":"Number"}])"
        << QVariantMap { { "a", "2" }, { "B", "1" } } << "B&&1||a&&2";
    QTest::newRow("nameless entry is skipped")
        << R"([{"parametersType":"Number"},{"paramName":"n","parametersType":"Number"}])"
        << QVariantMap { { "n", "3" } } << "n&&3";
    // A value for a is supplied here and in the next row, so the empty result comes from the
    // unusable definitions and not from missing input.
    QTest::newRow("not JSON gives nothing") << "{broken" << QVariantMap { { "a", "1" } } << "";
    QTest::newRow("JSON object gives nothing") << R"({"paramName":"a"})" << QVariantMap { { "a", "1" } } << "";
    QTest::newRow("empty definitions give nothing") << "" << QVariantMap() << "";
}

void TestTradeWire::buildsStrategyParamText()
{
    QFETCH(QString, algoParam);
    QFETCH(QVariantMap, values);
    QFETCH(QString, text);
    QCOMPARE(TradeWire::buildStrategyParamText(algoParam, values), text);
}

void TestTradeWire::parsesStrategyParamText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Pairs>("pairs");
    QTest::newRow("two pairs") << "a&&1||b&&5" << Pairs { { "a", "1" }, { "b", "5" } };
    QTest::newRow("empty text") << "" << Pairs {};
    // The text is cut at || first and each piece at && afterwards. Both "a" and "b&&" therefore
    // end as a name with an empty value.
    QTest::newRow("pair without separator has no value") << "a||b&&" << Pairs { { "a", "" }, { "b", "" } };
    // Only the first && divides name from value, so k&&v&&w gives k with v&&w.
    QTest::newRow("value keeps a later separator") << "k&&v&&w" << Pairs { { "k", "v&&w" } };
    QTest::newRow("empty pairs are skipped") << "||a&&1||" << Pairs { { "a", "1" } };
}

void TestTradeWire::parsesStrategyParamText()
{
    QFETCH(QString, text);
    QFETCH(Pairs, pairs);
    // The vectors are compared element by element, so the order of the pairs in the text has to be
    // kept as well.
    QCOMPARE(TradeWire::parseStrategyParamText(text), pairs);
}

void TestTradeWire::sizesNewShareSubscription_data()
{
    QTest::addColumn<int>("market");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("type");
    QTest::addColumn<double>("maxVolume");
    QTest::addColumn<double>("shanghaiQuota");
    QTest::addColumn<double>("starQuota");
    QTest::addColumn<double>("shenzhenQuota");
    QTest::addColumn<quint64>("quantity");

    // The int constants convert the enumerators once, so the cells below match their int columns
    // without a cast in each row.
    const int sh = model::XSHG, sz = model::XSHE, stock = model::Stock, bond = model::Bond;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The smaller of maximum and quota wins, and its fraction is dropped rather than rounded:
    // min(10000, 5000.9) gives 5000.
    QTest::newRow("Shanghai share limited by quota")
        << sh << "600001" << stock << 10000.0 << 5000.9 << 0.0 << 0.0 << quint64(5000);
    QTest::newRow("STAR share 688 uses the STAR quota")
        << sh << "688001" << stock << 10000.0 << 5000.0 << 3000.0 << 0.0 << quint64(3000);
    QTest::newRow("STAR share 787 uses the STAR quota")
        << sh << "787001" << stock << 10000.0 << 5000.0 << 2000.0 << 0.0 << quint64(2000);
    QTest::newRow("Shenzhen share uses the Shenzhen quota")
        << sz << "301001" << stock << 10000.0 << 5000.0 << 3000.0 << 4000.0 << quint64(4000);
    // The code prefix counts only together with the Shanghai market; otherwise this row would give
    // 3000.
    QTest::newRow("688 code in Shenzhen is not STAR")
        << sz << "688001" << stock << 10000.0 << 0.0 << 3000.0 << 4000.0 << quint64(4000);
    QTest::newRow("maximum below the quota")
        << sh << "600001" << stock << 1500.7 << 5000.0 << 0.0 << 0.0 << quint64(1500);
    QTest::newRow("bond takes its maximum whatever the quota")
        << sh << "754001" << bond << 1000.9 << 0.0 << 0.0 << 0.0 << quint64(1000);
    QTest::newRow("other market has no quota")
        << int(model::OTC) << "600001" << stock << 1000.0 << 5000.0 << 5000.0 << 5000.0 << quint64(0);
    // Converting a negative double to an unsigned integer is undefined in C++, so such a value has
    // to become 0 before the conversion.
    QTest::newRow("negative quota sizes nothing")
        << sh << "600001" << stock << 1000.0 << -5000.0 << 0.0 << 0.0 << quint64(0);
    QTest::newRow("negative bond maximum sizes nothing")
        << sz << "123001" << bond << -10.0 << 0.0 << 0.0 << 0.0 << quint64(0);
    // Every ordered comparison with NaN is false, so a plain minimum or a check for values below
    // zero can let it through to the integer conversion.
    QTest::newRow("NaN maximum sizes nothing") << sh << "600001" << stock << nan << 5000.0 << 0.0 << 0.0 << quint64(0);
    // Taking the minimum alone would give 1000 here; an infinite quota must count as none, not as
    // unlimited.
    QTest::newRow("infinite quota is no quota") << sh << "600001" << stock << 1000.0 << inf << 0.0 << 0.0 << quint64(0);
}

void TestTradeWire::sizesNewShareSubscription()
{
    QFETCH(int, market);
    QFETCH(QString, code);
    QFETCH(int, type);
    QFETCH(double, maxVolume);
    QFETCH(double, shanghaiQuota);
    QFETCH(double, starQuota);
    QFETCH(double, shenzhenQuota);
    QFETCH(quint64, quantity);

    TradeWire::NewShareQuotas quotas;
    TradeWire::addNewShareQuota(&quotas, model::XSHG, shanghaiQuota, starQuota);
    // The large second figure is a trap: if it replaced the STAR quota, the 688001 row in Shanghai
    // would give 10000 instead of 3000.
    TradeWire::addNewShareQuota(&quotas, model::XSHE, shenzhenQuota, 999999.0); // no STAR quota in Shenzhen
    // Added last, so that storing it over either market's quota would show up as a quantity that
    // is too large.
    TradeWire::addNewShareQuota(&quotas, model::ALL_MARKET, 999999.0, 999999.0); // ignored
    QCOMPARE(TradeWire::newShareQuantity(market, code, type, maxVolume, quotas), quantity);
}

void TestTradeWire::showsTimeOfDay_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("asNumber");
    QTest::addColumn<QString>("shown");
    // The number reads as hours, minutes, seconds and three digits of milliseconds, with the
    // leading zero of the hour lost: 93015123 splits into 9, 30, 15 and 123, and the last part is
    // not shown.
    QTest::newRow("before ten gets a leading zero") << "93015123" << true << "09:30:15";
    QTest::newRow("afternoon time") << "145959000" << true << "14:59:59";
    // Zero is a valid time, so it cannot double as the mark for a missing one.
    QTest::newRow("midnight") << "0" << true << "00:00:00";
    QTest::newRow("negative number shows nothing") << "-1" << true << "";
    QTest::newRow("text of eight digits") << "93015000" << false << "09:30:15";
    QTest::newRow("empty text shows nothing") << "" << false << "";
    QTest::newRow("text with a letter shows nothing") << "9301a000" << false << "";
    QTest::newRow("ten digits are no time of day") << "1234567890" << false << "";
}

void TestTradeWire::showsTimeOfDay()
{
    QFETCH(QString, input);
    QFETCH(bool, asNumber);
    QFETCH(QString, shown);
    // The input is kept as text so that one table serves both overloads; asNumber picks which one
    // is called.
    QCOMPARE(asNumber ? TradeWire::timeOfDayText(input.toLongLong()) : TradeWire::timeOfDayText(input), shown);
}

void TestTradeWire::detectsLoginType_data()
{
    QTest::addColumn<bool>("byFundAccount");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("prefixes");
    QTest::addColumn<int>("type");
    // The name would match the credit prefix, yet the result is 1: the login way is decided before
    // the name is looked at.
    QTest::newRow("user name way") << false << "98800001"
                                   << "988" << 1;
    QTest::newRow("credit prefix on eight characters") << true << "98800001"
                                                       << "988" << 3;
    QTest::newRow("ordinary eight characters") << true << "10800001"
                                               << "988" << 2;
    // At twelve characters the first digit decides, and the prefix setting plays no part.
    QTest::newRow("twelve characters starting with 8") << true << "800000000001"
                                                       << "988" << 3;
    QTest::newRow("twelve characters starting with 9") << true << "900000000001"
                                                       << "988" << 2;
    // The name starts with 988, but the prefix rule holds for eight characters only, so the result
    // stays 2.
    QTest::newRow("prefix on nine characters is ordinary") << true << "988000001"
                                                           << "988" << 2;
    QTest::newRow("second prefix of the setting") << true << "97700001"
                                                  << "988|977" << 3;
    // Splitting "988|" leaves an empty last piece. Every name starts with an empty string, so
    // keeping that piece would turn this ordinary account into type 3.
    QTest::newRow("trailing separator adds no prefix") << true << "10800001"
                                                       << "988|" << 2;
}

void TestTradeWire::detectsLoginType()
{
    QFETCH(bool, byFundAccount);
    QFETCH(QString, name);
    QFETCH(QString, prefixes);
    QFETCH(int, type);
    QCOMPARE(TradeWire::loginType(byFundAccount, name, prefixes), type);
}

void TestTradeWire::movesResumePosition_data()
{
    QTest::addColumn<QString>("latest");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("records");
    QTest::addColumn<QString>("lastSequenceNo");
    QTest::addColumn<QString>("position");
    QTest::newRow("answer to the latest catch-up moves on") << "77"
                                                            << "77" << 3 << "S9"
                                                            << "S9";
    QTest::newRow("answer to another query keeps the position") << "77"
                                                                << "76" << 3 << "S9"
                                                                << "S1";
    QTest::newRow("empty answer keeps the position") << "77"
                                                     << "77" << 0 << ""
                                                     << "S1";
    // Both identifiers are empty and therefore equal, so comparing them is not enough: an empty
    // latest identifier must keep the position.
    QTest::newRow("headerless answer before any catch-up keeps it") << ""
                                                                    << "" << 3 << "S9"
                                                                    << "S1";
    // Storing the empty number would lose the place reached so far, so S1 stays even though three
    // records came.
    QTest::newRow("record without sequence number keeps it") << "77"
                                                             << "77" << 3 << ""
                                                             << "S1";
}

void TestTradeWire::movesResumePosition()
{
    QFETCH(QString, latest);
    QFETCH(QString, answer);
    QFETCH(int, records);
    QFETCH(QString, lastSequenceNo);
    QFETCH(QString, position);
    // Each row starts from S1, so an expected S1 means the position was kept and S9 that it moved
    // on.
    QCOMPARE(TradeWire::nextResumePosition(QStringLiteral("S1"), latest, answer, records, lastSequenceNo), position);
}

// This main sets up a QCoreApplication without a GUI, so the test runs without a display. The moc
// include after it is needed because the Q_OBJECT class is defined in a source file rather than a
// header.
QTEST_GUILESS_MAIN(TestTradeWire)
#include "tst_tradewire.moc"
