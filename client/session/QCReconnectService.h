#pragma once

#include "LinkWatch.h"

#include <QObject>
#include <QVariantMap>

// Watches over the quote gateway link after login. The quote client logs in again and subscribes once more by
// itself when its link comes back, so a run only nudges the transport, waits for the link in at most three
// windows of 30 s and gives up with sigQuoteGateReconnectedFailed. Every step is written to the message store.
class QCReconnectService : public QObject
{
    Q_OBJECT

public:
    static QCReconnectService *GetInstance();
    explicit QCReconnectService(QObject *parent = nullptr);

    void setPolling(int pollMs, int pollsPerAttempt, int maxAttempts);
    bool isConnected() const { return watch.connected(); }

    enum EventType { LinkDown = 4, GaveUp = 6, LinkBack = 8 };

public slots:
    void reconnectQuoteGate();
    void onQCConnectStatusUpdated(QVariantMap data);

signals:
    void sigQuoteGateReconnectedFailed();

private:
    LinkWatch watch;
    int pollMs = 100;
    int pollsPerAttempt = 300;
    int maxAttempts = 3;
};
