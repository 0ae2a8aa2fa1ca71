/*
 * Turns the older cancel requests into TSSingleCancellationField records and sends them one at a
 * time through VexBizLogic. Both singleCancellation overloads reduce their request to the same few
 * values for fillFromOrder, which looks the order up in VexBusinessData and completes the record.
 * The sending methods pass the result to send(), where an exception becomes a false return. The
 * object that GetInstance() hands out is chosen through an atomic pointer.
 */
#include "LegacyBizLogic.h"

#include "LegacyText.h"

#include <VexBizLogic.h>
#include <VexBusinessData.h>

#include <QDebug>

#include <atomic>
#include <cstring>
#include <exception>

namespace {

std::atomic<LegacyBizLogic *> installed { nullptr };

LegacyBizLogic &adapter()
{
    // Made on first use; C++ guarantees that threads arriving together still get one object.
    static LegacyBizLogic logic;
    return logic;
}

// Fills what both older requests share; false when today's store does not hold the order.
bool fillFromOrder(const QString &fundAccount, uint64_t entrustNo, const QByteArray &stockAccount,
    const QByteArray &traderName, const QByteArray &clientSeqId, TSSingleCancellationField &out)
{
    VexBusinessData *store = VexBusinessData::GetInstance();
    TSEntrustEntityField order {};
    const QString tradeAccount = store->GetTradeAccountByFundAccount(fundAccount);
    // An empty account or a zero number is refused without an order lookup. out is untouched on
    // this path, so callers may read it only after true.
    if (fundAccount.isEmpty() || entrustNo == 0
        || !store->GetKalOrderByOrderID(tradeAccount, fundAccount, QString::number(entrustNo), order))
        return false;
    // Clears the whole record first, so fields not set below go out as zero.
    std::memset(&out, 0, sizeof out);
    const QByteArray account = fundAccount.toUtf8();
    legacy::setText(out.requestParams.custId, account);
    legacy::setText(out.requestParams.fundAccount, account);
    // The request's stock account, else the order's, else the store's first on the order's market.
    QByteArray stock = stockAccount.isEmpty() ? legacy::text(order.stockAcc).toUtf8() : stockAccount;
    if (stock.isEmpty()) {
        const QList<TSStockAccountField> accounts = store->GetStockAccounts(fundAccount, int(order.marketCode));
        if (!accounts.isEmpty())
            stock = legacy::text(accounts.first().StockAccount).toUtf8();
    }
    // An empty stock account is not a failure: if none of the three sources has one, the request
    // is still built.
    legacy::setText(out.requestParams.stockAcc, stock);
    legacy::setText(out.requestParams.traderName, traderName);
    legacy::setText(out.requestParams.clientSeqId, clientSeqId);
    out.marketCode = order.marketCode;
    out.side = order.side;
    out.businessType = order.businessType;
    legacy::copyText(out.origEntrustNo, order.entrustNo);
    legacy::setText(out.kalOrderNo, clientSeqId);
    return true;
}

// True means that the call returned without throwing, not that the order is cancelled. Catching
// here lets sendCancelListReq go on with the next order after a refusal.
bool send(const TSSingleCancellationField &request)
{
    try {
        VexBizLogic::GetInstance()->sendSingleCancellationReq(request);
        return true;
    } catch (const std::exception &e) {
        qWarning() << "LegacyBizLogic: cancel refused:" << e.what();
    } catch (...) {
        qWarning() << "LegacyBizLogic: cancel refused";
    }
    return false;
}

} // namespace

LegacyBizLogic::~LegacyBizLogic() = default;

LegacyBizLogic *LegacyBizLogic::GetInstance()
{
    // Acquire pairs with the release in setInstance: a thread that sees the new pointer also sees
    // the finished object behind it.
    LegacyBizLogic *logic = installed.load(std::memory_order_acquire);
    return logic ? logic : &adapter();
}

// The installed object has to outlive the calls made on it, so put nullptr back before destroying
// it.
void LegacyBizLogic::setInstance(LegacyBizLogic *logic)
{
    installed.store(logic, std::memory_order_release);
}

bool LegacyBizLogic::singleCancellation(const OmsCancelRequest &request, TSSingleCancellationField &out)
{
    return fillFromOrder(legacy::text(request.fundAccount), request.entrustNo,
        legacy::text(request.stockAccount).toUtf8(), legacy::text(request.userName).toUtf8(),
        legacy::text(request.clientSeqId).toUtf8(), out);
}

// This request carries no user name, so the login user stands as the trader. Its sequence is a
// number and becomes decimal text: 42 is sent as "42".
bool LegacyBizLogic::singleCancellation(const CancelRequest &request, TSSingleCancellationField &out)
{
    const int64_t sequence = request.clientSeqId;
    const uint64_t entrustNo = request.entrustNo;
    const QByteArray user = legacy::text(VexBusinessData::GetInstance()->GetLoginAccount().UserName).toUtf8();
    return fillFromOrder(legacy::text(request.fundAccount), entrustNo, legacy::text(request.stockAcc).toUtf8(), user,
        QByteArray::number(static_cast<qlonglong>(sequence)), out);
}

bool LegacyBizLogic::isEmpty(const CancelRequest &request)
{
    static const CancelRequest zero {};
    // Compares raw bytes, so a single non-zero byte anywhere in the record makes it a real
    // request.
    return std::memcmp(&request, &zero, sizeof zero) == 0;
}

bool LegacyBizLogic::sendOmsCancelReq(const OmsCancelRequest &request)
{
    TSSingleCancellationField cancel;
    if (!singleCancellation(request, cancel)) {
        qWarning().noquote() << "LegacyBizLogic: no order" << legacy::text(request.fundAccount) << request.entrustNo;
        return false;
    }
    return send(cancel);
}

// A null array or a count of 0 or less returns 0. Of four records, one all zero, one unknown to
// the store and two accepted, the result is 2: the first is skipped silently, the second is
// logged, and neither stops the loop.
int LegacyBizLogic::sendCancelListReq(const CancelRequestList &list)
{
    int sent = 0;
    for (int i = 0; list.requests && i < list.count; ++i) {
        const CancelRequest &request = list.requests[i];
        if (isEmpty(request))
            continue;
        TSSingleCancellationField cancel;
        if (!singleCancellation(request, cancel)) {
            const uint64_t entrustNo = request.entrustNo;
            qWarning().noquote() << "LegacyBizLogic: no order" << legacy::text(request.fundAccount) << entrustNo;
            continue;
        }
        if (send(cancel))
            ++sent;
    }
    return sent;
}
