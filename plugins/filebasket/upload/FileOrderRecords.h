#pragma once

// The records that travel through the file-order pipeline: what one request line (or one algo create file)
// becomes after validation, and what becomes one row of a result file.

#include <TradeRecords.h>

#include <QString>
#include <QTypeInfo>
#include <QtGlobal>

#include <cstdint>
#include <type_traits>

namespace filebasket {

// File kinds on the order side; the cancel side numbers its two kinds 1 and 2.
enum FileKind : int32_t {
    FileKindOrder = 1,
    FileKindMarginOrder = 2,
    FileKindAlgoCreate = 3,
    FileKindAlgoCmd = 4,
};
enum CancelFileKind : int32_t {
    CancelFileKindCancel = 1,
    CancelFileKindMarginCancel = 2,
};

// An algo task creation or operation; texts are UTF-8, zero-terminated.
struct FileAlgoRequest
{
    char taskName[64];
    char custId[16];
    char fundAccount[64];
    char assetProp[128];
    int32_t marketId;
    char securityId[16];
    double price;
    double quantity;
    int32_t side;
    int32_t orderType;
    char algoName[64];
    int64_t origTaskNo;
    int32_t opType;
    int64_t startTime;
    int64_t endTime;
    char params[2048];
    // Unsigned as on the wire: generated numbers lie above 2^63.
    uint64_t taskClientNo;
    bool createAndRun;
    // The line's own sequence number, given at validation: what it is journalled under, since its task_client_no
    // may repeat another request's.
    uint64_t clientSeqNo;
};

// One request, created zero-filled for every line and copied with its bytes.
struct FileRequestRecord
{
    int32_t kind;
    char errorText[128];
    union {
        TSSingleEntrustField entrust; // order side, kinds 1 and 2
        FileAlgoRequest algo; // order side, kinds 3 and 4
        TSSingleCancellationField cancel; // cancel side
    } payload;
};

static_assert(std::is_trivially_copyable<FileRequestRecord>::value, "request records are copied with their bytes");

} // namespace filebasket

// Moved with memcpy when a queue grows, not element by element.
Q_DECLARE_TYPEINFO(filebasket::FileRequestRecord, Q_PRIMITIVE_TYPE);

namespace filebasket {

// Result row type codes.
enum ResultType : int32_t {
    ResultTypeOrder = 0,
    ResultTypeMarginOrder = 7,
    ResultTypeAlgoCreate = -1,
    ResultTypeAlgoCmd = -3,
};

// One row of an order-side result file. A default row reads as a rejected line (error code -1).
struct OrderResultRecord
{
    QString fileName;
    quint64 clientOrderId = 0;
    QString custId;
    QString fundAccount;
    QString securityCode;
    int32_t marketId = 0;
    QString orderId;
    int32_t status = 0;
    QString execType;
    int32_t errorCode = -1;
    QString errorInfo;
    int32_t type = ResultTypeOrder;
    QString assetProp;
    QString algoName;
    QString taskName;
    quint64 origTaskNo = 0;
};

// One row of a cancel-side result file (type 0 ordinary, 7 credit).
struct CancelResultRecord
{
    QString fileName;
    quint64 clientOrderId = 0;
    QString custId;
    QString fundAccount;
    quint64 orderId = 0;
    int32_t status = 0;
    QString origOrderId;
    QString execType;
    QString errorCode = QStringLiteral("-1");
    QString errorInfo;
    int32_t type = ResultTypeOrder;
};

} // namespace filebasket
