/*
 * Checks the display texts that TradeApiConvert gives for enum values and for a market name stored
 * in a record. text_data() builds one table whose rows hold a converter, an input number and the
 * expected text, and text() runs for each row, so a new enum needs only another addRows() call.
 * Two further tests stand apart from that table: one compares the addresses of returned strings,
 * the other decodes GBK bytes from a fixed-size field.
 */
#include "TradeApiConvert.h"

#include <QtTest>

#include <climits>
#include <cstring>
#include <initializer_list>
#include <utility>

using Display = QString (*)(int32_t);
// Lets a function pointer travel as a test column: addColumn and QFETCH need the type known to
// Qt's meta-type system, and the macro has to stand at global scope before their first use.
Q_DECLARE_METATYPE(Display)

class tst_TradeApiConvert : public QObject
{
    Q_OBJECT

private slots:
    void text_data();
    void text();
    void textsAreSharedNotCopied();
    void matchingNoMarketName_data();
    void matchingNoMarketName();
};

namespace {

// Gives converters that take different enum types one common signature, so a single column can
// hold them. The converter is a template argument rather than a parameter, which makes each
// instantiation a plain function whose address fits Display.
template <typename E, QString (*F)(E)> QString call(int32_t value)
{
    return F(static_cast<E>(value));
}

using Rows = std::initializer_list<std::pair<int, const char *>>;

// The listed values with their texts, then probes that must give the fallback text.
void addRows(const char *name, Display fn, Rows listed, const char *fallback, std::initializer_list<int> unlisted)
{
    for (const auto &row : listed)
        QTest::addRow("%s %d", name, row.first) << fn << row.first << QString::fromUtf8(row.second);
    // These probes are skipped when the table lists them: order status has its own row for -1, so
    // it gets 19 listed rows, three probes and its two gaps, 24 rows in all. Without the check -1
    // would be added twice.
    for (int v : { -1, 1000, INT_MAX, INT_MIN }) {
        bool isListed = false;
        for (const auto &row : listed)
            isListed = isListed || row.first == v;
        if (!isListed)
            QTest::addRow("%s %d falls back", name, v) << fn << v << QString::fromUtf8(fallback);
    }
    // Gaps are not checked against the listed values, so a caller must keep the two lists apart; a
    // number in both would get two rows that may expect different texts.
    for (int v : unlisted)
        QTest::addRow("%s gap %d falls back", name, v) << fn << v << QString::fromUtf8(fallback);
}

} // namespace

#define FN(E, F) &call<E, &TradeApiConvert::F>

void tst_TradeApiConvert::text_data()
{
    QTest::addColumn<Display>("fn");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("expected");

    addRows("algo operate", FN(TSAlgoOperateTypeEnum, convertTSAlgoOperateTypeEnumToString),
        Rows { { 0, "无效" }, { 1, "运行" }, { 2, "撤销" }, { 3, "修改参数" }, { 4, "恢复" }, { 5, "暂停" },
            { 6, "暂停并撤子单" } },
        "未识别", { 7 });
    // Texts are not unique: 0 and 1 share one, and so do 19 and 20, so a status cannot be read
    // back from its text.
    addRows("algo task status", FN(TSAlgoTaskStatusEnum, convertTSAlgoTaskStatusEnumToString),
        Rows { { 0, "待启动" }, { 1, "待启动" }, { 2, "运行中" }, { 4, "待终止" }, { 8, "已完结" }, { 9, "已过期" },
            { 14, "废单" }, { 18, "已终止" }, { 19, "已暂停" }, { 20, "已暂停" } },
        "未识别", { 3, 5, 21 });
    addRows("business type", FN(TSBusinessTypeEnum, convertTSBusinessTypeEnumToString),
        Rows { { 0, "未识别" }, { 1, "现货" }, { 2, "回报" }, { 12, "ETF申赎" }, { 13, "新股申购" }, { 15, "转股回售" },
            { 17, "开放式基金申赎" }, { 20, "转托管" }, { 22, "指定交易" }, { 99, "两融交易" } },
        "未识别", { 3, 14, 98 });
    addRows("cash margin", FN(TSCashMarginEnum, convertTSCashMarginEnumToString),
        Rows { { 0, "空" }, { 1, "普通交易" }, { 2, "融资融券开仓" }, { 3, "融资融券平仓" } }, "未识别", { 4 });
    addRows("close-out flag", FN(TSCloseOutFlagEnum, convertTSCloseOutFlagEnumToString),
        Rows { { 0, "默认全部" }, { 1, "未了结" }, { 2, "已了结" } }, "未识别", { 3 });
    // 6 and 7 are never swapped here: 7 is the AGW spot counter.
    addRows("counter type", FN(TSCounterTypeEnum, convertTSCounterTypeEnumToString),
        Rows { { 0, "无效的类型" }, { 1, "集中现货" }, { 2, "集中两融" }, { 3, "集中ETF" }, { 4, "集中期权" },
            { 5, "OST现货" }, { 6, "OST两融" }, { 7, "Kalvesta现货" }, { 8, "Kalvesta两融" }, { 9, "新一代现货" },
            { 10, "新一代两融" } },
        "未识别", { 11 });
    addRows("credit identification", FN(TSCreditIdentificationEnum, convertTSCreditIdentificationEnumToString),
        Rows { { 0, "全部" }, { 1, "融资" }, { 2, "融券" } }, "未识别", { 3 });
    // This converter has its own fallback, which is also the text of 999. The gaps are neighbours
    // of the listed 0, 7 and 999.
    addRows("fund account type", FN(TSFundAccountType, convertTSFundAccountTypeToString),
        Rows { { 0, "现货账户" }, { 7, "信用账户" }, { 999, "未知" } }, "未知", { 1, 6, 8, 998 });
    addRows("market", FN(TSMarketCodeEnum, convertTSMarketCodeEnumToString),
        Rows { { 0, "无" }, { 8, "沪港股" }, { 9, "OTC" }, { 10, "深港股" }, { 100, "全部" }, { 101, "上交所" },
            { 102, "深交所" } },
        "未识别", { 1, 7, 11, 99, 103 });
    addRows("order source", FN(TSOrderSourceEnum, convertTSOrderSourceEnumToString),
        Rows { { 0, "无效" }, { 1, "基础交易" }, { 2, "文件单" }, { 3, "算法交易" }, { 4, "指令交易" },
            { 5, "组合交易" }, { 6, "策略交易" }, { 7, "策略工坊" }, { 9, "抢涨停" }, { 10, "全部" }, { 11, "ETF" },
            { 14, "快速交易" }, { 15, "T0交易" } },
        "未识别", { 8, 12, 13, 16 });
    addRows("order status", FN(TSOrderStatusEnum, convertTSOrderStatusEnumToString),
        Rows { { -1, "未识别" }, { 0, "未报" }, { 1, "待报" }, { 2, "已报" }, { 3, "已报待撤" }, { 4, "待撤" },
            { 6, "场外撤单" }, { 7, "部分成交" }, { 8, "已成交" }, { 9, "废单" }, { 10, "场内撤单" },
            { 11, "部撤未成" }, { 12, "部撤待撤" }, { 13, "已确认" }, { 14, "已否决" }, { 15, "待审核" },
            { 16, "已受理" }, { 17, "部成部撤" }, { 18, "已撤" } },
        "未识别", { 5, 19 });
    addRows("order type", FN(TSOrderTypeEnum, convertTSOrderTypeEnumToString),
        Rows { { 0, "未识别" }, { 1, "市价" }, { 2, "限价" }, { 3, "对手方最优价格委托" },
            { 5, "深即时成交剩余撤销委托" }, { 6, "沪深最优五档并撤销委托" }, { 7, "深全额成交或撤销委托" },
            { 8, "沪最优五档并转限价委托" }, { 9, "本方最优" }, { 10, "市价剩余转限价，适用于上交所" } },
        "未识别", { 4, 11 });
    addRows("side", FN(TSSideEnum, convertTSSideEnumToString),
        Rows { { 0, "未识别" }, { 1, "买入" }, { 2, "卖出" }, { 3, "正回购" }, { 4, "逆回购" }, { 5, "转股" },
            { 6, "回售" }, { 7, "预买" }, { 8, "预卖" }, { 9, "申购" }, { 10, "赎回" }, { 11, "出借" }, { 12, "借入" },
            { 13, "融券卖出" }, { 14, "融资买入" }, { 15, "卖券还款" }, { 16, "买券还券" }, { 17, "融资平仓" },
            { 18, "融券平仓" }, { 19, "担保品返还" }, { 20, "直接还券" }, { 21, "直接还款" }, { 22, "担保品提交" },
            { 23, "余券划转" }, { 24, "券源提交" }, { 25, "券源返回" }, { 99, "全部" } },
        "未识别", { 26 /* RATION */, 50, 98, 100 });
    // Unknown values read the same as 0 here, so the text alone does not tell the two apart.
    addRows("stock credit type", FN(TSStockCreditTypeEnum, convertTSStockCreditTypeEnumToString),
        Rows { { 0, "全部" }, { 1, "公有头寸" }, { 2, "私有头寸" } }, "全部", { 3 });
    addRows("transfer category", FN(TSTransferCategoryEnum, convertTSTransferCategoryEnumToString),
        Rows { { 0, "默认" }, { 1, "银行转证券" }, { 2, "证券转银行" }, { 3, "集中转极速" }, { 4, "极速转集中" },
            { 5, "极速双分区互转" } },
        "未识别", { 6 });
    addRows("transfer status", FN(TSTransferStatusEnum, convertTSTransferStatusEnumToString),
        Rows { { 0, "默认" }, { 1, "已提交" }, { 2, "已接受" }, { 3, "已拒绝" }, { 4, "已冲正" } }, "未识别", { 5 });
}

void tst_TradeApiConvert::text()
{
    QFETCH(Display, fn);
    QFETCH(int, value);
    QFETCH(QString, expected);
    QCOMPARE(fn(value), expected);
}

// Views call these for every cell on every repaint: a text must be the same static data each time,
// never a new copy.
void tst_TradeApiConvert::textsAreSharedNotCopied()
{
    // Both strings stay alive until the comparison, so equal addresses cannot come from freed
    // memory being handed out again. QCOMPARE on QChar pointers compares the addresses, not the
    // characters.
    const QString first = TradeApiConvert::convertTSSideEnumToString(TSSide_BUY);
    const QString second = TradeApiConvert::convertTSSideEnumToString(TSSide_BUY);
    QCOMPARE(first.constData(), second.constData());
    // 5 and 7 are gaps in their enums. Between the two converters only the characters must match;
    // within order status the gap and the unrecognised value must give the same data.
    const QString fallback1 = TradeApiConvert::convertTSOrderStatusEnumToString(static_cast<TSOrderStatusEnum>(5));
    const QString fallback2 = TradeApiConvert::convertTSMarketCodeEnumToString(static_cast<TSMarketCodeEnum>(7));
    QCOMPARE(fallback1, fallback2);
    QCOMPARE(fallback1.constData(),
        TradeApiConvert::convertTSOrderStatusEnumToString(TSOrderStatus_UNRECOGNISED).constData());
}

void tst_TradeApiConvert::matchingNoMarketName_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("shown");

    // Three characters of two bytes each make six bytes. The record has zeros after them, so the
    // name ends at the first NUL.
    QTest::newRow("Shanghai, GBK") << QByteArray("\xC9\xCF\xBD\xBB\xCB\xF9") << QStringLiteral("上交所");
    QTest::newRow("Shenzhen, GBK") << QByteArray("\xC9\xEE\xBD\xBB\xCB\xF9") << QStringLiteral("深交所");
    QTest::newRow("other market, empty") << QByteArray() << QString();
    // Twenty GBK bytes with no NUL: read to the field's end and no further.
    QTest::newRow("full field without NUL")
        << QByteArray("\xC9\xCF\xBD\xBB\xCB\xF9").repeated(3) + "ab" << QStringLiteral("上交所上交所上交所ab");
}

void tst_TradeApiConvert::matchingNoMarketName()
{
    QFETCH(QByteArray, stored);
    QFETCH(QString, shown);

    TSNewSharesMatchingNoInfoField record;
    std::memset(&record, 0, sizeof record);
    // The check has to come before the copy: a longer row would otherwise overwrite the members
    // after marketName.
    QVERIFY(stored.size() <= int(sizeof record.marketName));
    std::memcpy(record.marketName, stored.constData(), size_t(stored.size()));
    // What follows the field is not part of the name.
    std::memset(record.StockAccount, 'X', sizeof record.StockAccount);

    QCOMPARE(TradeApiConvert::matchingNoMarketName(record), shown);
}

QTEST_GUILESS_MAIN(tst_TradeApiConvert)
#include "tst_TradeApiConvert.moc"
