/*
 * Passes confirmed orders to the transaction hub and the business logic through two replaceable
 * callables, registering each order number before its order goes out.
 */
#include "OrderRoute.h"

#include <RecordTextQt.h>
#include <TransationBackstage.h>
#include <VexBizLogic.h>

#include <cstring>

namespace vexentry {

OrderRoute OrderRoute::live()
{
    OrderRoute route;
    route.registerWait = [](const QString &orderNo, const QString &title, QWidget *widget) {
        TransationBackstage::GetInstance()->registerWaitEntrust(orderNo, title, widget);
    };
    route.send = [](const TSSingleEntrustField &order) {
        // The inner callable refers to `order` without copying it, so it may run only while this
        // send is in progress.
        TransationBackstage::GetInstance()->sendAwaited(
            RecordText::toQString(order.kalOrderNo), [&order] { VexBizLogic::GetInstance()->sendEntrustReq(order); });
    };
    return route;
}

void OrderRoute::sendConfirmed(
    const QList<TSSingleEntrustField> &orders, const QString &title, QWidget *toastTarget) const
{
    // Taken by value, so marking the source leaves the caller's list unchanged.
    for (TSSingleEntrustField order : orders) {
        // An order of quantity 0 is neither registered nor sent.
        if (order.entrustQuantity == 0)
            continue;
        order.orderSource = TSOrderSourceEnum(1);
        const QString orderNo = RecordText::toQString(order.kalOrderNo);
        registerWait(orderNo, title, toastTarget);
        send(order);
    }
}

} // namespace vexentry
