#include "TradeApiConvert.h"

#include <QTextCodec>

// QStringLiteral builds each text at compile time; returning it only shares that static data.
#define TEXT(value, text)                                                                                              \
    case value:                                                                                                        \
        return QStringLiteral(text)

namespace {

QString unrecognised()
{
    return QStringLiteral("未识别");
}

} // namespace

namespace TradeApiConvert {

QString convertTSAlgoOperateTypeEnumToString(TSAlgoOperateTypeEnum value)
{
    switch (static_cast<int32_t>(value)) {
        TEXT(0, "无效");
        TEXT(1, "运行");
        TEXT(2, "撤销");
        TEXT(3, "修改参数");
        TEXT(4, "恢复");
        TEXT(5, "暂停");
        TEXT(6, "暂停并撤子单");
    }
    return unrecognised();
}

QString convertTSAlgoTaskStatusEnumToString(TSAlgoTaskStatusEnum value)
{
    switch (static_cast<int32_t>(value)) {
        TEXT(0, "待启动");
        TEXT(1, "待启动");
        TEXT(2, "运行中");
        TEXT(4, "待终止");
        TEXT(8, "已完结");
        TEXT(9, "已过期");
        TEXT(14, "废单");
        TEXT(18, "已终止");
        TEXT(19, "已暂停");
        TEXT(20, "已暂停");
    }
    return unrecognised();
}

QString convertTSBusinessTypeEnumToString(TSBusinessTypeEnum value)
{
    switch (static_cast<int32_t>(value)) {
        TEXT(1, "现货");
        TEXT(2, "回报");
        TEXT(12, "ETF申赎");
        TEXT(13, "新股申购");
        TEXT(15, "转股回售");
        TEXT(17, "开放式基金申赎");
        TEXT(20, "转托管");
        TEXT(22, "指定交易");
        TEXT(99, "两融交易");
    }
    return unrecognised();
}

QString convertTSCashMarginEnumToString(TSCashMarginEnum value)
{
    switch (static_cast<int32_t>(value)) {
        TEXT(0, "空");
        TEXT(1, "普通交易");
        TEXT(2, "融资融券开仓");
        TEXT(3, "融资融券平仓");
    }
    return unrecognised();
}

QString convertTSCloseOutFlagEnumToString(TSCloseOutFlagEnum value)
{
    switch (static_cast<int32_t>(value)) {
        TEXT(0, "默认全部");
        TEXT(1, "未了结");
        TEXT(2, "已了结");
    }
    return unrecognised();
}

// Record numbering: 6 is the OST margin counter and 7 the AGW spot counter (the wire swap is elsewhere).
QString convertTSCounterTypeEnumToString(TSCounterTypeEnum value)
{
    switch (static_cast<int32_t>(value)) {
        TEXT(0, "无效的类型");
        TEXT(1, "集中现货");
        TEXT(2, "集中两融");
        TEXT(3, "集中ETF");
        TEXT(4, "集中期权");
        TEXT(5, "OST现货");
        TEXT(6, "OST两融");
        TEXT(7, "Kalvesta现货");
        TEXT(8, "Kalvesta两融");
        TEXT(9, "新一代现货");
        TEXT(10, "新一代两融");
    }
    return unrecognised();
}

QString convertTSCreditIdentificationEnumToString(TSCreditIdentificationEnum value)
{
    switch (static_cast<int32_t>(value)) {
        TEXT(0, "全部");
        TEXT(1, "融资");
        TEXT(2, "融券");
    }
    return unrecognised();
}

QString convertTSFundAccountTypeToString(TSFundAccountType value)
{
    switch (static_cast<int32_t>(value)) {
        TEXT(0, "现货账户");
        TEXT(7, "信用账户");
    }
    return QStringLiteral("未知");
}

QString convertTSMarketCodeEnumToString(TSMarketCodeEnum value)
{
    switch (static_cast<int32_t>(value)) {
        TEXT(0, "无");
        TEXT(8, "沪港股");
        TEXT(9, "OTC");
        TEXT(10, "深港股");
        TEXT(100, "全部");
        TEXT(101, "上交所");
        TEXT(102, "深交所");
    }
    return unrecognised();
}

QString convertTSOrderSourceEnumToString(TSOrderSourceEnum value)
{
    switch (static_cast<int32_t>(value)) {
        TEXT(0, "无效");
        TEXT(1, "基础交易");
        TEXT(2, "文件单");
        TEXT(3, "算法交易");
        TEXT(4, "指令交易");
        TEXT(5, "组合交易");
        TEXT(6, "策略交易");
        TEXT(7, "策略工坊");
        TEXT(9, "抢涨停");
        TEXT(10, "全部");
        TEXT(11, "ETF");
        TEXT(14, "快速交易");
        TEXT(15, "T0交易");
    }
    return unrecognised();
}

QString convertTSOrderStatusEnumToString(TSOrderStatusEnum value)
{
    switch (static_cast<int32_t>(value)) {
        TEXT(0, "未报");
        TEXT(1, "待报");
        TEXT(2, "已报");
        TEXT(3, "已报待撤");
        TEXT(4, "待撤");
        TEXT(6, "场外撤单");
        TEXT(7, "部分成交");
        TEXT(8, "已成交");
        TEXT(9, "废单");
        TEXT(10, "场内撤单");
        TEXT(11, "部撤未成");
        TEXT(12, "部撤待撤");
        TEXT(13, "已确认");
        TEXT(14, "已否决");
        TEXT(15, "待审核");
        TEXT(16, "已受理");
        TEXT(17, "部成部撤");
        TEXT(18, "已撤");
    }
    return unrecognised(); // also -1, the record's own "unrecognised status"
}

QString convertTSOrderTypeEnumToString(TSOrderTypeEnum value)
{
    switch (static_cast<int32_t>(value)) {
        TEXT(1, "市价");
        TEXT(2, "限价");
        TEXT(3, "对手方最优价格委托");
        TEXT(5, "深即时成交剩余撤销委托");
        TEXT(6, "沪深最优五档并撤销委托");
        TEXT(7, "深全额成交或撤销委托");
        TEXT(8, "沪最优五档并转限价委托");
        TEXT(9, "本方最优");
        TEXT(10, "市价剩余转限价，适用于上交所");
    }
    return unrecognised();
}

QString convertTSSideEnumToString(TSSideEnum value)
{
    switch (static_cast<int32_t>(value)) {
        TEXT(1, "买入");
        TEXT(2, "卖出");
        TEXT(3, "正回购");
        TEXT(4, "逆回购");
        TEXT(5, "转股");
        TEXT(6, "回售");
        TEXT(7, "预买");
        TEXT(8, "预卖");
        TEXT(9, "申购");
        TEXT(10, "赎回");
        TEXT(11, "出借");
        TEXT(12, "借入");
        TEXT(13, "融券卖出");
        TEXT(14, "融资买入");
        TEXT(15, "卖券还款");
        TEXT(16, "买券还券");
        TEXT(17, "融资平仓");
        TEXT(18, "融券平仓");
        TEXT(19, "担保品返还");
        TEXT(20, "直接还券");
        TEXT(21, "直接还款");
        TEXT(22, "担保品提交");
        TEXT(23, "余券划转");
        TEXT(24, "券源提交");
        TEXT(25, "券源返回");
        TEXT(99, "全部");
    }
    return unrecognised();
}

QString convertTSStockCreditTypeEnumToString(TSStockCreditTypeEnum value)
{
    switch (static_cast<int32_t>(value)) {
        TEXT(1, "公有头寸");
        TEXT(2, "私有头寸");
    }
    return QStringLiteral("全部"); // 0 (all kinds) and every unknown kind
}

QString convertTSTransferCategoryEnumToString(TSTransferCategoryEnum value)
{
    switch (static_cast<int32_t>(value)) {
        TEXT(0, "默认");
        TEXT(1, "银行转证券");
        TEXT(2, "证券转银行");
        TEXT(3, "集中转极速");
        TEXT(4, "极速转集中");
        TEXT(5, "极速双分区互转");
    }
    return unrecognised();
}

QString convertTSTransferStatusEnumToString(TSTransferStatusEnum value)
{
    switch (static_cast<int32_t>(value)) {
        TEXT(0, "默认");
        TEXT(1, "已提交");
        TEXT(2, "已接受");
        TEXT(3, "已拒绝");
        TEXT(4, "已冲正");
    }
    return unrecognised();
}

QString matchingNoMarketName(const TSNewSharesMatchingNoInfoField &record)
{
    const char *name = record.marketName;
    const auto length = static_cast<int>(qstrnlen(name, sizeof record.marketName));
    static QTextCodec *const gbk = QTextCodec::codecForName("GBK");
    return gbk ? gbk->toUnicode(name, length) : QString::fromLatin1(name, length);
}

} // namespace TradeApiConvert
