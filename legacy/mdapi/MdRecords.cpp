#include "MdRecords.h"

#include "RecordText.h"

#include <cstring>

namespace hvmdapi {

namespace {

template <typename Record> void fillHeader(Record &out, const model::SecurityRecord &in, Arrays &arrays)
{
    RecordText::fill(out.MDRecordID, in.mdrecordid());
    RecordText::fill(out.MDDate, in.mddate());
    RecordText::fill(out.MDTime, in.mdtime());
    RecordText::fill(out.MDStreamID, in.mdstreamid());
    out.ReceiveDateTime = in.receivedatetime();
    out.DataLevel = in.datalevel();
    out.DataSource = in.datasource();
    out.SecurityType = in.securitytype();
    RecordText::fill(out.SecurityID, in.securityid());
    RecordText::fill(out.Symbol, in.symbol());
    RecordText::fill(out.SecuritySubType, in.securitysubtype());
    out.SecurityIDSource = in.securityidsource();
    RecordText::fill(out.TradingPhaseCode, in.tradingphasecode());
    out.switchCount = in.securityswitch_size();
    if (out.switchCount > 0) {
        arrays.switches.resize(std::size_t(out.switchCount));
        for (int i = 0; i < out.switchCount; ++i) {
            arrays.switches[std::size_t(i)].Value = in.securityswitch(i).value() ? 1 : 0;
            arrays.switches[std::size_t(i)].Key = in.securityswitch(i).key();
        }
        out.switches = arrays.switches.data();
    }
    RecordText::fill(out.KPMRSecurityID, in.kpmrsecurityid());
}

// The arrays are reserved for the whole record before any block is filled, so these pointers stay valid.
double *takeDetails(const google::protobuf::RepeatedField<double> &values, Arrays &arrays)
{
    if (values.empty())
        return nullptr;
    const std::size_t at = arrays.details.size();
    arrays.details.insert(arrays.details.end(), values.begin(), values.end());
    return arrays.details.data() + at;
}

template <typename Block, typename Source> void fillLevels(Block &out, const Source &in, Arrays &arrays)
{
    out.bidCount = in.buyentry_size();
    if (out.bidCount > 0) {
        const std::size_t at = arrays.bids.size();
        for (const model::BuyEntry &e : in.buyentry()) {
            SMDGwBidLevel level {};
            level.detailCount = e.buy1orderdetail_size();
            level.details = takeDetails(e.buy1orderdetail(), arrays);
            level.SeqNum = e.seqnum();
            level.Price = e.price();
            level.OrderQty = e.orderqty();
            level.Buy1NoOrders = e.buy1noorders();
            level.NumberOfOrders = e.numberoforders();
            arrays.bids.push_back(level);
        }
        out.bids = arrays.bids.data() + at;
    }
    out.askCount = in.sellentry_size();
    if (out.askCount > 0) {
        const std::size_t at = arrays.asks.size();
        for (const model::SellEntry &e : in.sellentry()) {
            SMDGwAskLevel level {};
            level.SeqNum = e.seqnum();
            level.Price = e.price();
            level.OrderQty = e.orderqty();
            level.NumberOfOrders = e.numberoforders();
            level.detailCount = e.sell1orderdetail_size();
            level.details = takeDetails(e.sell1orderdetail(), arrays);
            level.Sell1NoOrders = e.sell1noorders();
            arrays.asks.push_back(level);
        }
        out.asks = arrays.asks.data() + at;
    }
}

void fillBlock(SMDGwStockData &out, const model::StockRecord &in, Arrays &arrays)
{
    out.PERatio2 = in.peratio2();
    out.TotalValueTrade = in.totalvaluetrade();
    out.PERatio1 = in.peratio1();
    out.WeightedAvgBidPx = in.weightedavgbidpx();
    out.WithdrawSellMoney = in.withdrawsellmoney();
    out.TotalOfferQty = in.totalofferqty();
    out.TotalBidNumber = in.totalbidnumber();
    out.TotalOfferNumber = in.totaloffernumber();
    out.WithdrawSellAmount = in.withdrawsellamount();
    out.ClosePx = in.closepx();
    out.NumTrades = in.numtrades();
    out.WeightedAvgOfferPx = in.weightedavgofferpx();
    out.WithdrawBuyNumber = in.withdrawbuynumber();
    out.UpperLimit = in.upperlimit();
    out.BidTradeMaxDuration = in.bidtrademaxduration();
    out.OfferTradeMaxDuration = in.offertrademaxduration();
    out.NumBidOrders = in.numbidorders();
    fillLevels(out, in, arrays);
    out.TotalBidQty = in.totalbidqty();
    out.WithdrawSellNumber = in.withdrawsellnumber();
    out.LowPx = in.lowpx();
    out.LastPx = in.lastpx();
    out.DiffPx1 = in.diffpx1();
    out.DiffPx2 = in.diffpx2();
    out.OpenPx = in.openpx();
    out.PreClosePx = in.preclosepx();
    out.HighPx = in.highpx();
    out.NumOfferOrders = in.numofferorders();
    out.LowerLimit = in.lowerlimit();
    out.WithdrawBuyMoney = in.withdrawbuymoney();
    out.WithdrawBuyAmount = in.withdrawbuyamount();
    out.TotalVolumeTrade = in.totalvolumetrade();
}

void fillBlock(SMDGwBondData &out, const model::BondRecord &in, Arrays &arrays)
{
    out.TotalValueTrade = in.totalvaluetrade();
    out.WeightedAvgBidPx = in.weightedavgbidpx();
    out.WithdrawSellMoney = in.withdrawsellmoney();
    out.TotalOfferQty = in.totalofferqty();
    out.TotalBidNumber = in.totalbidnumber();
    out.TotalOfferNumber = in.totaloffernumber();
    out.WithdrawSellAmount = in.withdrawsellamount();
    out.ClosePx = in.closepx();
    out.NumTrades = in.numtrades();
    out.YieldToMaturity = in.yieldtomaturity();
    out.WeightedAvgOfferPx = in.weightedavgofferpx();
    out.WithdrawBuyNumber = in.withdrawbuynumber();
    out.UpperLimit = in.upperlimit();
    out.BidTradeMaxDuration = in.bidtrademaxduration();
    out.OfferTradeMaxDuration = in.offertrademaxduration();
    out.NumBidOrders = in.numbidorders();
    fillLevels(out, in, arrays);
    out.TotalBidQty = in.totalbidqty();
    out.WithdrawSellNumber = in.withdrawsellnumber();
    out.LowPx = in.lowpx();
    out.LastPx = in.lastpx();
    out.DiffPx1 = in.diffpx1();
    out.DiffPx2 = in.diffpx2();
    out.OpenPx = in.openpx();
    out.PreClosePx = in.preclosepx();
    out.HighPx = in.highpx();
    out.NumOfferOrders = in.numofferorders();
    out.LowerLimit = in.lowerlimit();
    out.WithdrawBuyMoney = in.withdrawbuymoney();
    out.WithdrawBuyAmount = in.withdrawbuyamount();
    out.TotalVolumeTrade = in.totalvolumetrade();
}

void fillBlock(SMDGwFundData &out, const model::FundRecord &in, Arrays &arrays)
{
    out.TotalValueTrade = in.totalvaluetrade();
    out.IOPV = in.iopv();
    out.WeightedAvgBidPx = in.weightedavgbidpx();
    out.WithdrawSellMoney = in.withdrawsellmoney();
    out.TotalOfferQty = in.totalofferqty();
    out.TotalBidNumber = in.totalbidnumber();
    out.TotalOfferNumber = in.totaloffernumber();
    out.WithdrawSellAmount = in.withdrawsellamount();
    out.ClosePx = in.closepx();
    out.NumTrades = in.numtrades();
    out.WeightedAvgOfferPx = in.weightedavgofferpx();
    out.WithdrawBuyNumber = in.withdrawbuynumber();
    out.UpperLimit = in.upperlimit();
    out.BidTradeMaxDuration = in.bidtrademaxduration();
    out.SellAmount = in.sellamount();
    out.OfferTradeMaxDuration = in.offertrademaxduration();
    out.NumBidOrders = in.numbidorders();
    fillLevels(out, in, arrays);
    out.TotalBidQty = in.totalbidqty();
    out.BuyAmount = in.buyamount();
    out.WithdrawSellNumber = in.withdrawsellnumber();
    out.BuyNumber = in.buynumber();
    out.BuyMoney = in.buymoney();
    out.PreIOPV = in.preiopv();
    out.LowPx = in.lowpx();
    out.LastPx = in.lastpx();
    out.DiffPx1 = in.diffpx1();
    out.DiffPx2 = in.diffpx2();
    out.OpenPx = in.openpx();
    out.PreClosePx = in.preclosepx();
    out.HighPx = in.highpx();
    out.SellNumber = in.sellnumber();
    out.SellMoney = in.sellmoney();
    out.NumOfferOrders = in.numofferorders();
    out.LowerLimit = in.lowerlimit();
    out.WithdrawBuyMoney = in.withdrawbuymoney();
    out.WithdrawBuyAmount = in.withdrawbuyamount();
    out.TotalVolumeTrade = in.totalvolumetrade();
}

void fillIndex(SMDGwIndexData &out, const model::IndexRecord &in)
{
    out.TotalValueTrade = in.totalvaluetrade();
    out.LowPx = in.lowpx();
    out.LastPx = in.lastpx();
    out.ClosePx = in.closepx();
    out.OpenPx = in.openpx();
    out.PreClosePx = in.preclosepx();
    out.HighPx = in.highpx();
    out.TotalVolumeTrade = in.totalvolumetrade();
}

void fillTransaction(SMDGwTransactionData &out, const model::TransactionRecord &in)
{
    out.ExecType = in.exectype();
    out.TradeChannel = in.tradechannel();
    out.TradeMoney = in.trademoney();
    out.BidApplSeqNum = in.bidapplseqnum();
    out.TradeBSFlag = in.tradebsflag();
    out.OfferApplSeqNum = in.offerapplseqnum();
    out.TradeQty = in.tradeqty();
    out.TradePrice = in.tradeprice();
    out.ApplSeqNum = in.applseqnum();
}

void fillCommission(SMDGwCommissionData &out, const model::CommissionRecord &in)
{
    out.Price = in.price();
    out.OrderQty = in.orderqty();
    RecordText::fill(out.Side, in.side());
    out.ApplSeqNum = in.applseqnum();
    RecordText::fill(out.OrdType, in.ordtype());
    out.TradeChannel = in.tradechannel();
}

template <typename Source>
void countLevels(const Source &in, std::size_t &bids, std::size_t &asks, std::size_t &details)
{
    bids += std::size_t(in.buyentry_size());
    asks += std::size_t(in.sellentry_size());
    for (const model::BuyEntry &e : in.buyentry())
        details += std::size_t(e.buy1orderdetail_size());
    for (const model::SellEntry &e : in.sellentry())
        details += std::size_t(e.sell1orderdetail_size());
}

template <typename Source> bool takeLevels(const Source &in, vex::ReplyBudget &budget)
{
    if (!budget.take(in.buyentry_size(), sizeof(SMDGwBidLevel))
        || !budget.take(in.sellentry_size(), sizeof(SMDGwAskLevel)))
        return false;
    for (const model::BuyEntry &e : in.buyentry())
        if (!budget.take(e.buy1orderdetail_size(), sizeof(double)))
            return false;
    for (const model::SellEntry &e : in.sellentry())
        if (!budget.take(e.sell1orderdetail_size(), sizeof(double)))
            return false;
    return true;
}

} // namespace

bool withinLimits(const model::SecurityRecord &record, const vex::ReplyLimits &limits)
{
    vex::ReplyBudget budget(limits);
    if (!budget.take(record.securityswitch_size(), sizeof(SMDGwSwitch)))
        return false;
    if (record.recordtype() != model::Snapshot)
        return true;
    return (!record.has_stockrecord() || takeLevels(record.stockrecord(), budget))
        && (!record.has_bondrecord() || takeLevels(record.bondrecord(), budget))
        && (!record.has_fundrecord() || takeLevels(record.fundrecord(), budget));
}

void fillSnapshot(SMDGwSnapshotRecord &out, const model::SecurityRecord *record, uint32_t retValue, Arrays &arrays)
{
    std::memset(&out, 0, sizeof out);
    const model::SecurityRecord &in = record ? *record : model::SecurityRecord::default_instance();
    fillHeader(out, in, arrays);
    if (record) {
        std::size_t bids = 0;
        std::size_t asks = 0;
        std::size_t details = 0;
        if (in.has_stockrecord())
            countLevels(in.stockrecord(), bids, asks, details);
        if (in.has_bondrecord())
            countLevels(in.bondrecord(), bids, asks, details);
        if (in.has_fundrecord())
            countLevels(in.fundrecord(), bids, asks, details);
        arrays.bids.reserve(bids);
        arrays.asks.reserve(asks);
        arrays.details.reserve(details);
        if (in.has_stockrecord())
            fillBlock(out.stock, in.stockrecord(), arrays);
        if (in.has_bondrecord())
            fillBlock(out.bond, in.bondrecord(), arrays);
        if (in.has_fundrecord())
            fillBlock(out.fund, in.fundrecord(), arrays);
    }
    fillIndex(out.index, in.indexrecord());
    out.ret_value = retValue;
}

void fillTick(SMDGwTickRecord &out, const model::SecurityRecord &record, Arrays &arrays)
{
    std::memset(&out, 0, sizeof out);
    out.RecordType = record.recordtype();
    fillHeader(out, record, arrays);
    fillTransaction(out.transaction, record.transactionrecord());
    fillCommission(out.commission, record.commissionrecord());
}

} // namespace hvmdapi
