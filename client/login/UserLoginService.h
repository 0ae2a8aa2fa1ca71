#pragma once

#include "SecurityInfoCachingService.h"

#include <TradeRecords.h>

#include <QElapsedTimer>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

Q_DECLARE_METATYPE(TSLoginParamField)
Q_DECLARE_METATYPE(TSLoginReplyField)

// The trade-gateway half of a login, run for the login window on a thread of its own: set up the session,
// connect, wait for the link, log in, log every fund account in, load the security list and start the
// post-login data initialisation. Every gateway request is a blocking request of the trade session, so this
// object's thread blocks while the window stays responsive.
//
// initLogin and connect are meant for direct calls from the window's thread; everything else is reached by
// queued signals and runs on the service's thread.
class UserLoginService : public QObject
{
    Q_OBJECT

public:
    explicit UserLoginService(QObject *parent = nullptr);
    ~UserLoginService() override;

    // Registers the records this service sends across threads; safe to call more than once.
    static void registerMetaTypes();

    // Periods of the link wait and the link-status report; tests shorten them. Call before the object is moved
    // to its thread.
    void setLinkWait(int pollMs, int limitMs);
    void setLinkStatusInterval(int intervalMs);

    static QString roleRefusalText(int roleType);

public slots:
    void initLogin(const QString &strIP, const QString &strPort, const QString &strURL);
    void connect();
    // Waits (without blocking this thread) for the trade link; answers with sigUnderlyingLinkConnectSucceed.
    void on_UnderLinkConnectStatus();
    void requestLogin(const TSLoginParamField &param, TSLoginReplyField reply);
    void Disconnect();
    void onSecurityInfoUpdated(bool bUpdated);

signals:
    void sigReplyLogin(bool bSucceed, int module, QString strResult, QStringList uncheckedFundAccounts);
    void sigUnderlyingLinkConnectSucceed(bool);
    // The reply's record array now belongs to the receiver.
    void sigCachingSecurityInfo(TSQueryMdcSecurityInfoReplyField info);
    void sigReadSecurityInfo();
    void sigConnectLinkStatus(bool bLink);

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    void checkConnectStatus();
    void loginFundAccounts(const TSLoginParamField &param);
    // Logs a refused user out again so that no half-open session stays on the gateway.
    void logoutRefused(const TSLoginParamField &param, const TSLoginReplyField &reply);

    QString successText;
    bool securityInfoUpdated = false;
    int linkTimerId = 0;
    int linkStatusIntervalMs = 1000;
    int linkPollMs = 100;
    int linkLimitMs = 60000;
    QTimer *linkWaitTimer = nullptr;
    QElapsedTimer linkWaitClock;
};
