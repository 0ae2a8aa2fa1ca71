/*
 * Runs the bounded wait for a lost quote link. The status slot and the reconnect run write to the
 * same LinkWatch, and the run loops on that state until the link is up or its attempts are used
 * up.
 */
#include "QCReconnectService.h"

#include "LinkEvents.h"

#include <MessageIdentifiers.h>
#include <VexBizLogic.h>
#include <VexQuoteLogic.h>

#include <QDebug>

QCReconnectService *QCReconnectService::GetInstance()
{
    static QCReconnectService instance;
    return &instance;
}

QCReconnectService::QCReconnectService(QObject *parent)
    : QObject(parent)
{
}

void QCReconnectService::setPolling(int poll, int polls, int attempts)
{
    // At least one poll of 1 ms remains, whatever is passed. Zero attempts are allowed: the first
    // pass then counts 1 > 0 and gives up without waiting.
    pollMs = qMax(1, poll);
    pollsPerAttempt = qMax(1, polls);
    maxAttempts = qMax(0, attempts);
}

void QCReconnectService::onQCConnectStatusUpdated(QVariantMap data)
{
    if (LinkWatch::connectedIn(data, KEY_CONNECTED)) {
        watch.setConnected(true);
        return;
    }
    watch.setConnected(false);
    VexBizLogic::GetInstance()->guarded(
        "QCReconnectService::onQCConnectStatusUpdated", [] { VexQuoteLogic::GetInstance()->connect(); });
}

void QCReconnectService::reconnectQuoteGate()
{
    VexQuoteLogic *quotes = VexQuoteLogic::GetInstance();
    LinkEvents::sendTradeHeartbeat(true);
    watch.setConnected(quotes->GetConnectStatus());
    int attempts = 0;
    while (!watch.connected()) {
        qDebug() << "QUOTE_DISCONNECT";
        LinkEvents::store(LinkDown);
        // With three attempts, passes 1 to 3 wait and the fourth gives up, so LinkDown is stored
        // four times.
        if (++attempts > maxAttempts) {
            emit sigQuoteGateReconnectedFailed();
            qDebug() << "QUOTE_RECON_FAIL";
            LinkEvents::store(GaveUp);
            return;
        }
        if (watch.waitForLink(pollsPerAttempt, pollMs, [quotes] { return quotes->GetConnectStatus(); })) {
            qDebug() << "QUOTE_RECON_SUCCESS";
            LinkEvents::store(LinkBack);
        }
    }
}
