/*
 * Pins the byte position of chosen members in the records of TradeRecords.h. memberOffsets_data()
 * takes each offset from the declaration with offsetof and sets it beside a fixed number, and
 * memberOffsets() compares the two row by row. A member added, removed or resized shifts those
 * behind it, so several failures in one record point to a change before the first failing member.
 */
#include "TradeRecords.h"

#include <QtTest>

// Sizes are checked where the records are declared; this checks where the members other layers read by
// position sit, and the places where record order differs from wire order.
class tst_TradeRecords : public QObject
{
    Q_OBJECT

private slots:
    void memberOffsets_data();
    void memberOffsets();
};

// The casts are needed because offsetof yields size_t while the columns are int, and Qt Test
// expects a value of the column's own type.
#define ROW(name, record, member, expected)                                                                  \
    QTest::newRow(name) << int(offsetof(record, member)) << int(expected)

void tst_TradeRecords::memberOffsets_data()
{
    QTest::addColumn<int>("actual");
    QTest::addColumn<int>("expected");

    ROW("response head: counterType after the six account texts", TSCommonResponseParamsField, counterType, 964);
    ROW("response head: site is last", TSCommonResponseParamsField, site, 1096);
    ROW("request head: counterType is last", TSCommonRequestParamsField, counterType, 848);
    ROW("position: securityCode is the first field", TSShareEntityField, securityCode, 0);
    ROW("position: marketCode after the two names and the account", TSShareEntityField, marketCode, 112);
    ROW("order: custId is the first field", TSEntrustEntityField, custId, 0);
    ROW("order: externFlag before clientSeqId", TSEntrustEntityField, externFlag, 864);
    ROW("margin subject: flags follow ConvertRate", TSSubjectInfoField, IsCreditFund, 28);
    // Flags take one byte each: the first is at 28, so the fourth is at 28 + 3 = 31.
    ROW("margin subject: IsLiquid is the fourth flag", TSSubjectInfoField, IsLiquid, 31);
    // The 8-byte pointer runs from 260 to 267 and count follows at 268. 260 is not a multiple of
    // 8, so the record has no alignment padding in front of the pointer.
    ROW("security list: item pointer before the count", TSQueryMdcSecurityInfoReplyField, mdcSecurityInfo, 260);
    ROW("security list: count after the pointer", TSQueryMdcSecurityInfoReplyField, count, 268);
    ROW("fund account: counterType after ProductName", TSFundAccountField, counterType, 328);
    ROW("fund account: AssetProp follows the reserved byte", TSFundAccountField, AssetProp, 465);
    ROW("fund account: loginStatus after the two enable states", TSFundAccountField, loginStatus, 601);
    ROW("fund account: fundAccountProp is last", TSFundAccountField, fundAccountProp, 858);
    // From 1116 to the pointer at 1124 there are eight bytes for count and securityType together.
    ROW("new issues: count before securityType", TSQueryNewSharesInfoReplyField, count, 1116);
    ROW("new issues: pointer after securityType", TSQueryNewSharesInfoReplyField, NewSharesInfoItem, 1124);
    ROW("quota: marketCode before StockAccount", TSNewSharesPurchaseQuotaInfoField, StockAccount, 20);
    ROW("order entry: businessType after 32 reserved bytes", TSSingleEntrustField, businessType, 932);
    ROW("heartbeat: kpmrSiteNo after errorInfo", TSBizHeartbeatField, kpmrSiteNo, 456);
    ROW("heartbeat: clientId after the 6-byte site code", TSBizHeartbeatField, clientId, 462);
    ROW("portfolio instance: type after the line array", TSPortfolioInstanceField, portfolioInstanceType, 436);
    ROW("algo query reply: items after lastIndex", TSQueryAlgoTaskReplyField, innerAlgoTaskResponse, 1112);
    ROW("deal totals: after the 144-byte block", TSEntrustAmountByDealField, totalDealQty, 144);
}

void tst_TradeRecords::memberOffsets()
{
    QFETCH(int, actual);
    QFETCH(int, expected);
    QCOMPARE(actual, expected);
}

QTEST_GUILESS_MAIN(tst_TradeRecords)
#include "tst_TradeRecords.moc"
