#pragma once

#include "CQuotelink.h"
#include "CQuotesCenterSpi.h"

#include <QMetaType>
#include <QString>

#include <atomic>

// The quote session of the process: the one way into the quote gateway client, and its callbacks. Snapshots
// and ticks become the store's quote records and are announced on the bus's quote queue under the quote key
// "code.market" (600000.101).
//
// The client itself logs in again and subscribes once more to every held key after a lost link comes back, so
// the session never subscribes on its own.
class VexQuoteLogic : public CQuotesCenterSpi
{
public:
    // The process session; its first call creates the gateway client.
    static VexQuoteLogic *GetInstance();

    // A session on a client of the caller's (tests, tools); the caller keeps the client alive and releases it.
    explicit VexQuoteLogic(CQuotelink *api = nullptr);
    VexQuoteLogic(const VexQuoteLogic &other);
    VexQuoteLogic &operator=(const VexQuoteLogic &other);
    ~VexQuoteLogic() = default;

    virtual int onLoginReply(const SMDLoginReply &reply) override;
    virtual int onSubReply(const SMDSubscribeReply &reply) override;
    virtual int onSnapshotRecord(const SSnapshotRecord &record) override;
    virtual int onOnebyoneRecord(const SOnebyoneRecord &record) override;
    virtual int onRecordsQryReply(const SMDRecordsQueryReply &reply) override;
    virtual void onMessageNotify(const QCMessageNotify &notice) override;
    virtual void onIssueContantQryReply(const QCQueryIssueConstantReply &reply) override;
    virtual void onIssueContantsQryReply(const QCQueryIssueConstantsReply &reply) override;
    virtual void onSubQztReply(const QCMDQZTSubscribeReply &reply) override;
    virtual void onQztRecordPush(const QCQZTSubscribeDataReply &reply) override;

    // Once only; an exception of the client (empty address or port) leaves the session uninitialised.
    virtual void init(const QString &address, const QString &port, const QString &ipLookupUrl);
    virtual void connect();
    virtual void destroy();
    virtual int sendLoginReq(const SMDLoginReq &req);
    virtual int sendSubReq(const SMDSubscribeReq &req);
    virtual int sendRecordsQryReq(const SMDRecordsQueryReq &req);
    virtual void sendBizHeartBeatReq(const SMDHeartbeat &req);
    virtual void sendIssueContantQryReq(const QCQueryIssueConstantReq &req);
    virtual void sendIssueContantsQryReq(const QCQueryIssueConstantsReq &req);
    virtual void sendSubQztReq(const QCMDQZTSubscribeReq &req);

    bool GetConnectStatus() const;
    // Stored only: no quote operation waits.
    void SetTimeoutSeconds(int seconds);
    int timeoutMilliseconds() const;
    CQuotelink *quoteApi() const;

    // "code.market", the key of quotes in the store and on the bus.
    static QString quoteKey(const char *securityId, int market);

private:
    int m_waitMilliseconds = 30000;
    CQuotelink *m_api = nullptr;
    std::atomic<bool> m_inited { false };
    std::atomic<bool> m_connected { false }; // written on the transport's notice thread
};

Q_DECLARE_METATYPE(QCIssue)
Q_DECLARE_METATYPE(QCMDQZTSecurityRecord)
