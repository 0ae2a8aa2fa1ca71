#pragma once

#include "NewPurchaseRecords.h"

#include <TradeRecords.h>

#include <QObject>
#include <QString>
#include <QVariantMap>

namespace multiacctdesk {

// The new-issue pages' process-wide signal hub: the new-issue endpoint relays its replies here (queued, so
// they leave on the GUI thread), and the subscription backstage, pages and query forms talk through it.
class SignalCenter : public QObject
{
    Q_OBJECT

public:
    static SignalCenter *GetInstance();

signals:
    void signalStartBackstageTimer();
    void signalUpdateFundAccount(QMap<QString, StockFundAccountInfo> info);
    void signalUpdateStockInfo(QMap<QString, QList<StockInfo>> info);
    void signalUpdateStockCountRealInfo(QMap<QString, QList<StockInfo>> info);
    void signalUpdateBondInfo(QMap<QString, QList<StockInfo>> info);
    // The bond lists with rows changed in place (a subscription accepted): ticks kept, like the stock twin.
    void signalUpdateBondCountRealInfo(QMap<QString, QList<StockInfo>> info);
    void signalSendQueryNewShareQuota();
    void signalOnQueryAllFundsQuoto(QVariantMap data);
    void signalSendQueryAllStockInfo(TSSecurityTypeEnum type);
    void signalOnQueryAllStockInfo(QVariantMap data);
    void signalStockSendNewSharePurchase(QMap<QString, QList<QString>> checked);
    void signalStockSendNewSharePurchaseModel();
    void signalBondSendNewSharePurchase(QMap<QString, QList<QString>> checked);
    void signalBondSendNewSharePurchaseModel();
    void signalOnNewSharePurchase(QVariantMap data);
    void signalStockValidFundChanged(QString fundAccount);
    void signalStockCheckStateChanged(QString key, int state);
    void signalSetStockAllCheckState(int state, bool isPushed = false);
    void signalStockAllCheckStateChanged(QString fundAccount, int state, bool isPushed = false);
    void signalBondValidFundChanged(QString fundAccount);
    void signalBondCheckStateChanged(QString key, int state);
    void signalSetBondAllCheckState(int state, bool isPused = false);
    void signalBondAllCheckStateChanged(QString fundAccount, int state, bool isPushed = false);
    void signalNspMessageBox(QVariantMap data);
    void signalHvMessageBox(QString data);
    void signalStockCursorChanged(int type);
    void signalBondCursorChanged(int type);
    void signalResetStockFirstTime();
    void signalResetBondFirstTime();
    void signalStockCountChanged(QString key, int count);
    void signalBondCountChanged(QString key, int count);
    void onDistuibuteNumSerReply(QVariantMap data);
    void onLotterySerReply(QVariantMap data);

private:
    SignalCenter() = default;
};

} // namespace multiacctdesk
