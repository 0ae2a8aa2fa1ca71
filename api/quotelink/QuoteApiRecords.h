#pragma once

// Plain request and reply records of the quote gateway client (the market-data records are in
// QuoteRecords.h). Texts are NUL-terminated char arrays; the client fills reply texts through
// RecordText::fill (at most width - 1 bytes, cut on a UTF-8 character boundary). Records are 1-byte
// packed like every gateway record; never take the address of a non-char member.

#include "QuoteRecords.h"

#include <cstdint>

#pragma pack(push, 1)

// ---- Requests (filled by the caller) -----------------------------------------------------------

// One security of a subscription or records query. dataFilter: a DataFilterType value; 0 means that
// no filter was given and is rewritten to 1 (Snapshot) in the caller's array.
struct SMDSecurityItem
{
    char security_id[64];
    int32_t security_source; // 101, 102 or 103
    int32_t dataFilter;
};

struct SMDSubscribeReq
{
    int32_t count;
    SMDSecurityItem *items;
    char userId[64];
    char userName[64];
    int32_t subscribeType; // 1 subscribe, 2 unsubscribe
};

struct SMDRecordsQueryReq
{
    int32_t count;
    SMDSecurityItem *items;
};

// The login window puts the password here; the client never reads it and sends no password.
struct SMDLoginReq
{
    char password[64];
    char userId[64];
    char userName[64];
};

struct SMDHeartbeat
{
    char userId[64];
    char userName[64];
};

struct QCQueryIssueConstantReq
{
    char userId[64];
    char userName[64];
    char KPMRSecurityID[64];
    char MDDate[64];
};

struct QCQueryIssueConstantsReq
{
    char userId[64];
    char userName[64];
    const char *content; // NUL-terminated; null reads as empty
};

struct QCQZTSecurityItem
{
    int32_t marketCode;
    char securityCode[64];
};

struct QCMDQZTSubscribeReq
{
    char userId[64];
    char userName[64];
    int32_t count;
    QCQZTSecurityItem *items;
    int32_t QZTSubscribeOpType; // 1 subscribe, 2 cancel
};

// ---- Replies (filled by the client, valid during the callback only) ----------------------------

struct SMDLoginReply
{
    char sys_date[64];
    uint32_t login_status;
    uint32_t ret_value;
    char user_id[64];
    char err_message[64];
};

struct SMDSubscribeReply
{
    char sys_date[64];
    uint32_t ret_value;
    char user_id[64];
    char err_message[64];
};

struct QCQueryIssueConstantReply
{
    uint32_t ret_value;
    char user_id[64];
    char err_message[64];
    QCIssue issue;
    int32_t replyCode;
    char errMsg[64];
};

// items: count issues, owned by the client and freed when the callback has returned.
struct QCQueryIssueConstantsReply
{
    uint32_t ret_value;
    char user_id[64];
    char err_message[64];
    QCIssue *items;
    int32_t count;
    int32_t replyCode;
    char errMsg[64];
};

struct QCMDQZTSubscribeReply
{
    uint32_t ret_value;
    char user_id[64];
    char err_message[64];
};

// Exactly one record; the receiver may treat the reply as that record.
struct QCQZTSubscribeDataReply
{
    QCMDQZTSecurityRecord record;
};

// A transport notice: same layout as the transport's notice record.
struct QCMessageNotify
{
    int32_t msgType;
    char ip[1024];
    int32_t port;
    char text[1024];
};

#pragma pack(pop)
