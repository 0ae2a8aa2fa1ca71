#pragma once

#include "CQuotesCenterSpi.h"

#include <QString>

// Request interface of the quote gateway client. Calling order: createQuotelink, registerSpi, init,
// connect, sendLoginReq, other requests, release. Misuse raises std::invalid_argument; a request without
// a transport (before init, after release) raises std::domain_error "netHandle is nullptr".
class CQuotelink
{
public:
    // What sendLoginReq, sendSubReq and sendRecordsQryReq return for a request the transport dropped (the link
    // went down meanwhile, the client is being released, or the gateway took no data for the transport's send
    // wait); 0 when it was handed on. The other requests log a drop.
    static constexpr int kNotSent = -1;

    // A new client, owned by the caller: release, then delete (deleting alone also releases it). Aborts when the
    // Protocol Buffers runtime does not match the version the schemas were generated with.
    static CQuotelink *createQuotelink();

    virtual void init(const QString &address, const QString &port, QString ipLookupUrl) = 0;
    virtual void registerSpi(CQuotesCenterSpi *spi) = 0;
    virtual void connect() = 0;
    virtual void release() = 0;
    virtual int sendLoginReq(const SMDLoginReq &req) = 0;
    // Reference-counted per security, source and filter: only the first subscriber and the last
    // unsubscriber reach the gateway. The caller's items with filter 0 are rewritten to filter 1.
    virtual int sendSubReq(const SMDSubscribeReq &req) = 0;
    virtual int sendRecordsQryReq(const SMDRecordsQueryReq &req) = 0;
    virtual void sendBizHeartBeatReq(const SMDHeartbeat &req) = 0;
    virtual void sendIssueContantQryReq(const QCQueryIssueConstantReq &req) = 0;
    virtual void sendIssueContantsQryReq(const QCQueryIssueConstantsReq &req) = 0;
    virtual void sendSubQztReq(const QCMDQZTSubscribeReq &req) = 0;

    CQuotelink() = default;
    CQuotelink(const CQuotelink &) = default;
    CQuotelink &operator=(const CQuotelink &) = default;
    virtual ~CQuotelink() = default;
};
