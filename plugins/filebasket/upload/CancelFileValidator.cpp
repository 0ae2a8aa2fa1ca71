#include "CancelFileValidator.h"

#include "OrderFileValidator.h"

#include <RecordText.h>
#include <StoredOrder.h>
#include <VexBizLogic.h>
#include <VexBusinessData.h>
#include <VexComUtils.h>

#include <QDebug>

#include <cstring>

namespace filebasket {

namespace {

// N is deduced from the array, so the target has to be a real char array member; a pointer would
// not compile. The length is passed on explicitly, so the copy does not depend on a terminator in
// the bytes.
template <std::size_t N> void fillLatin1(char (&member)[N], const QString &text)
{
    const QByteArray bytes = text.toLatin1();
    RecordText::fill(member, bytes.constData(), std::size_t(bytes.size()));
}

// Puts the same message into the result (as QString) and the request record (as UTF-8 in a fixed
// buffer). It returns false so that a check can fail and leave in one statement.
bool reject(CancelResultRecord &result, FileRequestRecord &record, const QString &message)
{
    result.errorInfo = message;
    const QByteArray bytes = message.toUtf8();
    RecordText::fill(record.errorText, bytes.constData(), std::size_t(bytes.size()));
    return false;
}

bool checkLine(const QString &line, int lineIndex, const QFileInfo &fileInfo, CancelResultRecord &result,
    FileRequestRecord &record, int kind, bool margin)
{
    result.fileName = fileInfo.completeBaseName();
    result.type = margin ? ResultTypeMarginOrder : ResultTypeOrder;
    // Clears what an earlier line may have left when the caller reuses the record; the fields
    // below are written one by one and would otherwise mix with old values.
    std::memset(&record.payload, 0, sizeof record.payload);
    record.errorText[0] = 0;
    record.kind = margin ? CancelFileKindMarginCancel : CancelFileKindCancel;
    // record.kind was just set to the kind this check stands for, so the comparison is between the
    // caller's kind and that one.
    if (kind != record.kind)
        return reject(result, record, QStringLiteral("资金账户属性错误，filetype:%1").arg(kind));
    const QStringList &columns = margin ? marginCancelFileColumns() : cancelFileColumns();
    // Empty parts are kept: "a,b,c,d," gives five fields with an empty last one and passes the
    // ordinary count, while "a,b,c,d" gives four and is refused. Quotes have no meaning here, so a
    // comma inside a value shifts the count.
    const QStringList fields = line.split(QLatin1Char(','));
    if (lineIndex == 0) {
        if (fields.size() != columns.size())
            return reject(result, record,
                QStringLiteral("标题数量有误，应有%1，实际为%2").arg(columns.size()).arg(fields.size()));
        // Names must match exactly and in order, since the data lines are read by position.
        for (int i = 0; i < columns.size(); ++i) {
            if (fields.at(i) != columns.at(i))
                return reject(result, record,
                    QStringLiteral("标题有误，应为") + columns.at(i) + QStringLiteral("，实际为") + fields.at(i));
        }
        return true;
    }
    if (fields.size() != columns.size())
        return reject(
            result, record, QStringLiteral("内容数量有误，应有%1，实际为%2").arg(columns.size()).arg(fields.size()));
    // The first four columns are mandatory. client_order_id and, for margin files, asset_prop may
    // be empty but still need their commas.
    for (int i = 0; i < 4; ++i) {
        if (fields.at(i).isEmpty())
            return reject(
                result, record, QStringLiteral("第%1行 ").arg(lineIndex) + columns.at(i) + QStringLiteral("为空"));
    }
    // Runs before any field is copied, so a refusal here leaves the request zeroed. Column 4 is
    // left out because it is parsed as a number below.
    const QString unsendable = unsendableText(fields, columns, { 0, 1, 2, 3 }, lineIndex);
    if (!unsendable.isEmpty())
        return reject(result, record, unsendable);
    TSSingleCancellationField &req = record.payload.cancel;
    fillLatin1(req.requestParams.custId, fields.at(0));
    fillLatin1(req.requestParams.fundAccount, fields.at(1));
    fillLatin1(req.requestParams.stockAcc, fields.at(2));
    fillLatin1(req.origEntrustNo, fields.at(3));
    req.requestParams.assetProp[0] = margin ? '7' : '0';
    VexComUtils *ids = VexComUtils::GetInstance();
    // This sequence number is drawn for each line that gets this far, even if a later check
    // refuses it; gaps in the sequence are therefore normal.
    RecordText::fill(req.requestParams.clientSeqId, QByteArray::number(ids->GetClientSeqID()).toStdString());
    const QString &clientOrderId = fields.at(4);
    if (clientOrderId.isEmpty()) {
        // Without an order number from the file a second sequence number is drawn, so clientSeqId
        // and kalOrderNo come from separate calls.
        RecordText::fill(req.kalOrderNo, QByteArray::number(ids->GetClientSeqID()).toStdString());
    } else {
        bool ok = false;
        const qulonglong value = clientOrderId.toULongLong(&ok);
        // Zero, signs that make the value negative, letters and values beyond 64 bits all end
        // here.
        if (!ok || value == 0)
            return reject(result, record,
                QStringLiteral("client_order_id应为不超过uint64(即18446744073709551616)的正整数。现在为：")
                    + clientOrderId);
        // Written back from the parsed number, not from the text, so "007" is sent as "7".
        RecordText::fill(req.kalOrderNo, QByteArray::number(value).toStdString());
    }
    qDebug() << "运行到检测资金账号是否一致";
    const QString &fundAccount = fields.at(1);
    VexBusinessData *store = VexBusinessData::GetInstance();
    // Membership is tested before the type is asked for, so an account outside the login gets its
    // own message instead of one about a wrong type.
    if (!store->GetAllFundAccounts().contains(fundAccount))
        return reject(result, record, QStringLiteral("资金账户与用户登录不符，账号为") + fundAccount);
    const int type = store->GetFundAccountType(fundAccount);
    if (!margin && type != TSFundAccountType_SPOT)
        return reject(result, record, QStringLiteral("资金账户不是现货账户，账号为") + fundAccount);
    if (margin && type != TSFundAccountType_CREDIT)
        return reject(result, record, QStringLiteral("资金账户不是信用账户，账号为") + fundAccount);
    // An empty asset_prop is accepted because assetProp was already set from the margin flag. Text
    // that is no number converts to 0 and is refused like any other value but 7.
    if (margin && !fields.at(5).isEmpty() && fields.at(5).toInt() != 7)
        return reject(result, record, QStringLiteral("资产账户属性字段不正确:") + fields.at(5));
    completeCancelRequest(req);
    return true;
}

} // namespace

const QStringList &cancelFileColumns()
{
    static const QStringList columns { QStringLiteral("cust_id"), QStringLiteral("fund_account_id"),
        QStringLiteral("account_id"), QStringLiteral("origOrdID"), QStringLiteral("client_order_id") };
    return columns;
}

// Built by extending the ordinary list, so indexes 0 to 4 mean the same in both; checkLine depends
// on that for its fixed positions. asset_prop is index 5.
const QStringList &marginCancelFileColumns()
{
    static const QStringList columns = cancelFileColumns() + QStringList { QStringLiteral("asset_prop") };
    return columns;
}

bool checkCancelLine(const QString &line, int lineIndex, const QFileInfo &fileInfo, CancelResultRecord &result,
    FileRequestRecord &record, int kind)
{
    return checkLine(line, lineIndex, fileInfo, result, record, kind, false);
}

bool checkMarginCancelLine(const QString &line, int lineIndex, const QFileInfo &fileInfo, CancelResultRecord &result,
    FileRequestRecord &record, int kind)
{
    return checkLine(line, lineIndex, fileInfo, result, record, kind, true);
}

// Expects requestParams.fundAccount and origEntrustNo to be set, since they are the key of the
// lookup. marketCode, businessType and side are overwritten with those of the order found.
void completeCancelRequest(TSSingleCancellationField &request)
{
    VexBusinessData *store = VexBusinessData::GetInstance();
    // strnlen bounds the read to the array, as a value that fills it completely has no terminator.
    const QString fundAccount = QString::fromUtf8(request.requestParams.fundAccount,
        int(strnlen(request.requestParams.fundAccount, sizeof request.requestParams.fundAccount)));
    const QString entrustNo
        = QString::fromUtf8(request.origEntrustNo, int(strnlen(request.origEntrustNo, sizeof request.origEntrustNo)));
    TSEntrustEntityField order {};
    // Every type other than spot is looked up on the credit side. checkLine has already narrowed
    // the type to spot or credit before it calls this.
    const bool credit = store->GetFundAccountType(fundAccount) != TSFundAccountType_SPOT;
    storedOrderOfAccount(credit, fundAccount, entrustNo, order);
    const QByteArray feature = VexBizLogic::GetInstance()->getClientFeatureCode().toUtf8();
    RecordText::fill(request.requestParams.clientFeatureCode, feature.constData(), std::size_t(feature.size()));
    const TSTradingUserInfoField &user = store->GetLoginAccount();
    RecordText::fill(request.requestParams.traderName, user.UserName, strnlen(user.UserName, sizeof user.UserName));
    request.marketCode = order.marketCode;
    request.businessType = order.businessType;
    request.side = order.side;
}

} // namespace filebasket
