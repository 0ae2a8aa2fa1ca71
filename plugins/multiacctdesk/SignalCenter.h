#pragma once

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
    void signalSendQueryNewShareQuota();
    void signalOnQueryAllFundsQuoto(QVariantMap data);
    void signalSendQueryAllStockInfo(TSSecurityTypeEnum type);
    void signalOnQueryAllStockInfo(QVariantMap data);
    void signalOnNewSharePurchase(QVariantMap data);
    void signalNspMessageBox(QVariantMap data);
    void signalHvMessageBox(QString data);
    void onDistuibuteNumSerReply(QVariantMap data);
    void onLotterySerReply(QVariantMap data);

private:
    SignalCenter() = default;
};

} // namespace multiacctdesk
