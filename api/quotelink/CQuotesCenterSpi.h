#pragma once

#include "QuoteApiRecords.h"

// Callbacks of the quote gateway client, implemented by its user. Every call but onMessageNotify runs
// on the client's single dispatcher thread, one at a time and in the order the frames arrived;
// onMessageNotify runs on the transport's notice thread. Records live only during the call. The int
// results are not used by the client.
class CQuotesCenterSpi
{
public:
    virtual int onLoginReply(const SMDLoginReply &reply) = 0;
    virtual int onSubReply(const SMDSubscribeReply &reply) = 0;
    virtual int onSnapshotRecord(const SSnapshotRecord &record) = 0;
    virtual int onOnebyoneRecord(const SOnebyoneRecord &record) = 0;
    virtual int onRecordsQryReply(const SMDRecordsQueryReply &reply) = 0;
    virtual void onMessageNotify(const QCMessageNotify &notice) = 0;
    virtual void onIssueContantQryReply(const QCQueryIssueConstantReply &reply) = 0;
    virtual void onIssueContantsQryReply(const QCQueryIssueConstantsReply &reply) = 0;
    virtual void onSubQztReply(const QCMDQZTSubscribeReply &reply) = 0;
    virtual void onQztRecordPush(const QCQZTSubscribeDataReply &reply) = 0;

protected:
    ~CQuotesCenterSpi() = default;
};
