/*
 * Gives callers one singleton through which they store and read accounts, orders, executions,
 * positions, funds, credit data, algo tasks, quotes and security information. The work is done by
 * four process-wide objects: the account registry, the business cache, the quote cache and the
 * security cache; nearly every method picks one and passes its arguments on. Orders, executions,
 * positions, contracts, margin lists and algo tasks are read as paged families, keyed by fund
 * account and then by a record key. Most families share one set of calls: count, group count,
 * group data, ids, all records and one record. What an Add or Update method hands to a cache is
 * what the Get methods later ask that same cache for.
 */
#include "VexBusinessData.h"

#include "internal/BusinessDataCache.h"
#include "internal/FundAccountRegistry.h"
#include "internal/QuoteCache.h"
#include "internal/SecurityInfoCache.h"

namespace {

FundAccountRegistry &registry()
{
    return FundAccountRegistry::instance();
}

BusinessDataCache &cache()
{
    return BusinessDataCache::instance();
}

QuoteCache &quotes()
{
    return QuoteCache::instance();
}

SecurityInfoCache &securities()
{
    return SecurityInfoCache::instance();
}

// The margin lists keep an account in one group whatever its number: any group number serves all of it.
template <typename Record>
int wholeAccountGroup(const PagedFamily<Record> &family, const QString &fundAccount, QList<Record> &out)
{
    // An unknown account returns 0 and leaves out as the caller passed it. An account that is
    // known but holds no records returns 1 with an empty list, so the result tells the two cases
    // apart.
    if (!family.hasAccount(fundAccount))
        return 0;
    // The records are gathered in a fresh list and then assigned, so out ends up with this
    // account's records alone, whatever it held before. A caller that reuses one list for several
    // accounts does not mix them.
    QList<Record> records;
    family.allRecords(fundAccount, records);
    out = records;
    return 1;
}

} // namespace

// The caches are statics of their own. Made here, before the store is complete, they end after it and after
// every static made once the store existed (the hub's guard that stops its look-up thread among them): at process
// exit no thread that stops late reads a cache that is already gone.
VexBusinessData::VexBusinessData()
{
    // The returned references are dropped on purpose: the calls are made so that the caches exist
    // before this constructor ends. Statics are destroyed in the reverse order of their
    // completion, so if none of these was built earlier the order at exit is store, securities,
    // quotes, cache, registry. Removing a line here would still compile, but would let that cache
    // be built later and so be destroyed before the store.
    registry();
    cache();
    quotes();
    securities();
}

VexBusinessData *VexBusinessData::GetInstance()
{
    // Built on the first call; the language makes that first construction happen once even when
    // several threads arrive together. The pointer is to a static object, so it is not null and
    // the caller must not delete it.
    static VexBusinessData instance;
    return &instance;
}

// Assignment changes nothing: the source is not even named. The data lives in the shared caches,
// so there is nothing to carry from one store object to another.
VexBusinessData &VexBusinessData::operator=(const VexBusinessData &)
{
    return *this;
}

// Same rule as the copy form: the source is not emptied and the target is not altered.
VexBusinessData &VexBusinessData::operator=(VexBusinessData &&)
{
    return *this;
}

// Empty because a caller that got the store from GetInstance() has already run the constructor,
// and with it the building of the four caches. Calling it repeatedly, or not at all, makes no
// difference.
void VexBusinessData::start() { }

// Clears the registry and the paged families of the business cache. The quote and security caches
// are not touched, so market data stays across a clear. The two steps are separate calls: a reader
// on another thread can find the accounts gone while their orders are still there.
void VexBusinessData::ClearAll()
{
    registry().clear();
    cache().clearPagedFamilies();
}

// The number is drawn from the shared cache and not from the caller, so all parts of the process
// that ask here draw from the same sequence.
unsigned long long VexBusinessData::getAlgoBatchNo()
{
    return cache().nextAlgoBatchNo();
}

// Asks a static rule of the cache, which takes the status as a plain int. No stored order is
// looked at, so this can be asked of a status that was never filed.
bool VexBusinessData::isFinishStatus(TSOrderStatusEnum status)
{
    return BusinessDataCache::isFinishStatus(static_cast<int>(status));
}

// The order of the arguments matters: the state that has just arrived comes first, the one already
// held second. Both have the same type, so a swapped call compiles and asks the opposite question.
// Like isFinishStatus, it compares what it is given and reads nothing from the store.
bool VexBusinessData::isNewerOrderState(const TSEntrustEntityField &incoming, const TSEntrustEntityField &stored)
{
    return BusinessDataCache::orderIsNewer(incoming, stored);
}

// ---------------------------------------------------------------------------------------------------------------
// Fund accounts

void VexBusinessData::AddFundAccount(const TSFundAccountField &account)
{
    registry().addFundAccount(account);
}

void VexBusinessData::AddFundAccounts(const QList<TSFundAccountField> &accounts)
{
    registry().addFundAccounts(accounts);
}

QStringList VexBusinessData::GetAllFundAccounts()
{
    return registry().allFundAccounts();
}

// Differs from GetCreditFundAccounts just in the asset property asked for: "0" here, "7" there.
// The property is compared as text in the registry call, so it has to stay a string.
QStringList VexBusinessData::GetFundAccounts()
{
    return registry().fundAccountsWithAssetProp("0");
}

QStringList VexBusinessData::GetCreditFundAccounts()
{
    return registry().fundAccountsWithAssetProp("7");
}

QStringList VexBusinessData::GetIPOFundAccounts()
{
    return registry().ipoFundAccounts();
}

// Returns a copy with no sign of whether the account was found. Where that matters, ask
// IsExistFundAccount.
TSFundAccountField VexBusinessData::GetFundAccountById(const QString &fundAccount)
{
    return registry().fundAccountById(fundAccount);
}

// The cast turns the registry's value into the enum without a range check, so a number that the
// enum does not list reaches the caller as it is.
TSFundAccountType VexBusinessData::GetFundAccountType(const QString &fundAccount)
{
    return static_cast<TSFundAccountType>(registry().fundAccountType(fundAccount));
}

bool VexBusinessData::IsExistFundAccount(const QString &fundAccount)
{
    return registry().isExistFundAccount(fundAccount);
}

// In this store the trade account and the fund account are the same string. Nothing is looked up,
// so an unknown account comes back unchanged and an empty one comes back empty. This is why the
// methods below that take a trade account first can ignore it.
QString VexBusinessData::GetTradeAccountByFundAccount(QString fundAccount)
{
    return fundAccount;
}

// The string in the middle is accepted but not used; the account and its counter type are what
// reach the registry, the type as an int.
void VexBusinessData::setFundAccountInfo(const QString &fundAccount, const std::string &, TSCounterTypeEnum counterType)
{
    registry().setFundAccountInfo(fundAccount, static_cast<int>(counterType));
}

void VexBusinessData::setFundAccountLoginStatus(const QString &fundAccount, bool loggedIn, const QString &info)
{
    registry().setFundAccountLoginStatus(fundAccount, loggedIn, info);
}

void VexBusinessData::setFundAccountProp(const QString &fundAccount, int prop)
{
    registry().setFundAccountProp(fundAccount, prop);
}

bool VexBusinessData::getFundAccountProp(const QString &fundAccount, int *prop)
{
    return registry().fundAccountProp(fundAccount, prop);
}

// The pointer carries no length, so count is the one bound the registry gets: accounts must point
// to at least that many entries.
void VexBusinessData::AddStockAccounts(const QString &fundAccount, TSStockAccountField *accounts, int count)
{
    registry().addStockAccounts(fundAccount, accounts, count);
}

QList<TSStockAccountField> VexBusinessData::GetStockAccounts(const QString &fundAccount, int market)
{
    return registry().stockAccounts(fundAccount, market);
}

// The fund account is ignored and the stock account alone decides the market. Asking for the same
// stock account under two different fund accounts therefore gives the same answer.
int VexBusinessData::GetStockAccountMarkid(const QString &, const QString &stockAccount)
{
    return registry().stockAccountMarket(stockAccount);
}

void VexBusinessData::SetLoginAccount(const TSTradingUserInfoField &user)
{
    registry().setLoginAccount(user);
}

// Hands out a reference and not a copy, unlike GetFundAccountById. Copy the fields that must
// outlive a later SetLoginAccount, which may change what the reference shows.
const TSTradingUserInfoField &VexBusinessData::GetLoginAccount()
{
    return registry().loginAccount();
}

// This pair and the AddUserFuncList / GetUserFuncList pair take the same record type but go to
// different registry calls. Read back through the getter that matches the setter used.
void VexBusinessData::AddUserFuncs(const QList<TSFuncField> &funcs)
{
    registry().setUserFuncs(funcs);
}

void VexBusinessData::GetUserFuncs(QList<TSFuncField> &out)
{
    registry().userFuncs(out);
}

void VexBusinessData::AddUserFuncList(const QList<TSFuncField> &funcs)
{
    registry().setUserFuncList(funcs);
}

void VexBusinessData::GetUserFuncList(QList<TSFuncField> &out)
{
    registry().userFuncList(out);
}

// ---------------------------------------------------------------------------------------------------------------
// Orders

int VexBusinessData::AddKalOrder(const TSEntrustEntityField &order)
{
    return cache().addOrder(order, false);
}

// Files the order under the account and number given here, while the one-argument form leaves both
// to be settled from the record itself. Use this form when the key has to be the one the caller
// asked under.
int VexBusinessData::AddKalOrder(
    const TSEntrustEntityField &order, const QString &fundAccount, const QString &entrustNo)
{
    return cache().addOrder(order, false, fundAccount, entrustNo);
}

int VexBusinessData::AddKalCreditOrder(
    const TSEntrustEntityField &order, const QString &fundAccount, const QString &entrustNo)
{
    // The flag is what separates the credit calls from the ordinary ones: true here, false in
    // AddKalOrder. An order added with one flag has to be read and removed with the same one.
    return cache().addOrder(order, true, fundAccount, entrustNo);
}

int VexBusinessData::RemoveKalOrder(const QString &fundAccount, const QString &entrustNo)
{
    // The credit flag comes last in removeOrder but directly after the record in addOrder; keep
    // that in mind when adding a call next to these.
    return cache().removeOrder(fundAccount, entrustNo, false);
}

int VexBusinessData::RemoveKalCreditOrder(const QString &fundAccount, const QString &entrustNo)
{
    return cache().removeOrder(fundAccount, entrustNo, true);
}

// The first parameter is the trade account and is ignored, here and in the other calls that leave
// it unnamed; the fund account is the key. That is why storedOrderOfAccount can pass the same
// account for both.
int VexBusinessData::GetKalNormalOrderGroupCountByAccount(const QString &, const QString &fundAccount)
{
    return cache().orders(false).groupCount(fundAccount);
}

// Returns 1 when the family has such a group and 0 otherwise. To walk an account, ask the group
// count and then each group; these are separate calls, so orders may be added or removed in
// between and a 0 in the middle of a walk has to be handled.
int VexBusinessData::GetKalNormalOrderGroupDataByAccount(
    const QString &, const QString &fundAccount, unsigned int group, QList<TSEntrustEntityField> &out)
{
    return cache().orders(false).groupData(fundAccount, group, out) ? 1 : 0;
}

QStringList VexBusinessData::GetKalNormalOrderIdsByAccount(const QString &, const QString &fundAccount)
{
    return cache().orders(false).ids(fundAccount);
}

int VexBusinessData::GetKalOrderCountByAccount(const QString &, const QString &fundAccount)
{
    return cache().orders(false).count(fundAccount);
}

// Returns 1 whatever the family holds, so the result does not say whether the account is known or
// has orders. For an account with no orders the answer is still 1; look at the list or ask the
// count. Nothing here empties out first, so pass an empty list if earlier contents must not
// matter.
int VexBusinessData::GetKalOrdersByAccount(
    const QString &, const QString &fundAccount, QList<TSEntrustEntityField> &out)
{
    cache().orders(false).allRecords(fundAccount, out);
    return 1;
}

// One method serves both families through the flag, where most other calls come in pairs. The
// strings are the accounts as filed, and storedOrderOfAccount uses them to find the other
// spellings of an account when the one it was given has no such order.
QStringList VexBusinessData::GetKalOrderAccounts(bool credit)
{
    return cache().orders(credit).accounts();
}

// Walks the ordinary orders of the account without copying them into a list, and returns how many
// were handed over: 3 for an account with three orders, 0 for one with none. The callback runs
// while the walk is in progress, so it should not add or remove orders, and it should copy what it
// wants to keep from the reference. An empty std::function throws at the first order but goes
// unnoticed when there is none.
int VexBusinessData::VisitKalOrdersByAccount(
    const QString &, const QString &fundAccount, const std::function<void(const TSEntrustEntityField &)> &visit)
{
    int visited = 0;
    // The lambda holds visited and visit by reference, which relies on forEach making all its
    // calls before it returns.
    cache().orders(false).forEach(fundAccount, [&](const TSEntrustEntityField &order) {
        ++visited;
        visit(order);
    });
    return visited;
}

// Returns 1 with the order in out, or 0. The account is passed on exactly as spelled, with no
// attempt at a padded form; storedOrderOfAccount adds that search on top and tests the result with
// > 0, so a hit has to stay positive.
int VexBusinessData::GetKalOrderByOrderID(
    const QString &, const QString &fundAccount, const QString &entrustNo, TSEntrustEntityField &out)
{
    return cache().orders(false).record(fundAccount, entrustNo, out) ? 1 : 0;
}

// The result is the cache's own int, passed on unchanged and not reduced to 0 or 1 as in the
// look-up by number.
int VexBusinessData::GetKalOrdersBySecurityCode(
    const QString &fundAccount, TSMarketCodeEnum market, const QString &securityCode, QList<TSEntrustEntityField> &out)
{
    return cache().ordersBySecurityCode(false, fundAccount, static_cast<int>(market), securityCode, out);
}

int VexBusinessData::GetKalOrderUnfinishPosition(const QString &, QString fundAccount, QList<QString> &out)
{
    return cache().unfinishedOrders(fundAccount, out);
}

// The paged form has no trade account in front: its first argument is the fund account, while in
// the form above the first argument is the ignored one. Bringing the arguments over from one form
// to the other needs care, as both start with a QString.
int VexBusinessData::GetKalOrderUnfinishPosition(
    QString fundAccount, unsigned int pageNo, unsigned int pageSize, QList<QString> &out)
{
    return cache().unfinishedOrdersPage(fundAccount, pageNo, pageSize, out);
}

// Credit twin of the one-argument AddKalOrder: the account and number are left to the record. The
// calls from here to the executions repeat the ordinary ones with the flag set to true.
int VexBusinessData::AddKalCreditOrder(const TSEntrustEntityField &order)
{
    return cache().addOrder(order, true);
}

int VexBusinessData::GetKalCreditNormalOrderGroupCountByAccount(const QString &, const QString &fundAccount)
{
    return cache().orders(true).groupCount(fundAccount);
}

int VexBusinessData::GetKalCreditNormalOrderGroupDataByAccount(
    const QString &, const QString &fundAccount, unsigned int group, QList<TSEntrustEntityField> &out)
{
    return cache().orders(true).groupData(fundAccount, group, out) ? 1 : 0;
}

QStringList VexBusinessData::GetKalCreditNormalOrderIdsByAccount(const QString &, const QString &fundAccount)
{
    return cache().orders(true).ids(fundAccount);
}

int VexBusinessData::GetKalCreditOrderCountByAccount(const QString &, const QString &fundAccount)
{
    return cache().orders(true).count(fundAccount);
}

// Returns 1 even when the account has no credit orders, as GetKalOrdersByAccount does for ordinary
// ones.
int VexBusinessData::GetKalCreditOrdersByAccount(
    const QString &, const QString &fundAccount, QList<TSEntrustEntityField> &out)
{
    cache().orders(true).allRecords(fundAccount, out);
    return 1;
}

int VexBusinessData::GetKalCreditOrderByOrderID(
    const QString &, const QString &fundAccount, const QString &entrustNo, TSEntrustEntityField &out)
{
    return cache().orders(true).record(fundAccount, entrustNo, out) ? 1 : 0;
}

int VexBusinessData::GetKalCreditOrdersBySecurityCode(
    const QString &fundAccount, TSMarketCodeEnum market, const QString &securityCode, QList<TSEntrustEntityField> &out)
{
    return cache().ordersBySecurityCode(true, fundAccount, static_cast<int>(market), securityCode, out);
}

// ---------------------------------------------------------------------------------------------------------------
// Executions

int VexBusinessData::AddKalDeal(const TSExecutionEntityField &deal)
{
    return cache().addDeal(deal, false);
}

int VexBusinessData::GetKalDealGroupCountByAccount(const QString &, const QString &fundAccount)
{
    return cache().deals(false).groupCount(fundAccount);
}

int VexBusinessData::GetKalDealGroupDataByAccount(
    const QString &, const QString &fundAccount, unsigned int group, QList<TSExecutionEntityField> &out)
{
    return cache().deals(false).groupData(fundAccount, group, out) ? 1 : 0;
}

QStringList VexBusinessData::GetKalDealIdsByAccount(const QString &, const QString &fundAccount)
{
    return cache().deals(false).ids(fundAccount);
}

int VexBusinessData::GetKalDealCountByAccount(const QString &, const QString &fundAccount)
{
    return cache().deals(false).count(fundAccount);
}

int VexBusinessData::GetKalDealsByAccount(
    const QString &, const QString &fundAccount, QList<TSExecutionEntityField> &out)
{
    cache().deals(false).allRecords(fundAccount, out);
    return 1;
}

// The key is the number of the execution, not of the order it belongs to, so at most one record
// comes back. Use getEntrustAmountByDeal for the figures kept by order number.
int VexBusinessData::GetKalDealsByExcuteID(
    const QString &, const QString &fundAccount, const QString &dealNo, TSExecutionEntityField &out)
{
    return cache().deals(false).record(fundAccount, dealNo, out) ? 1 : 0;
}

int VexBusinessData::AddKalCreditDeal(const TSExecutionEntityField &deal)
{
    return cache().addDeal(deal, true);
}

int VexBusinessData::GetKalCreditDealGroupCountByAccount(const QString &, const QString &fundAccount)
{
    return cache().deals(true).groupCount(fundAccount);
}

int VexBusinessData::GetKalCreditDealGroupDataByAccount(
    const QString &, const QString &fundAccount, unsigned int group, QList<TSExecutionEntityField> &out)
{
    return cache().deals(true).groupData(fundAccount, group, out) ? 1 : 0;
}

QStringList VexBusinessData::GetKalCreditDealIdsByAccount(const QString &, const QString &fundAccount)
{
    return cache().deals(true).ids(fundAccount);
}

int VexBusinessData::GetKalCreditDealCountByAccount(const QString &, const QString &fundAccount)
{
    return cache().deals(true).count(fundAccount);
}

int VexBusinessData::GetKalCreditDealsByAccount(
    const QString &, const QString &fundAccount, QList<TSExecutionEntityField> &out)
{
    cache().deals(true).allRecords(fundAccount, out);
    return 1;
}

int VexBusinessData::GetKalCreditDealsByExcuteID(
    const QString &, const QString &fundAccount, const QString &dealNo, TSExecutionEntityField &out)
{
    return cache().deals(true).record(fundAccount, dealNo, out) ? 1 : 0;
}

// A separate step from AddKalDeal and AddKalCreditDeal, which just hand the record to addDeal.
// There is no credit flag, so executions of both kinds go through this one call.
void VexBusinessData::AddEntrustAmountByDealField(const TSExecutionEntityField &deal)
{
    cache().addEntrustAmountByDeal(deal);
}

// Looks up by account and order number, not by execution number, and gives a bool where most
// look-ups here give an int.
bool VexBusinessData::getEntrustAmountByDeal(
    const QString &account, const QString &entrustNo, TSEntrustAmountByDealField &out)
{
    return cache().entrustAmountByDeal(account, entrustNo, out);
}

// ---------------------------------------------------------------------------------------------------------------
// Positions

void VexBusinessData::AddKalShare(const TSShareEntityField &share)
{
    cache().addShare(share);
}

int VexBusinessData::RemoveKalShare(const QString &fundAccount, const QString &securityKey)
{
    return cache().removeShare(fundAccount, securityKey);
}

// Returns 1 whether or not the account holds anything; an empty list, or a count of 0, is what
// tells that there are no positions.
int VexBusinessData::GetKalShareByAccount(const QString &fundAccount, QList<TSShareEntityField> &out)
{
    cache().shares().allRecords(fundAccount, out);
    return 1;
}

int VexBusinessData::GetKalShareBySymbol(
    const QString &fundAccount, const QString &securityKey, TSShareEntityField &out)
{
    return cache().shares().record(fundAccount, securityKey, out) ? 1 : 0;
}

int VexBusinessData::GetKalShareCountByAccount(const QString &fundAccount)
{
    return cache().shares().count(fundAccount);
}

// The two group calls go from the KalShare name to the Position name, while the other Position
// calls go the opposite way, to the KalShare name. Keep one side of each pair reading the cache:
// pointing GetPositionGroupCountByAccount back here would make the two call each other without
// end.
int VexBusinessData::GetKalShareGroupCountByAccount(const QString &tradeAccount, const QString &fundAccount)
{
    return GetPositionGroupCountByAccount(tradeAccount, fundAccount);
}

int VexBusinessData::GetKalShareGroupDataByAccount(
    const QString &tradeAccount, const QString &fundAccount, unsigned int group, QList<TSShareEntityField> &out)
{
    return GetPositionGroupDataByAccount(tradeAccount, fundAccount, group, out);
}

QStringList VexBusinessData::GetKalShareSymbolsByAccount(const QString &fundAccount)
{
    return cache().shares().ids(fundAccount);
}

// The Position calls are a second set of names for the KalShare ones and read the same family, so
// a position added by AddKalShare shows up under both.
int VexBusinessData::GetPositionByAccount(const QString &, const QString &fundAccount, QList<TSShareEntityField> &out)
{
    return GetKalShareByAccount(fundAccount, out);
}

int VexBusinessData::GetPositionBySymbol(
    const QString &, const QString &fundAccount, const QString &securityKey, TSShareEntityField &out)
{
    return GetKalShareBySymbol(fundAccount, securityKey, out);
}

int VexBusinessData::GetPositionCountByTradeAccount(const QString &, const QString &fundAccount)
{
    return GetKalShareCountByAccount(fundAccount);
}

int VexBusinessData::GetPositionGroupCountByAccount(const QString &, const QString &fundAccount)
{
    // This is the end of the chain for the group calls: it has to read the family itself, because
    // GetKalShareGroupCountByAccount comes here.
    return cache().shares().groupCount(fundAccount);
}

int VexBusinessData::GetPositionGroupDataByAccount(
    const QString &, const QString &fundAccount, unsigned int group, QList<TSShareEntityField> &out)
{
    return cache().shares().groupData(fundAccount, group, out) ? 1 : 0;
}

QStringList VexBusinessData::GetPositionSymbolsByTradeAccount(const QString &, const QString &fundAccount)
{
    return GetKalShareSymbolsByAccount(fundAccount);
}

// ---------------------------------------------------------------------------------------------------------------
// Funds

void VexBusinessData::AddKalFund(const VexKalFund &fund)
{
    cache().addFund(fund);
}

// A fund record is found by account and system type together, so the same account can be asked for
// under different system types. Pass the type the record was stored with.
int VexBusinessData::GetKalFundByFundAccount(const QString &fundAccount, int systemType, VexKalFund &out)
{
    return cache().fund(fundAccount, systemType, out);
}

int VexBusinessData::GetKalFunds(QList<VexKalFund> &out)
{
    return cache().funds(out);
}

bool VexBusinessData::updateKalFundTimestamp(const QString &fundAccount, int systemType, unsigned long long timestamp)
{
    return cache().updateFundTimestamp(fundAccount, systemType, timestamp);
}

// There are separate calls for a balance, a balance from a push, assets and market values, each
// with its own rule in the cache. Choose by where the figures come from, not just by which fields
// are filled. The stored pointer is passed on for the cache to use.
int VexBusinessData::UpdateKalFundBalance(const VexKalFund &fund, VexKalFund *stored)
{
    return cache().updateFundBalance(fund, stored);
}

int VexBusinessData::UpdateKalFundBalanceFromPush(const VexKalFund &fund, VexKalFund *stored)
{
    return cache().updateFundBalanceFromPush(fund, stored);
}

// createIfMissing lets the caller decide what happens when there is no record for the fund yet;
// the other update calls offer no such choice.
int VexBusinessData::UpdateKalFundAssets(const VexKalFund &fund, bool createIfMissing, VexKalFund *stored)
{
    return cache().updateFundAssets(fund, createIfMissing, stored);
}

// The three values are neighbouring doubles in the order stock, bond, fund. The compiler cannot
// notice a swap, so check the order at each call.
int VexBusinessData::UpdateKalFundMarketValues(const QString &fundAccount, int systemType, double stockValue,
    double bondValue, double fundValue, bool creditAccount, VexKalFund *stored)
{
    return cache().updateFundMarketValues(
        fundAccount, systemType, stockValue, bondValue, fundValue, creditAccount, stored);
}

// ---------------------------------------------------------------------------------------------------------------
// Credit data

int VexBusinessData::AddKalCreditFund(const TSCreditBalanceInfoField &info)
{
    return cache().addCreditFund(info);
}

int VexBusinessData::GetKalCreditFundByFundAccount(const QString &fundAccount, TSCreditBalanceInfoField &out)
{
    return cache().creditFund(fundAccount, out);
}

void VexBusinessData::AddCustCreditInfo(const VexKalCustCreditInfo &info)
{
    cache().addCustCreditInfo(info);
}

int VexBusinessData::GetCustCreditInfoByFundAccount(const QString &fundAccount, VexKalCustCreditInfo &out)
{
    return cache().custCreditInfo(fundAccount, out);
}

// The account is given beside the record, while AddKalShare takes the record alone. These
// positions have a family of their own, so the KalShare and Position calls do not read them.
void VexBusinessData::AddKalCreditCashPosition(QString fundAccount, const TSShareEntityField &share)
{
    cache().addCreditCashPosition(fundAccount, share);
}

int VexBusinessData::RemoveKalCreditCashPosition(const QString &fundAccount, const QString &securityKey)
{
    return cache().creditCashPositions().remove(fundAccount, securityKey) ? 1 : 0;
}

int VexBusinessData::GetKalCreditCashPositionByAccount(const QString &fundAccount, QList<TSShareEntityField> &out)
{
    cache().creditCashPositions().allRecords(fundAccount, out);
    return 1;
}

int VexBusinessData::GetKalCreditCashPositionBySymbol(
    const QString &fundAccount, const QString &securityKey, TSShareEntityField &out)
{
    return cache().creditCashPositions().record(fundAccount, securityKey, out) ? 1 : 0;
}

int VexBusinessData::GetKalCreditCashPositionCountByAccount(const QString &fundAccount)
{
    return cache().creditCashPositions().count(fundAccount);
}

int VexBusinessData::AddKalFContractInfo(
    const QString &, const QString &fundAccount, const TSContractInfoField &contract)
{
    // True picks the list behind the FContractInfo methods and false the one behind the
    // SContractInfo methods. Both hold the same record type, so a wrong flag compiles and files
    // the contract where its own getters do not look.
    return cache().addContract(true, fundAccount, contract);
}

int VexBusinessData::GetKalFContractInfoByContractNo(
    const QString &, const QString &fundAccount, const QString &contractNo, TSContractInfoField &out)
{
    return cache().contracts(true).record(fundAccount, contractNo, out) ? 1 : 0;
}

int VexBusinessData::GetKalFContractInfoCountByAccount(const QString &, const QString &fundAccount)
{
    return cache().contracts(true).count(fundAccount);
}

int VexBusinessData::GetKalFContractInfoGroupCountByAccount(const QString &, const QString &fundAccount)
{
    return cache().contracts(true).groupCount(fundAccount);
}

int VexBusinessData::GetKalFContractInfoGroupDataByAccount(
    const QString &, const QString &fundAccount, unsigned int group, QList<TSContractInfoField> &out)
{
    return cache().contracts(true).groupData(fundAccount, group, out) ? 1 : 0;
}

QStringList VexBusinessData::GetKalFContractInfoIdsByAccount(const QString &, const QString &fundAccount)
{
    return cache().contracts(true).ids(fundAccount);
}

// The return value is a fixed 1; read the list to learn whether there are contracts.
int VexBusinessData::GetKalFContractInfosByAccount(
    const QString &, const QString &fundAccount, QList<TSContractInfoField> &out)
{
    cache().contracts(true).allRecords(fundAccount, out);
    return 1;
}

int VexBusinessData::AddKalSContractInfo(
    const QString &, const QString &fundAccount, const TSContractInfoField &contract)
{
    // The same call as for the other contract list but with false, and each SContractInfo getter
    // below must use false as well.
    return cache().addContract(false, fundAccount, contract);
}

int VexBusinessData::GetKalSContractInfoByContractNo(
    const QString &, const QString &fundAccount, const QString &contractNo, TSContractInfoField &out)
{
    return cache().contracts(false).record(fundAccount, contractNo, out) ? 1 : 0;
}

int VexBusinessData::GetKalSContractInfoCountByAccount(const QString &, const QString &fundAccount)
{
    return cache().contracts(false).count(fundAccount);
}

int VexBusinessData::GetKalSContractInfoGroupCountByAccount(const QString &, const QString &fundAccount)
{
    return cache().contracts(false).groupCount(fundAccount);
}

int VexBusinessData::GetKalSContractInfoGroupDataByAccount(
    const QString &, const QString &fundAccount, unsigned int group, QList<TSContractInfoField> &out)
{
    return cache().contracts(false).groupData(fundAccount, group, out) ? 1 : 0;
}

QStringList VexBusinessData::GetKalSContractInfoIdsByAccount(const QString &, const QString &fundAccount)
{
    return cache().contracts(false).ids(fundAccount);
}

int VexBusinessData::GetKalSContractInfosByAccount(
    const QString &, const QString &fundAccount, QList<TSContractInfoField> &out)
{
    cache().contracts(false).allRecords(fundAccount, out);
    return 1;
}

void VexBusinessData::AddKalCreditMarginLimitAmount(
    const QString &, const QString &fundAccount, const TSMarginSecuritiesLendingMinLimitInfoField &limit)
{
    cache().addMarginLimitAmount(fundAccount, limit);
}

// Asks the family to clear its open group for the account and needs no security key. This goes
// with the rule that the margin lists keep an account in one group; splitting them into several
// groups would call for another look at this step.
void VexBusinessData::RemoveKalCreditMarginLimitAmountByAccount(const QString &, const QString &fundAccount)
{
    cache().marginLimits().clearOpenGroup(fundAccount);
}

int VexBusinessData::GetKalCreditMarginLimitAmountCountByAccount(const QString &, const QString &fundAccount)
{
    return cache().marginLimits().count(fundAccount);
}

int VexBusinessData::GetKalCreditMarginLimitAmountGroupCountByAccount(const QString &, const QString &fundAccount)
{
    return cache().marginLimits().groupCount(fundAccount);
}

// The group number is not used: group 0 and group 5 both return the account's whole list, and out
// is replaced each time. A loop must therefore stop at the group count; one that runs until it
// gets 0 would not end for a known account, and one that asks for more groups than there are would
// read the same records again.
int VexBusinessData::GetKalCreditMarginLimitAmountGroupDataByAccount(
    const QString &, const QString &fundAccount, unsigned int, QList<TSMarginSecuritiesLendingMinLimitInfoField> &out)
{
    return wholeAccountGroup(cache().marginLimits(), fundAccount, out);
}

int VexBusinessData::GetKalCreditMarginLimitAmountsByAccount(
    const QString &, const QString &fundAccount, QList<TSMarginSecuritiesLendingMinLimitInfoField> &out)
{
    cache().marginLimits().allRecords(fundAccount, out);
    return 1;
}

int VexBusinessData::GetKalCreditMarginLimitAmountsBySymbol(const QString &, const QString &fundAccount,
    const QString &securityKey, TSMarginSecuritiesLendingMinLimitInfoField &out)
{
    return cache().marginLimits().record(fundAccount, securityKey, out) ? 1 : 0;
}

QStringList VexBusinessData::GetKalCreditMarginLimitSymbolsByAccount(const QString &, const QString &fundAccount)
{
    return cache().marginLimits().ids(fundAccount);
}

// Files the subject under one account. AddSubjectInfo further down takes the same record type but
// goes to the security cache without an account, so the two lists are filled and read
// independently.
void VexBusinessData::AddKalCreditMarginSubjectInfo(
    const QString &, const QString &fundAccount, const TSSubjectInfoField &subject)
{
    cache().addMarginSubjectInfo(fundAccount, subject);
}

void VexBusinessData::RemoveKalCreditMarginSubjectInfoByAccount(const QString &, const QString &fundAccount)
{
    cache().marginSubjects().clearOpenGroup(fundAccount);
}

int VexBusinessData::GetKalCreditMarginSubjectInfoCountByAccount(const QString &, const QString &fundAccount)
{
    return cache().marginSubjects().count(fundAccount);
}

int VexBusinessData::GetKalCreditMarginSubjectInfoGroupCountByAccount(const QString &, const QString &fundAccount)
{
    return cache().marginSubjects().groupCount(fundAccount);
}

// As with the margin limits, the number is ignored and the whole account comes back, so stop at
// the group count and not at a 0.
int VexBusinessData::GetKalCreditMarginSubjectInfoGroupDataByAccount(
    const QString &, const QString &fundAccount, unsigned int, QList<TSSubjectInfoField> &out)
{
    return wholeAccountGroup(cache().marginSubjects(), fundAccount, out);
}

int VexBusinessData::GetKalCreditMarginSubjectInfosByAccount(
    const QString &, const QString &fundAccount, QList<TSSubjectInfoField> &out)
{
    cache().marginSubjects().allRecords(fundAccount, out);
    return 1;
}

int VexBusinessData::GetKalCreditMarginSubjectInfosBySymbol(
    const QString &, const QString &fundAccount, const QString &securityKey, TSSubjectInfoField &out)
{
    return cache().marginSubjects().record(fundAccount, securityKey, out) ? 1 : 0;
}

QStringList VexBusinessData::GetKalCreditMarginSubjectInfoSymbolsByAccount(const QString &, const QString &fundAccount)
{
    return cache().marginSubjects().ids(fundAccount);
}

// ---------------------------------------------------------------------------------------------------------------
// Algo tasks, strategies and configuration

void VexBusinessData::AddAlgoInfo(const QList<TSAlgoStrategyTypeField> &infos)
{
    cache().addAlgoInfo(infos);
}

int VexBusinessData::GetAlgoInfoByName(const QString &code, TSAlgoStrategyTypeField &out)
{
    return cache().algoInfoByName(code, out);
}

// Shares one cache call with GetAllAlgoInfos; the flag is false here and true there, and it alone
// decides which of the two lists is returned.
int VexBusinessData::GetAlgoInfos(QList<TSAlgoStrategyTypeField> &out)
{
    return cache().algoInfos(out, false);
}

int VexBusinessData::GetAllAlgoInfos(QList<TSAlgoStrategyTypeField> &out)
{
    return cache().algoInfos(out, true);
}

int VexBusinessData::AddKalAlgTask(const TSAlgoTaskEntityField &task)
{
    return cache().addAlgoTask(task);
}

// The task number is looked up under the given fund account, so the right number with the wrong
// account gives 0.
int VexBusinessData::GetKalAlgTaskByTaskNo(
    const QString &, const QString &fundAccount, const QString &taskNo, TSAlgoTaskEntityField &out)
{
    return cache().algoTasks().record(fundAccount, taskNo, out) ? 1 : 0;
}

int VexBusinessData::GetKalAlgTasksByAccount(
    const QString &, const QString &fundAccount, QList<TSAlgoTaskEntityField> &out)
{
    cache().algoTasks().allRecords(fundAccount, out);
    return 1;
}

QStringList VexBusinessData::GetKalAlgTaskAccounts()
{
    return cache().algoTasks().accounts();
}

int VexBusinessData::GetKalAlgoTaskCountByAlgoName(const QString &, const QString &fundAccount, const QString &algoName)
{
    return cache().algoTaskCountByName(fundAccount, algoName);
}

int VexBusinessData::GetKalAlgoTaskGroupCountByAccount(const QString &, const QString &fundAccount)
{
    return cache().algoTasks().groupCount(fundAccount);
}

int VexBusinessData::GetKalAlgoTaskGroupDataByAccount(
    const QString &, const QString &fundAccount, unsigned int group, QList<TSAlgoTaskEntityField> &out)
{
    return cache().algoTasks().groupData(fundAccount, group, out) ? 1 : 0;
}

QStringList VexBusinessData::GetKalAlgoTaskIdsByAccount(const QString &, const QString &fundAccount)
{
    return cache().algoTasks().ids(fundAccount);
}

// Gives a list of ints, while the matching call for orders gives strings, so code that handles one
// result cannot be reused for the other as it stands.
int VexBusinessData::GetKalAlgoTaskUnfinishPosition(const QString &, QString fundAccount, QList<int> &out)
{
    return cache().unfinishedAlgoTasks(fundAccount, out);
}

// There is no account or other key: the configuration is one for the whole process.
void VexBusinessData::AddStrategyApiConfig(const TSQueryStrategyApiConfigReplyField &config)
{
    cache().addStrategyApiConfig(config);
}

int VexBusinessData::GetStrategyApiConfig(TSQueryStrategyApiConfigReplyField &out)
{
    return cache().strategyApiConfig(out);
}

// ---------------------------------------------------------------------------------------------------------------
// New-share lists

void VexBusinessData::UpdateVexHrNewSharesInfo(const QString &fundAccount, const TSNewSharesInfoField &info)
{
    cache().updateNewSharesInfo(fundAccount, info);
}

// The type of the second argument alone picks between this form and the next: a security type
// comes here, a market code goes there. Past this point both are plain ints, which is why the
// cache has a differently named call for each.
int VexBusinessData::GetVexHrNewSharesInfo(
    const QString &fundAccount, TSSecurityTypeEnum securityType, QList<TSNewSharesInfoField> &out)
{
    return cache().newSharesInfoBySecurityType(fundAccount, static_cast<int>(securityType), out);
}

int VexBusinessData::GetVexHrNewSharesInfo(
    const QString &fundAccount, TSMarketCodeEnum marketCode, QList<TSNewSharesInfoField> &out)
{
    return cache().newSharesInfoByMarket(fundAccount, static_cast<int>(marketCode), out);
}

// The market and the code together name the share, and one record is returned instead of a list.
int VexBusinessData::GetVexNewShareInfo(
    const QString &fundAccount, TSMarketCodeEnum marketCode, QString securityCode, TSNewSharesInfoField &out)
{
    return cache().newShareInfo(fundAccount, static_cast<int>(marketCode), securityCode, out);
}

void VexBusinessData::UpdateVexHrNewSharesMatchingNoInfo(
    const QString &fundAccount, const TSNewSharesMatchingNoInfoField &info)
{
    cache().addNewSharesMatchingNo(fundAccount, info);
}

int VexBusinessData::GetVexHrNewSharesMatchingNoInfo(
    const QString &fundAccount, QList<TSNewSharesMatchingNoInfoField> &out)
{
    return cache().newSharesMatchingNo(fundAccount, out);
}

// Takes no account, so the clear cannot be limited to one. Whoever clears in order to reload a
// single account has to load the others again too. ClearWinningLot below works the same way for
// its own list.
void VexBusinessData::ClearNewSharesMatchingNoInfo()
{
    cache().clearNewSharesMatchingNo();
}

void VexBusinessData::UpdateVexHrNewSharesWinningLotInfo(
    const QString &fundAccount, const TSNewWinningLotInfoField &info)
{
    cache().addNewSharesWinningLot(fundAccount, info);
}

int VexBusinessData::GetVexHrNewSharesWinningLotInfo(const QString &fundAccount, QList<TSNewWinningLotInfoField> &out)
{
    return cache().newSharesWinningLot(fundAccount, out);
}

void VexBusinessData::ClearNewSharesWinningLotInfo()
{
    cache().clearNewSharesWinningLot();
}

// ---------------------------------------------------------------------------------------------------------------
// Reference lists

int VexBusinessData::AddIssueContants(QList<QCIssue> issues)
{
    return cache().addIssueConstants(issues);
}

int VexBusinessData::GetIssueContants(QList<QCIssue> &out)
{
    return cache().issueConstants(out);
}

int VexBusinessData::GetIssueContantsBySymbol(const QString &securityKey, QCIssue &out)
{
    return cache().issueConstantBySymbol(securityKey, out);
}

// The purchase and redemption code comes first and the buy and sell code second. Both are plain
// strings, so a swapped call compiles and files the pair the wrong way round for the two look-ups
// below.
void VexBusinessData::AddEtfSecurityInfo(QString purchaseRedemptionCode, QString buySellCode)
{
    cache().addEtfSecurityInfo(purchaseRedemptionCode, buySellCode);
}

QString VexBusinessData::GetEtfBuyAndSellSecurityInfo(QString code)
{
    return cache().etfBuyAndSellCode(code);
}

QString VexBusinessData::GetEtfPurAndRedSecurityInfo(QString code)
{
    return cache().etfPurchaseAndRedemptionCode(code);
}

void VexBusinessData::AddFundAccRelation(const QList<TSFundAccRelationField> &relations)
{
    cache().addFundAccRelation(relations);
}

void VexBusinessData::GetFundAccRelationByFundAccount(const QString &fundAccount, QList<TSFundAccRelationField> &out)
{
    cache().fundAccRelations(fundAccount, out);
}

// ---------------------------------------------------------------------------------------------------------------
// Quotes

void VexBusinessData::UpdateStockQuote(const QString &key, const VexStockQuote &quote)
{
    quotes().stocks.update(key, quote);
}

int VexBusinessData::GetStockQuote(const QString &key, VexStockQuote &out)
{
    return quotes().stocks.get(key, out);
}

bool VexBusinessData::ContainsStockQuote(const QString &key)
{
    return quotes().stocks.contains(key);
}

// The plain and the Plus quotes have the same type but go to two separate stores, so an update to
// one is not seen by a getter of the other. Bonds and funds are split in the same way. The
// Contains calls look at the plain stores, so a key known just to a Plus store has to be tried
// with its getter.
void VexBusinessData::UpdateStockQuotePlus(const QString &key, const VexStockQuote &quote)
{
    quotes().stocksPlus.update(key, quote);
}

int VexBusinessData::GetStockQuotePlus(const QString &key, VexStockQuote &out)
{
    return quotes().stocksPlus.get(key, out);
}

void VexBusinessData::UpdateBondQuote(const QString &key, const VexBondQuote &quote)
{
    quotes().bonds.update(key, quote);
}

int VexBusinessData::GetBondQuote(const QString &key, VexBondQuote &out)
{
    return quotes().bonds.get(key, out);
}

bool VexBusinessData::ContainsBondQuote(const QString &key)
{
    return quotes().bonds.contains(key);
}

void VexBusinessData::UpdateBondQuotePlus(const QString &key, const VexBondQuote &quote)
{
    quotes().bondsPlus.update(key, quote);
}

int VexBusinessData::GetBondQuotePlus(const QString &key, VexBondQuote &out)
{
    return quotes().bondsPlus.get(key, out);
}

void VexBusinessData::UpdateFundQuote(const QString &key, const VexFundQuote &quote)
{
    quotes().funds.update(key, quote);
}

int VexBusinessData::GetFundQuote(const QString &key, VexFundQuote &out)
{
    return quotes().funds.get(key, out);
}

bool VexBusinessData::ContainsFundQuote(const QString &key)
{
    return quotes().funds.contains(key);
}

void VexBusinessData::UpdateFundQuotePlus(const QString &key, const VexFundQuote &quote)
{
    quotes().fundsPlus.update(key, quote);
}

int VexBusinessData::GetFundQuotePlus(const QString &key, VexFundQuote &out)
{
    return quotes().fundsPlus.get(key, out);
}

void VexBusinessData::UpdateSecurityTransaction(const QString &key, const VexSecurityTransaction &transaction)
{
    quotes().updateTransaction(key, transaction);
}

// The array carries no length of its own, so n is the limit handed to the cache: out must have
// room for at least n entries.
int VexBusinessData::GetSecurityTransaction(const QString &key, VexSecurityTransaction *out, int n)
{
    return quotes().transactions(key, out, n);
}

bool VexBusinessData::ContainsSecurityTransaction(const QString &key)
{
    return quotes().containsTransactions(key);
}

// ---------------------------------------------------------------------------------------------------------------
// Security information

void VexBusinessData::AddSecurityInfo(const QList<TSMdcSecurityInfoField> &list)
{
    securities().addSecurityInfo(list);
}

int VexBusinessData::GetSecurityInfo(QList<TSMdcSecurityInfoField> &out)
{
    return securities().securityInfo(out);
}

int VexBusinessData::GetSecurityInfoByID(const QString &key, TSMdcSecurityInfoField &out)
{
    return securities().securityInfoById(key, out);
}

// Fills the list without an account, apart from the margin subjects kept for each account.
// IsRzSecurity, IsRQSecurity and IsDBPSecurity ask this same cache, so load the subjects before
// relying on their answers.
void VexBusinessData::AddSubjectInfo(const QList<TSSubjectInfoField> &list)
{
    securities().addSubjectInfo(list);
}

int VexBusinessData::GetSubjectInfo(QList<TSSubjectInfoField> &out)
{
    return securities().subjectInfo(out);
}

int VexBusinessData::GetSubjectInfoByID(const QString &key, TSSubjectInfoField &out)
{
    return securities().subjectInfoById(key, out);
}

// This and the two calls below are one look-up with a different flag: CreditFund here, then
// CreditStock and Guarantee. Each asks about a single flag, so a security can be true for several
// of them.
bool VexBusinessData::IsRzSecurity(QString key)
{
    return securities().subjectHas(key, SecurityInfoCache::SubjectFlag::CreditFund);
}

bool VexBusinessData::IsRQSecurity(QString key)
{
    return securities().subjectHas(key, SecurityInfoCache::SubjectFlag::CreditStock);
}

bool VexBusinessData::IsDBPSecurity(QString key)
{
    return securities().subjectHas(key, SecurityInfoCache::SubjectFlag::Guarantee);
}
