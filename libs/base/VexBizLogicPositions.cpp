#include "KalDataInit.h"
#include "MessageIdentifiers.h"
#include "VexBizLogic.h"
#include "VexBusinessData.h"

#include <cmath>

// Position replies and pushes, maximum order quantity.

namespace {

bool movedMoreThanOne(double a, double b)
{
    return std::fabs(a - b) > 1;
}

// Small moves of a stored position are not stored: only a change of more than one unit in a quantity or value
// that the views show brings the whole record in.
bool positionChanged(const TSShareEntityField &stored, const TSShareEntityField &news)
{
    return movedMoreThanOne(stored.availableQuantity, news.availableQuantity)
        || movedMoreThanOne(stored.marketValue, news.marketValue) || movedMoreThanOne(stored.floatPl, news.floatPl)
        || movedMoreThanOne(stored.totalQuantity, news.totalQuantity)
        || movedMoreThanOne(stored.lastFloatPl, news.lastFloatPl)
        || movedMoreThanOne(stored.initialQuantity, news.initialQuantity);
}

// Stores the position when it is new or changed; true when it was stored.
bool storeIfChanged(TSShareEntityField share, const QString &fundAccount)
{
    const QString symbol
        = QStringLiteral("%1.%2").arg(RecordText::toQString(share.securityCode)).arg(int(share.marketCode));
    VexBusinessData *store = VexBusinessData::GetInstance();
    TSShareEntityField stored {};
    const int found = store->GetKalShareBySymbol(fundAccount, symbol, stored);
    if (found == 1 && !positionChanged(stored, share))
        return false;
    if (found != 0 && found != 1)
        return false;
    // A reply position without its own account would be filed where no later look-up finds it.
    if (share.fundAccount[0] == '\0') {
        const QByteArray account = fundAccount.toUtf8();
        qstrncpy(share.fundAccount, account.constData(), sizeof share.fundAccount);
    }
    store->AddKalShare(share);
    return true;
}

QString positionEventFor(const QString &kind)
{
    if (kind == QLatin1String("0"))
        return EVT_OMS_POSITION_UPDATED;
    if (kind == QLatin1String("7"))
        return EVT_CREDIT_POSITION_UPDATED;
    return QString();
}

} // namespace

void VexBizLogic::dropUnreportedPositions(
    const QString &fundAccount, const QSet<QString> &reported, const QString &event)
{
    VexBusinessData *store = VexBusinessData::GetInstance();
    QList<TSShareEntityField> held;
    store->GetKalShareByAccount(fundAccount, held);
    int removed = 0;
    for (const TSShareEntityField &share : qAsConst(held)) {
        const QString code = text(share.securityCode);
        const QString symbol = QStringLiteral("%1.%2").arg(code).arg(int(share.marketCode));
        if (reported.contains(symbol) || store->RemoveKalShare(fundAccount, symbol) < 1)
            continue;
        ++removed;
        if (event.isEmpty())
            continue;
        QVariantMap payload;
        payload.insert(KEY_FUND_ACCOUNT, fundAccount);
        payload.insert(KEY_STOCK_ACCOUNT, text(share.stockAcc));
        payload.insert(KEY_SECURITY, code);
        payload.insert(KEY_MARKET_CODE, QString::number(int(share.marketCode)));
        payload.insert(KEY_MSG_TYPE, event);
        payload.insert(KEY_REMOVED, true);
        postEvent(fundAccount, event, std::move(payload));
    }
    if (removed > 0)
        qCWarning(vexBase).noquote() << "positions the gateway no longer reports taken out. fundAccount:" << fundAccount
                                     << "removed:" << removed;
}

void VexBizLogic::onQueryMaxOrderQtyReply(const TSQueryMaxOrderQtyReplyField &reply)
{
    const TSCommonResponseParamsField &header = reply.responseParams;
    qCDebug(vexBase) << "recv query max order qty reply, error:" << int(header.errorCode) << text(header.errorMessage)
                     << "client seqid:" << text(header.clientSeqId) << "trade account:" << text(header.tradeAccount)
                     << "account:" << text(header.fundAccount) << "max:" << double(reply.maxOrderQty)
                     << "theoretical:" << double(reply.theoreticalOrderQty);
    QVariantMap payload;
    payload.insert(KEY_ERROR_CODE, int(header.errorCode));
    payload.insert(KEY_ERROR_MESSAGE, text(header.errorMessage));
    payload.insert(KEY_CLIENT_SEQ_ID, text(header.clientSeqId));
    payload.insert(KEY_FUND_ACCOUNT, text(header.fundAccount));
    payload.insert(KEY_STOCK_ACCOUNT, text(header.stockAcc));
    payload.insert(KEY_MAX_ORDER_QTY, double(reply.maxOrderQty));
    payload.insert(KEY_THEORETICAL_ORDER_QTY, double(reply.theoreticalOrderQty));
    postMsg(QString(), MSG_MAX_ORDER_QTY_REPLY, std::move(payload));
}

void VexBizLogic::onQueryStockReply(const TSQueryStockReplyField &reply)
{
    const TSCommonResponseParamsField &header = reply.responseParams;
    const QString fundAccount = text(header.fundAccount);
    if (header.errorCode != 0) {
        qCCritical(vexBase).noquote() << "recv query stock reply" << text(header.tradeAccount) << fundAccount
                                      << "error:" << text(header.errorMessage);
        return;
    }
    const int count = reply.innerQueryStockResponse ? int(reply.count) : 0;
    qCDebug(vexBase) << "recv query stock reply" << text(header.tradeAccount) << fundAccount << "records:" << count;

    QString kind = text(header.assetProp);
    if (kind.isEmpty())
        kind = QStringLiteral("0");
    const QString event = positionEventFor(kind);
    const QString source = text(header.clientSeqId);
    for (int i = 0; i < count; ++i) {
        const TSShareEntityField &share = reply.innerQueryStockResponse[i];
        if (!storeIfChanged(share, fundAccount) || event.isEmpty())
            continue;
        QVariantMap payload;
        payload.insert(KEY_FUND_ACCOUNT, share.fundAccount[0] ? text(share.fundAccount) : fundAccount);
        payload.insert(KEY_STOCK_ACCOUNT, text(share.stockAcc));
        payload.insert(KEY_SECURITY, text(share.securityCode));
        payload.insert(KEY_MARKET_CODE, QString::number(int(share.marketCode)));
        payload.insert(KEY_MSG_TYPE, event);
        postEvent(source, event, std::move(payload));
    }

    // The answer to the login's query lists every position of the account: one it no longer names is gone.
    if (KalDataInit::GetInstance()->takeLoginPositionQuery(fundAccount, source)) {
        QSet<QString> reported;
        for (int i = 0; i < count; ++i) {
            const TSShareEntityField &share = reply.innerQueryStockResponse[i];
            reported.insert(QStringLiteral("%1.%2").arg(text(share.securityCode)).arg(int(share.marketCode)));
        }
        dropUnreportedPositions(fundAccount, reported, event);
    }

    QVariantMap done;
    done.insert(KEY_FUND_ACCOUNT, fundAccount);
    done.insert(KEY_MSG_TYPE, MSG_STOCK_QUERY_REPLY);
    postMsg(source, MSG_STOCK_QUERY_REPLY, std::move(done));
}

void VexBizLogic::onSharePush(const TSShareEntityField &share)
{
    const QString fundAccount = text(share.fundAccount);
    qCInfo(vexBase) << "recv Share Push, stock account:" << text(share.stockAcc) << "account:" << fundAccount;
    if (!storeIfChanged(share, fundAccount))
        return;
    QString kind = text(share.assetProp);
    if (kind.isEmpty())
        kind = QStringLiteral("0");
    const QString event = positionEventFor(kind);
    if (event.isEmpty())
        return;
    QVariantMap payload;
    payload.insert(KEY_FUND_ACCOUNT, fundAccount);
    payload.insert(KEY_STOCK_ACCOUNT, text(share.stockAcc));
    payload.insert(KEY_SECURITY, text(share.securityCode));
    payload.insert(KEY_MARKET_CODE, QString::number(int(share.marketCode)));
    payload.insert(KEY_MSG_TYPE, event);
    postEvent(fundAccount, event, std::move(payload));
}
