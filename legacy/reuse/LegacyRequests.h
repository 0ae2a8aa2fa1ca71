#pragma once

// Cancel requests of the older business-logic interface, laid out byte for byte as that interface reads them.
// Texts are NUL-terminated; bytes not named are zero.

#include <cstddef>
#include <cstdint>

// One cancel of the Kal side.
struct OmsCancelRequest
{
    char reserved0[1088];
    char fundAccount[64];
    char reserved1[256];
    char custFundAccount[64]; // the fund account again
    char tradeAccount[64];
    char userName[64];
    char stockAccount[64];
    char reserved2[32];
    uint64_t entrustNo;
    char clientSeqId[64]; // decimal text
};

#pragma pack(push, 1)

// One cancel of a plain-side batch. An all-zero record stands for an order that is no longer cancellable.
struct CancelRequest
{
    int64_t clientSeqId;
    char custId[64];
    char fundAccount[64];
    char stockAcc[64];
    int32_t requestKind; // always 2
    char tradeAccount[64];
    int32_t sideCode; // 2 for a reverse repo ("4"), else 1
    char reserved0[142];
    char flag[32]; // always "2"
    char reserved1[16];
    uint64_t entrustNo;
};

#pragma pack(pop)

struct CancelRequestList
{
    int count;
    CancelRequest *requests;
};

static_assert(sizeof(OmsCancelRequest) == 1768, "OmsCancelRequest");
static_assert(offsetof(OmsCancelRequest, fundAccount) == 1088 && offsetof(OmsCancelRequest, custFundAccount) == 1408
        && offsetof(OmsCancelRequest, tradeAccount) == 1472 && offsetof(OmsCancelRequest, userName) == 1536
        && offsetof(OmsCancelRequest, stockAccount) == 1600 && offsetof(OmsCancelRequest, entrustNo) == 1696
        && offsetof(OmsCancelRequest, clientSeqId) == 1704,
    "OmsCancelRequest offsets");
static_assert(sizeof(CancelRequest) == 470, "CancelRequest");
static_assert(offsetof(CancelRequest, custId) == 8 && offsetof(CancelRequest, fundAccount) == 72
        && offsetof(CancelRequest, stockAcc) == 136 && offsetof(CancelRequest, requestKind) == 200
        && offsetof(CancelRequest, tradeAccount) == 204 && offsetof(CancelRequest, sideCode) == 268
        && offsetof(CancelRequest, flag) == 414 && offsetof(CancelRequest, entrustNo) == 462,
    "CancelRequest offsets");
