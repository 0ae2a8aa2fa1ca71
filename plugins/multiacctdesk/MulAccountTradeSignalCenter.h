#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

namespace multiacctdesk {

// The desk's process-wide signal hub: the bus endpoint re-emits its deliveries here (on the bus's dispatcher
// threads), and the desk's widgets and the new-issue pages listen. It also carries the account overview's
// re-login and refresh requests to the page.
class MulAccountTradeSignalCenter : public QObject
{
    Q_OBJECT

public:
    static MulAccountTradeSignalCenter *GetInstance();

signals:
    void signalFundUpdated(QVariantMap data);
    void signalPositionUpdated(QVariantMap data);
    void signalTickUpdated(QVariantMap data);
    void signalQuoteUpdated(QVariantMap data);
    void signalOrderReply(QVariantMap data);
    void signalUserAlgoListResult(QVariantMap data);
    void signalCreateAlgoInstanceResult(QVariantMap data);
    void signAlgoParamBeEditor(QVariantMap data);
    void sigReLogin(QString fundAccountId);
    void sigQueryFund(QString fundAccountId);
    void sigMaxOrderUpdate(QVariantMap data);
    void sigFundAccountLogin(QVariantMap data);

private:
    MulAccountTradeSignalCenter() = default;
};

} // namespace multiacctdesk
