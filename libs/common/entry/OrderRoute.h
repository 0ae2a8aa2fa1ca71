#pragma once

#include "VexCommonGlobal.h"

#include <TradeRecords.h>

#include <QList>
#include <QString>

#include <functional>

class QWidget;

namespace vexentry {

// Where a confirmation's commit hands its orders: the transaction hub (for the result toasts), then the business
// logic. The default route is the real one; a test may wrap it to watch the order of the calls.
struct VEXCOMMON_EXPORT OrderRoute
{
    std::function<void(const QString &orderNo, const QString &title, QWidget *widget)> registerWait;
    std::function<void(const TSSingleEntrustField &order)> send;

    static OrderRoute live();

    // Sends every order of a quantity, marked as entered by hand (source 1); each is registered under `title`
    // for the toasts on `toastTarget` first, so that a fast reply always finds its toast target.
    void sendConfirmed(const QList<TSSingleEntrustField> &orders, const QString &title, QWidget *toastTarget) const;
};

} // namespace vexentry
