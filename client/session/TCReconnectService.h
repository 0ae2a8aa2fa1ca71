#pragma once

#include "LinkWatch.h"

#include <TradeRecords.h>

#include <QMutex>
#include <QObject>
#include <QString>
#include <QVariantMap>

// Watches over the trade gateway link after login. The transport reconnects by itself; a run nudges it with a
// heartbeat, waits for the link in at most three windows of 30 s, logs in again once the link is back (a new
// connection carries no session) and gives up with sigTradeGateReconnectedFailed. A link that drops during that
// login ends it at once and the run waits for the next connection (in its next window) to log in on. Every step
// is written to the message store. Lives on a thread of its own; the status slot is called directly on the bus
// thread.
class TCReconnectService : public QObject
{
    Q_OBJECT

public:
    static TCReconnectService *GetInstance();
    explicit TCReconnectService(QObject *parent = nullptr);

    // Waits of a run: polls of pollMs per attempt, attempts before giving up; tests shorten them.
    void setPolling(int pollMs, int pollsPerAttempt, int maxAttempts);
    // The request of the last successful login, kept for the login after a reconnect. The password is held
    // enciphered by the trade gateway client, so the session must be set up before this is called.
    void setLoginParam(const TSLoginParamField &param);
    bool isConnected() const { return watch.connected(); }

    // Message-store event types of a trade run.
    enum EventType { LinkDown = 3, GaveUp = 5, LinkBack = 7 };

public slots:
    void reconnectTradeGate();
    void onTCConnectStatusUpdated(QVariantMap data);

signals:
    void sigTradeGateReconnectedFailed();
    // The session logged in again on a renewed link.
    void sigTradeGateLoggedInAgain();

private:
    enum class Relogin { Done, Refused, LinkDropped };
    Relogin loginAgain();

    LinkWatch watch;
    int pollMs = 100;
    int pollsPerAttempt = 300;
    int maxAttempts = 3;
    mutable QMutex paramMutex;
    TSLoginParamField loginParam {};
    QString cipheredPassword;
    bool haveLoginParam = false;
};
