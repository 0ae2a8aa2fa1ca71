/*
 * Each callback passes its record to keep(), which appends it to the matching list under one
 * mutex. Tests name a public list but read it through count(), at() or noticeTypes(), which take
 * the same mutex, because a list may grow on a client thread at any moment.
 */
#pragma once

// Callback object for the quote-client tests: keeps a copy of every record it is handed, under a lock,
// because the client calls it on its dispatcher and notice threads.

#include "CQuotesCenterSpi.h"

#include <functional>
#include <mutex>
#include <string>
#include <vector>

// The reply only points to its items, so they are copied into a vector of their own and stay
// readable after the callback returns.
struct IssuesCopy
{
    int count = 0;
    std::vector<QCIssue> items;
    int replyCode = 0;
};

class RecordingQuoteSpi : public CQuotesCenterSpi
{
public:
    int onLoginReply(const SMDLoginReply &r) override { return keep(logins, r); }
    int onSubReply(const SMDSubscribeReply &r) override { return keep(subReplies, r); }
    int onSnapshotRecord(const SSnapshotRecord &r) override { return keep(snapshots, r); }
    int onOnebyoneRecord(const SOnebyoneRecord &r) override { return keep(ticks, r); }
    int onRecordsQryReply(const SMDRecordsQueryReply &r) override { return keep(queryReplies, r); }
    void onMessageNotify(const QCMessageNotify &n) override
    {
        // keep() has released the mutex by the time onNotice runs, so the handler may read the
        // lists or call the client without deadlocking on it.
        keep(notices, n.msgType);
        if (onNotice)
            onNotice(n.msgType);
    }
    void onIssueContantQryReply(const QCQueryIssueConstantReply &r) override { keep(issueReplies, r); }
    void onIssueContantsQryReply(const QCQueryIssueConstantsReply &r) override
    {
        IssuesCopy copy;
        copy.count = r.count;
        // A null pointer gives an empty vector whatever the count says; count itself is stored as
        // reported, so the two can differ.
        copy.items.assign(r.items, r.items + (r.items ? r.count : 0));
        copy.replyCode = r.replyCode;
        keep(issuesReplies, copy);
    }
    void onSubQztReply(const QCMDQZTSubscribeReply &r) override { keep(qztReplies, r); }
    void onQztRecordPush(const QCQZTSubscribeDataReply &r) override { keep(qztRecords, r); }

    template <typename T> std::size_t count(const std::vector<T> &list) const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return list.size();
    }
    // Returns a copy, since a reference could dangle once the vector grows; an index past the end
    // throws std::out_of_range.
    template <typename T> T at(const std::vector<T> &list, std::size_t i) const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return list.at(i);
    }
    std::vector<int> noticeTypes() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return notices;
    }

    // Runs on the notice thread after the notice is kept; set it before the client connects.
    std::function<void(int type)> onNotice;

    mutable std::mutex mutex;
    std::vector<SMDLoginReply> logins;
    std::vector<SMDSubscribeReply> subReplies;
    std::vector<SSnapshotRecord> snapshots;
    std::vector<SOnebyoneRecord> ticks;
    std::vector<SMDRecordsQueryReply> queryReplies;
    std::vector<int> notices;
    std::vector<QCQueryIssueConstantReply> issueReplies;
    std::vector<IssuesCopy> issuesReplies;
    std::vector<QCMDQZTSubscribeReply> qztReplies;
    std::vector<QCQZTSubscribeDataReply> qztRecords;

private:
    // The 1 it returns doubles as the return value of the int callbacks; the void ones ignore it.
    template <typename T> int keep(std::vector<T> &list, const T &value)
    {
        std::lock_guard<std::mutex> lock(mutex);
        list.push_back(value);
        return 1;
    }
};
