/*
 * Presents the records of VexBusinessData in the older layouts: getters query that store and pass
 * what comes back through the static converters at the end. The Kal converters keep the store's
 * numeric codes, while the plain ones translate status, side, order type and market. The trading
 * account is not read from the store's records, so it travels beside them as an argument. Getters
 * that fill a list append to it without clearing it and return how many records they added.
 * GetInstance() prefers an object set with setInstance over the built-in adapter.
 */
#include "LegacyBusinessData.h"

#include "LegacyText.h"

#include <VexBusinessData.h>

#include <QByteArray>

#include <atomic>
#include <cstring>

namespace {

// Copies of a whole list of one account: the trading account, the same in every copy, is encoded once.
template <class Today, class Legacy, class Convert>
void appendWithTradeAccount(const QList<Today> &list, const QString &tradeAccount, QList<Legacy> &out, Convert convert)
{
    Legacy stamp {};
    legacy::setText(stamp.tradeAccount, tradeAccount);
    // Counts what out already holds, because the new records are appended behind it.
    out.reserve(out.size() + list.size());
    for (const Today &record : list) {
        Legacy copy = convert(record);
        // Copies the whole member, terminator included. The order converters are called with an
        // empty account and leave the member zero, so this is where it gets its value.
        std::memcpy(copy.tradeAccount, stamp.tradeAccount, sizeof stamp.tradeAccount);
        out.append(copy);
    }
}

std::atomic<LegacyBusinessData *> installed { nullptr };

// One object for the process. visitOrders compares addresses with it to tell the adapter from an
// installed store.
LegacyBusinessData &adapter()
{
    static LegacyBusinessData store;
    return store;
}

VexBusinessData *today()
{
    return VexBusinessData::GetInstance();
}

// Order and execution numbers are decimal in the older records; a number that is not decimal reads 0.
uint64_t number(const char *text, std::size_t width)
{
    // Plain digits, the common case, are read without a temporary copy.
    std::uint64_t value = 0;
    if (RecordText::plainDigits(text, width, value))
        return value;
    // The length is bounded by width because a completely filled member has no NUL. Blanks around
    // the digits are dropped, so " 1203 " gives 1203, while "12A" or a value too large for 64 bits
    // gives 0.
    return QByteArray(text, static_cast<int>(qstrnlen(text, static_cast<uint>(width)))).trimmed().toULongLong();
}

// Takes the width from the array type, so a call cannot pass a length that does not fit the
// member.
template <std::size_t N> uint64_t number(const char (&member)[N])
{
    return number(member, N);
}

// copyText into a zeroed member wider than the text's own: nothing to cut, and no library call for a few bytes.
template <std::size_t N, std::size_t M> void copyNarrower(char (&to)[N], const char (&from)[M])
{
    static_assert(M < N, "the member holds the whole text and its NUL");
    // Writes no terminator and relies on the zeroed target: a full 4-byte "ABCD" copied into 8
    // bytes ends at to[4], which is still 0. Into a member that already holds text it would leave
    // the old tail behind.
    for (std::size_t i = 0; i < M && from[i]; ++i)
        to[i] = from[i];
}

// A share record without an account of its own is given the account the caller asked for.
QString fundOf(const TSShareEntityField &share, const QString &fundAccount)
{
    return share.fundAccount[0] ? legacy::text(share.fundAccount) : fundAccount;
}

// The order type of an execution is its order's; 0 when the store does not hold the order.
int orderTypeOf(const TSExecutionEntityField &deal)
{
    // custId serves as both the trading and the fund account in this lookup. It is one store query
    // per execution, so a deal list costs as many order lookups as it has deals.
    const QString account = legacy::text(deal.custId);
    TSEntrustEntityField order {};
    if (today()->GetKalOrderByOrderID(account, account, legacy::text(deal.entrustNo), order))
        return static_cast<int>(order.orderType);
    return 0;
}

} // namespace

LegacyBusinessData::~LegacyBusinessData() = default;

LegacyBusinessData *LegacyBusinessData::GetInstance()
{
    // Loaded once into a local, so the null test and the returned pointer agree even if
    // setInstance runs in between.
    LegacyBusinessData *store = installed.load(std::memory_order_acquire);
    return store ? store : &adapter();
}

// Keeps the bare pointer: callers may still hold the earlier object after a change, so it must not
// be destroyed while they use it.
void LegacyBusinessData::setInstance(LegacyBusinessData *store)
{
    installed.store(store, std::memory_order_release);
}

QStringList LegacyBusinessData::GetFundAccounts()
{
    return today()->GetFundAccounts();
}

QString LegacyBusinessData::GetTradeAccountByFundAccount(const QString &fundAccount)
{
    return today()->GetTradeAccountByFundAccount(fundAccount);
}

TCTradingUserInfo LegacyBusinessData::GetLoginAccount()
{
    const TSTradingUserInfoField &user = today()->GetLoginAccount();
    TCTradingUserInfo out {};
    legacy::copyText(out.UserName, user.UserName);
    legacy::copyText(out.EmployeeName, user.EmployeeName);
    legacy::copyText(out.CompanyId, user.CompanyId);
    legacy::copyText(out.CompanyName, user.CompanyName);
    out.UserID = user.UserID;
    return out;
}

TCFundAccount LegacyBusinessData::GetFundAccountById(const QString &fundAccount)
{
    const TSFundAccountField account = today()->GetFundAccountById(fundAccount);
    TCFundAccount out {};
    legacy::copyText(out.Account, account.FundAccount);
    out.BranchNo = account.BranchNo;
    // The company comes from the login user, not from the account record, so each account reports
    // the same company.
    legacy::copyText(out.CompanyId, today()->GetLoginAccount().CompanyId);
    legacy::copyText(out.ProductId, account.ProductId);
    legacy::copyText(out.ProductName, account.ProductName);
    return out;
}

// There is no product query to forward to, so the product is found through the accounts: the first
// one that carries the id supplies the name. An id that no account carries gives an all-zero
// record, which the caller has to recognise by its empty ProductId.
TCProduct LegacyBusinessData::GetProductAccountById(const QString &productId)
{
    TCProduct out {};
    // Without this, an empty id would match the first account that has no product and return the
    // company with a blank product.
    if (productId.isEmpty())
        return out;
    const TSTradingUserInfoField &user = today()->GetLoginAccount();
    for (const QString &id : today()->GetAllFundAccounts()) {
        const TSFundAccountField account = today()->GetFundAccountById(id);
        if (legacy::text(account.ProductId) != productId)
            continue;
        legacy::copyText(out.CompanyId, user.CompanyId);
        legacy::copyText(out.CompanyName, user.CompanyName);
        legacy::copyText(out.ProductId, account.ProductId);
        legacy::copyText(out.ProductName, account.ProductName);
        break;
    }
    return out;
}

namespace {

TCSecurityInfo securityInfo(const TSMdcSecurityInfoField &info)
{
    TCSecurityInfo out {};
    out.SecurityType = info.SecurityType;
    legacy::copyText(out.SecuritySubType, info.SecuritySubType);
    out.MarketCode = static_cast<int32_t>(info.MarketCode);
    legacy::copyText(out.StockCode, info.StockCode);
    legacy::copyText(out.CnCode, info.CnCode);
    legacy::copyText(out.StockName, info.StockName);
    out.FinStatus = info.FinStatus;
    out.SloStatus = info.SloStatus;
    legacy::copyText(out.OptionContractId, info.OptionContractId);
    legacy::copyText(out.OptionContractMultiplierUnit, info.OptionContractMultiplierUnit);
    return out;
}

} // namespace

int LegacyBusinessData::GetSecurityInfo(QList<TCSecurityInfo> &out)
{
    QList<TSMdcSecurityInfoField> list;
    today()->GetSecurityInfo(list);
    out.reserve(out.size() + list.size());
    // qAsConst keeps the loop from detaching the list, which would copy it if it were shared.
    for (const TSMdcSecurityInfoField &info : qAsConst(list))
        out.append(securityInfo(info));
    // The number added, not the length of out: with 10 records already there and 5 from the store
    // it returns 5 and out holds 15.
    return list.size();
}

// Writes out only on success; after a 0 the caller's record is as it was.
int LegacyBusinessData::GetSecurityInfoByID(const QString &securityId, TCSecurityInfo &out)
{
    TSMdcSecurityInfoField info {};
    if (today()->GetSecurityInfoByID(securityId, info) <= 0)
        return 0;
    out = securityInfo(info);
    return 1;
}

QList<TCStockAccount> LegacyBusinessData::GetStockAccounts(const QString &fundAccount, int market)
{
    QList<TCStockAccount> out;
    for (const TSStockAccountField &account : today()->GetStockAccounts(fundAccount, market)) {
        TCStockAccount item {};
        legacy::copyText(item.StockAccount, account.StockAccount);
        legacy::copyText(item.FundAccount, account.FundAccount);
        item.ExchangeType = account.ExchangeType;
        out.append(item);
    }
    return out;
}

// The quote types are the same on both sides, so this and the other quote getters need no
// conversion and pass the store's return value through.
int LegacyBusinessData::GetStockQuote(const QString &securityId, VexStockQuote &out)
{
    return today()->GetStockQuote(securityId, out);
}

int LegacyBusinessData::GetFundQuote(const QString &securityId, VexFundQuote &out)
{
    return today()->GetFundQuote(securityId, out);
}

int LegacyBusinessData::GetBondQuote(const QString &securityId, VexBondQuote &out)
{
    return today()->GetBondQuote(securityId, out);
}

int LegacyBusinessData::GetSecurityTransaction(const QString &securityId, VexSecurityTransaction *out, int n)
{
    // A null buffer or a count of 0 or less is answered with 0 before the store is reached.
    return out && n > 0 ? today()->GetSecurityTransaction(securityId, out, n) : 0;
}

int LegacyBusinessData::GetKalOrdersByAccount(
    const QString &tradeAccount, const QString &fundAccount, QList<VexKalOrder> &out)
{
    QList<TSEntrustEntityField> list;
    today()->GetKalOrdersByAccount(tradeAccount, fundAccount, list);
    // The converter gets an empty account on purpose: appendWithTradeAccount stamps it in
    // afterwards, which saves encoding the same text for each order.
    appendWithTradeAccount(list, tradeAccount, out,
        [](const TSEntrustEntityField &order) { return kalOrder(order, QString()); });
    return list.size();
}

int LegacyBusinessData::GetKalDealsByAccount(
    const QString &tradeAccount, const QString &fundAccount, QList<VexKalDeal> &out)
{
    QList<TSExecutionEntityField> list;
    today()->GetKalDealsByAccount(tradeAccount, fundAccount, list);
    // Deals are converted one by one because each needs the type of its own order. A deal whose
    // order the store does not hold is still listed, with type 0.
    for (const TSExecutionEntityField &deal : qAsConst(list))
        out.append(kalDeal(deal, tradeAccount, orderTypeOf(deal)));
    return list.size();
}

int LegacyBusinessData::GetKalShareByAccount(const QString &fundAccount, QList<VexKalShare> &out)
{
    QList<TSShareEntityField> list;
    today()->GetKalShareByAccount(fundAccount, list);
    // The share query goes by fund account alone. The trading account is needed just for the older
    // records and is looked up once, ahead of the loop.
    const QString tradeAccount = GetTradeAccountByFundAccount(fundAccount);
    for (const TSShareEntityField &share : qAsConst(list))
        out.append(kalShare(share, tradeAccount, fundAccount));
    return list.size();
}

// Runs the same store query as GetKalOrdersByAccount; the two differ in the converter, so they
// list the same orders in the same sequence with different codes.
int LegacyBusinessData::GetOrderByAccount(const QString &tradeAccount, const QString &fundAccount, QList<VexOrder> &out)
{
    QList<TSEntrustEntityField> list;
    today()->GetKalOrdersByAccount(tradeAccount, fundAccount, list);
    appendWithTradeAccount(list, tradeAccount, out,
        [](const TSEntrustEntityField &order) { return plainOrder(order, QString()); });
    return list.size();
}

int LegacyBusinessData::GetDealsByTradeAccount(
    const QString &tradeAccount, const QString &fundAccount, QList<VexDeal> &out)
{
    QList<TSExecutionEntityField> list;
    today()->GetKalDealsByAccount(tradeAccount, fundAccount, list);
    for (const TSExecutionEntityField &deal : qAsConst(list))
        out.append(plainDeal(deal, tradeAccount, orderTypeOf(deal)));
    return list.size();
}

int LegacyBusinessData::GetPositionByAccount(
    const QString &tradeAccount, const QString &fundAccount, QList<VexPosition> &out)
{
    QList<TSShareEntityField> list;
    // tradeAccount does not narrow this query; it is only copied into the positions. A wrong one
    // changes that field, not which positions come back.
    today()->GetKalShareByAccount(fundAccount, list);
    for (const TSShareEntityField &share : qAsConst(list))
        out.append(plainPosition(share, tradeAccount, fundAccount));
    return list.size();
}

namespace {

// A list of one account, one record at a time: today's store in place, an installed one through its getter.
template <class Legacy, class Getter, class Convert>
int visitOrders(LegacyBusinessData *self, const QString &tradeAccount, const QString &fundAccount,
    const std::function<void(const Legacy &)> &visit, Getter getter, Convert convert)
{
    // The test is by address, so another object, even a plain LegacyBusinessData, takes this
    // branch. Its whole list is built before the first visit, while the adapter's path below
    // converts and visits one record at a time.
    if (self != &adapter()) {
        QList<Legacy> list;
        (self->*getter)(tradeAccount, fundAccount, list);
        for (const Legacy &record : qAsConst(list))
            visit(record);
        return list.size();
    }
    Legacy stamp {};
    legacy::setText(stamp.tradeAccount, tradeAccount);
    return today()->VisitKalOrdersByAccount(tradeAccount, fundAccount, [&](const TSEntrustEntityField &order) {
        Legacy copy = convert(order);
        std::memcpy(copy.tradeAccount, stamp.tradeAccount, sizeof stamp.tradeAccount);
        // copy lives only for this call, so a visitor that wants to keep the record has to copy it
        // and not store its address.
        visit(copy);
    });
}

} // namespace

int LegacyBusinessData::VisitKalOrdersByAccount(
    const QString &tradeAccount, const QString &fundAccount, const std::function<void(const VexKalOrder &)> &visit)
{
    return visitOrders<VexKalOrder>(this, tradeAccount, fundAccount, visit, &LegacyBusinessData::GetKalOrdersByAccount,
        [](const TSEntrustEntityField &order) { return kalOrder(order, QString()); });
}

int LegacyBusinessData::VisitOrdersByAccount(
    const QString &tradeAccount, const QString &fundAccount, const std::function<void(const VexOrder &)> &visit)
{
    return visitOrders<VexOrder>(this, tradeAccount, fundAccount, visit, &LegacyBusinessData::GetOrderByAccount,
        [](const TSEntrustEntityField &order) { return plainOrder(order, QString()); });
}

// This and the single-record getters after it return 1 with out replaced as a whole, or 0 with out
// untouched. Old contents therefore survive a miss, and the return value has to be checked before
// out is read.
int LegacyBusinessData::GetKalOrderByOrderID(
    const QString &tradeAccount, const QString &fundAccount, const QString &entrustNo, VexKalOrder &out)
{
    TSEntrustEntityField order {};
    if (!today()->GetKalOrderByOrderID(tradeAccount, fundAccount, entrustNo, order))
        return 0;
    out = kalOrder(order, tradeAccount);
    return 1;
}

int LegacyBusinessData::GetKalDealsByExcuteID(
    const QString &tradeAccount, const QString &fundAccount, const QString &dealNo, VexKalDeal &out)
{
    TSExecutionEntityField deal {};
    if (!today()->GetKalDealsByExcuteID(tradeAccount, fundAccount, dealNo, deal))
        return 0;
    // The order's type is looked up only once the deal is found, so a miss costs one query.
    out = kalDeal(deal, tradeAccount, orderTypeOf(deal));
    return 1;
}

int LegacyBusinessData::GetKalShareBySymbol(const QString &fundAccount, const QString &securityId, VexKalShare &out)
{
    TSShareEntityField share {};
    if (!today()->GetKalShareBySymbol(fundAccount, securityId, share))
        return 0;
    // The same converter as in the list getter, so a share read by symbol has the same field
    // values as one read from the list.
    out = kalShare(share, GetTradeAccountByFundAccount(fundAccount), fundAccount);
    return 1;
}

int LegacyBusinessData::GetOrderByOrderID(
    const QString &tradeAccount, const QString &fundAccount, const QString &entrustNo, VexOrder &out)
{
    TSEntrustEntityField order {};
    if (!today()->GetKalOrderByOrderID(tradeAccount, fundAccount, entrustNo, order))
        return 0;
    out = plainOrder(order, tradeAccount);
    return 1;
}

int LegacyBusinessData::GetDealsByExcuteID(
    const QString &tradeAccount, const QString &fundAccount, const QString &dealNo, VexDeal &out)
{
    TSExecutionEntityField deal {};
    if (!today()->GetKalDealsByExcuteID(tradeAccount, fundAccount, dealNo, deal))
        return 0;
    out = plainDeal(deal, tradeAccount, orderTypeOf(deal));
    return 1;
}

int LegacyBusinessData::GetPositionBySymbol(
    const QString &tradeAccount, const QString &fundAccount, const QString &securityId, VexPosition &out)
{
    TSShareEntityField share {};
    if (!today()->GetKalShareBySymbol(fundAccount, securityId, share))
        return 0;
    out = plainPosition(share, tradeAccount, fundAccount);
    return 1;
}

// ---- Mapping table -------------------------------------------------------------------------------------------

int LegacyBusinessData::plainOrderStatus(int status)
{
    // Several store codes share one older code, so the result cannot be turned back into the
    // store's status. 0 is a real status here, that of NEW, CONFIRMED and ACCEPTED, and must not
    // be read as "not set".
    switch (status) {
    case VexKal::UN_REPORTED:
        return 9;
    case VexKal::PENDING_BIDDING:
    case VexKal::PENDING_AUDIT:
        return 10;
    case VexKal::NEW:
    case VexKal::CONFIRMED:
    case VexKal::ACCEPTED:
        return 0;
    case VexKal::PARTIAL_FILLED:
        return 1;
    case VexKal::FILLED:
        return 2;
    case VexKal::PARTFILLED_PARTCANCELED:
        return 3;
    // A reader of the older code cannot tell the two CANCELING states from CANCELED: the three
    // give 4. BID_PENDING_CANCEL and PENDING_CANCEL stay apart from them as 11.
    case VexKal::FIELD_CANCELING:
    case VexKal::FLOOR_CANCELING:
    case VexKal::CANCELED:
        return 4;
    // Differs from PARTFILLED_PARTCANCELED above, which gives 3; these two give 5.
    case VexKal::PARTIAL_CANCELED:
    case VexKal::PARTIAL_CANCELING:
        return 5;
    case VexKal::EXPIRED:
    case VexKal::REJECTED:
        return 8;
    case VexKal::BID_PENDING_CANCEL:
    case VexKal::PENDING_CANCEL:
        return 11;
    case VexKal::PARTIAL_PENDING_CANCEL:
        return 12;
    // A status added to the store lands here as 6 until it gets a case of its own.
    default:
        return 6;
    }
}

QByteArray LegacyBusinessData::plainSide(int side)
{
    const char digit = plainSideDigit(side);
    // '\0' means that the side has no older code. It becomes an empty text, not a text holding one
    // NUL byte.
    return digit ? QByteArray(1, digit) : QByteArray();
}

char LegacyBusinessData::plainSideDigit(int side)
{
    // A side inside the range becomes its own digit, so 3 gives '3'. The sum is a digit only for 0
    // to 9, so the codes from BUY to ANTI_REPO have to stay within that.
    return side >= VexKal::BUY && side <= VexKal::ANTI_REPO ? char('0' + side) : '\0';
}

QByteArray LegacyBusinessData::plainOrderType(int orderType)
{
    if (orderType == VexKal::LIMIT)
        return QByteArrayLiteral("2");
    // The range test counts each code from SZ_OP_OPTIMAL to MARKET2LIMIT as a market order, so a
    // new type numbered between them becomes "1" without a change here. A type outside these tests
    // gives an empty text.
    if (orderType == VexKal::MARKET || (orderType >= VexKal::SZ_OP_OPTIMAL && orderType <= VexKal::MARKET2LIMIT))
        return QByteArrayLiteral("1");
    return QByteArray();
}

uint32_t LegacyBusinessData::plainMarket(int market)
{
    // Two store codes stand for each of these markets, and both must give the same older number or
    // one market would appear as two. Other markets keep the store's number.
    if (market == VexKal::SH || market == VexKal::XSHG)
        return 101;
    if (market == VexKal::SZ || market == VexKal::XSHE)
        return 102;
    return static_cast<uint32_t>(market);
}

// Joins date and time into one sortable number, with the last nine digits kept for the time: date
// 12 and time 345 give 12000000345. A zero or negative part counts as 0. The remainder keeps a
// time of ten digits from spilling into the date, so 1000000005 adds 5. Even the largest int date
// fits the 64-bit result.
uint64_t LegacyBusinessData::timeDigits(int date, int time)
{
    const uint64_t day = date > 0 ? static_cast<uint64_t>(date) : 0;
    const uint64_t clock = time > 0 ? static_cast<uint64_t>(time) : 0;
    return day * 1000000000ull + clock % 1000000000ull;
}

VexKalOrder LegacyBusinessData::kalOrder(const TSEntrustEntityField &order, const QString &tradeAccount)
{
    VexKalOrder out {};
    // List callers pass an empty account and stamp the member themselves; single lookups pass the
    // real one.
    if (!tradeAccount.isEmpty())
        legacy::setText(out.tradeAccount, tradeAccount);
    // The older fund account is filled from custId, the same field orderTypeOf searches by.
    // copyNarrower relies on out being zeroed above, and it stops compiling if the target is no
    // longer wider than the source.
    copyNarrower(out.fundAccount, order.custId);
    out.marketCode = static_cast<int32_t>(order.marketCode);
    copyNarrower(out.securityCode, order.securityCode);
    out.entrustNo = number(order.entrustNo);
    out.transactTime = timeDigits(order.TradingDay, order.InsertTime);
    out.ordStatus = static_cast<int32_t>(order.ordStatus);
    out.entrustPrice = order.entrustPrice;
    out.dealPrice = order.dealPrice;
    out.entrustQuantity = order.entrustQuantity;
    out.orderType = static_cast<int32_t>(order.orderType);
    out.side = static_cast<int32_t>(order.side);
    out.cumQty = order.cumQty;
    out.rejectReasonCode = order.rejectReasonCode;
    legacy::copyText(out.ordRejReason, order.ordRejReason);
    // An order without a task keeps an empty instanceId; converting the 0 would give the text "0",
    // which reads like a real id.
    if (order.algoTaskNo != 0)
        legacy::setText(out.instanceId, QByteArray::number(static_cast<qlonglong>(order.algoTaskNo)));
    copyNarrower(out.clientSeqId, order.clientSeqId);
    return out;
}

VexOrder LegacyBusinessData::plainOrder(const TSEntrustEntityField &order, const QString &tradeAccount)
{
    VexOrder out {};
    // Both account members come from custId, so in an order from this converter they hold the same
    // text.
    copyNarrower(out.custId, order.custId);
    copyNarrower(out.fundAccount, order.custId);
    if (!tradeAccount.isEmpty())
        legacy::setText(out.tradeAccount, tradeAccount);
    copyNarrower(out.securityCode, order.securityCode);
    out.marketCode = plainMarket(static_cast<int>(order.marketCode));
    legacy::copyText(out.stockAcc, order.stockAcc);
    // Without a temporary text.
    out.side[0] = plainSideDigit(static_cast<int>(order.side));
    // A type without an older code leaves the member empty.
    legacy::setText(out.orderType, plainOrderType(static_cast<int>(order.orderType)));
    out.ordStatus = plainOrderStatus(static_cast<int>(order.ordStatus));
    out.transactTime = timeDigits(order.TradingDay, order.InsertTime);
    out.entrustPrice = order.entrustPrice;
    out.dealPrice = order.dealPrice;
    out.entrustQuantity = order.entrustQuantity;
    out.cumQty = order.cumQty;
    out.entrustNo = number(order.entrustNo);
    // A number here but text in VexKalOrder: an id that is not decimal survives in the Kal form
    // and reads 0 in this one.
    out.clientSeqId = number(order.clientSeqId);
    out.rejectReasonCode = order.rejectReasonCode;
    return out;
}

// The execution record is not asked for an order type; callers find it with orderTypeOf and pass
// it in.
VexKalDeal LegacyBusinessData::kalDeal(const TSExecutionEntityField &deal, const QString &tradeAccount, int orderType)
{
    VexKalDeal out {};
    out.marketCode = static_cast<int32_t>(deal.marketCode);
    legacy::copyText(out.securityCode, deal.securityCode);
    out.entrustNo = number(deal.entrustNo);
    out.dealPrice = deal.dealPrice;
    out.dealQuantity = deal.dealQuantity;
    // Text in this record, while plainDeal stores the same digits as a number. A deal with neither
    // date nor time gets "0", not an empty text.
    legacy::setText(out.dealTime, QByteArray::number(static_cast<qulonglong>(timeDigits(deal.dealDate, deal.dealTime))));
    legacy::copyText(out.dealNo, deal.dealNo);
    out.orderType = orderType;
    // Fixed, since each record converted here is an execution; plainDeal says the same with "F".
    out.execType = VexKal::FILL;
    legacy::setText(out.tradeAccount, tradeAccount);
    legacy::copyText(out.fundAccount, deal.custId);
    return out;
}

VexDeal LegacyBusinessData::plainDeal(const TSExecutionEntityField &deal, const QString &tradeAccount, int orderType)
{
    VexDeal out {};
    legacy::copyText(out.custId, deal.custId);
    legacy::copyText(out.fundAccount, deal.custId);
    legacy::setText(out.tradeAccount, tradeAccount);
    legacy::copyText(out.securityCode, deal.securityCode);
    out.marketCode = plainMarket(static_cast<int>(deal.marketCode));
    // An order type of 0 from a failed lookup goes through the same mapping as a real one.
    legacy::setText(out.orderType, plainOrderType(orderType));
    legacy::setText(out.execType, QByteArrayLiteral("F"));
    legacy::copyText(out.dealNo, deal.dealNo);
    out.entrustNo = number(deal.entrustNo);
    out.dealTime = timeDigits(deal.dealDate, deal.dealTime);
    out.dealPrice = deal.dealPrice;
    out.dealQuantity = deal.dealQuantity;
    return out;
}

VexKalShare LegacyBusinessData::kalShare(
    const TSShareEntityField &share, const QString &tradeAccount, const QString &fundAccount)
{
    VexKalShare out {};
    legacy::copyText(out.securityCode, share.securityCode);
    out.marketCode = static_cast<int32_t>(share.marketCode);
    out.availableQuantity = share.availableQuantity;
    out.marketValue = share.marketValue;
    out.floatPl = share.floatPl;
    out.costPrice = share.costPrice;
    out.totalQuantity = share.totalQuantity;
    legacy::setText(out.tradeAccount, tradeAccount);
    // Goes through fundOf so that the member is filled even when the share record names no
    // account.
    legacy::setText(out.fundAccount, fundOf(share, fundAccount));
    return out;
}

VexPosition LegacyBusinessData::plainPosition(
    const TSShareEntityField &share, const QString &tradeAccount, const QString &fundAccount)
{
    VexPosition out {};
    // Worked out once because custId and fundAccount both take it. The market value and floatPl
    // that kalShare copies are not carried over here.
    const QString account = fundOf(share, fundAccount);
    legacy::setText(out.custId, account);
    legacy::setText(out.fundAccount, account);
    legacy::setText(out.tradeAccount, tradeAccount);
    out.costPrice = share.costPrice;
    legacy::copyText(out.securityCode, share.securityCode);
    out.marketCode = plainMarket(static_cast<int>(share.marketCode));
    out.totalQuantity = share.totalQuantity;
    out.availableQuantity = share.availableQuantity;
    return out;
}
