#pragma once

#include <QObject>
#include <QVariantMap>

// The desk's signal hub: the bus endpoint re-emits every delivery here and the desk's workers listen. One
// instance per process, created by its first use (the desk page's Initialize, on the GUI thread).
class QuickorderSignalCenter : public QObject
{
    Q_OBJECT

public:
    static QuickorderSignalCenter *GetInstance();

signals:
    void sig_orderPush(QVariantMap data);
    void sig_tradePush(QVariantMap data);
    void sig_creditOrderPush(QVariantMap data);
    void sig_margindeskPush(QVariantMap data);
    void sig_fundPush(QVariantMap data);
    void sig_newOrderReply(QVariantMap data);
    void sig_cancelOrderReply(QVariantMap data);
    void sig_orderQueryReply(QVariantMap data);
    void sig_quoteUpdate(QVariantMap data);
    void sig_maxOrderUpdate(QVariantMap data);
    void sig_shareUpdate(QVariantMap data);
    void sig_quoteUpdateStock(QVariantMap data);
    void sig_quoteTickUpdate(QVariantMap data);
    void sig_T0ParamChanged();
    // The trade gateway connected or dropped (KEY_CONNECTED).
    void sig_tradeLinkStatus(QVariantMap data);

private:
    QuickorderSignalCenter() = default;
};
