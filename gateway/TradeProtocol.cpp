#include "TradeProtocol.h"

#include "FrameServer.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/reflection.h>

#include <QHash>

#include <string>
#include <vector>

namespace vexgateway {

using namespace com::halvanesec::trellon::plenwise::model;
using google::protobuf::FieldDescriptor;
using google::protobuf::Message;

namespace {

// Envelope field that carries each reply type's body.
const QHash<int, const char *> &replyFields()
{
    static const QHash<int, const char *> fields {
        { 101, "BizHeartbeat" },
        { 2003, "LoginReply" },
        { 2005, "LogoutReply" },
        { 2021, "FuncListQryReply" },
        { 2027, "MdcSecurityInfoReply" },
        { 2029, "TradingUserInfoUpdateReply" },
        { 2033, "ValidateFundAccPwdReply" },
        { 2035, "FundAccLoginResult" },
        { 2039, "StrategyApiConfigQryReply" },
        { 2504, "TransferReply" },
        { 2506, "TransferQueryReply" },
        { 2512, "NewSharesMatchingNoReply" },
        { 2514, "NewSharesWinningLotReply" },
        { 2516, "NewSharesPurchaseReply" },
        { 2520, "NewSharesInfoReply" },
        { 2522, "NewSharesPurchaseQuotaReply" },
        { 2703, "MaxOrderQtyQueryReply" },
        { 3006, "EntrustResponse" },
        { 3014, "SingleCancellationResponse" },
        { 3016, "QueryBalanceResponse" },
        { 3018, "QueryCreditBalanceResponse" },
        { 3020, "QueryFundAssetsResponse" },
        { 3022, "QueryStockResponse" },
        { 3024, "QueryEntrustResponse" },
        { 3028, "QueryExecutionResponse" },
        { 3030, "QueryEntrustResponse" },
        { 3032, "QueryStockResponse" },
        { 3135, "CreditSubjectsQueryResponse" },
        { 3137, "CustCreditInfoQueryResponse" },
        { 3139, "CreditContractInfoQueryResponse" },
        { 3141, "MarginSecuritiesLendingMinLimitQueryResponseMsg" },
        { 3143, "QueryFundAccRelationResponse" },
        { 3402, "AlgoTaskResponse" },
        { 3404, "AlgoOperateResponse" },
        { 3406, "QueryAlgoTaskResponse" },
        { 3412, "QueryAlgoStrategyTypeResponse" },
        { 3467, "BankSecTransferReply" },
        { 3469, "BankSecTransferCustBankQueryReply" },
        { 3471, "BankSecTransferQueryReply" },
        { 3203, "PortfolioReply" },
        { 3205, "PortfolioReply" },
        { 3207, "PortfolioReply" },
        { 3209, "PortfolioInfoReply" },
        { 3213, "PortfolioReply" },
        { 3215, "PortfolioReply" },
        { 3217, "PortfolioReply" },
        { 3219, "PortfolioDetailReply" },
        { 3221, "PortfolioInstanceReply" },
        { 3223, "PortfolioReply" },
        { 3225, "PortfolioInstanceReply" },
    };
    return fields;
}

// The one body the request carries (the set message field of the envelope).
const Message *requestBody(const KalMessage &request)
{
    const auto *reflection = request.GetReflection();
    std::vector<const FieldDescriptor *> set;
    reflection->ListFields(request, &set);
    for (const FieldDescriptor *field : set) {
        if (field->type() == FieldDescriptor::TYPE_MESSAGE)
            return &reflection->GetMessage(request, field);
    }
    return nullptr;
}

std::string seqIdOf(const KalMessage &request)
{
    const Message *body = requestBody(request);
    if (!body)
        return std::string();
    if (const FieldDescriptor *params = body->GetDescriptor()->FindFieldByName("requestParams")) {
        const Message &common = body->GetReflection()->GetMessage(*body, params);
        return common.GetReflection()->GetString(common, common.GetDescriptor()->FindFieldByName("clientSeqId"));
    }
    if (const FieldDescriptor *seq = body->GetDescriptor()->FindFieldByName("clientSeqId"))
        return body->GetReflection()->GetString(*body, seq);
    return std::string();
}

} // namespace

QByteArray tradeFrame(const KalMessage &envelope, quint16 flags)
{
    const std::string bytes = envelope.SerializeAsString();
    return encodeFrame(envelope.messagetype(), QByteArray(bytes.data(), int(bytes.size())), flags);
}

int tradeReplyTypeFor(int requestType)
{
    if (requestType == BizHeartbeatMsg)
        return BizHeartbeatMsg;
    if (requestType == MdcSecurityInfoQueryMsg)
        return MdcSecurityInfoReplyMsg;
    return replyFields().contains(requestType + 1) ? requestType + 1 : 0;
}

std::optional<KalMessage> defaultTradeReply(const KalMessage &request)
{
    const int type = tradeReplyTypeFor(request.messagetype());
    if (type == 0)
        return std::nullopt;
    KalMessage reply;
    reply.set_messagetype(static_cast<KalMessageType>(type));
    const FieldDescriptor *field = KalMessage::descriptor()->FindFieldByName(replyFields().value(type));
    Message *body = reply.GetReflection()->MutableMessage(&reply, field);
    const std::string seq = seqIdOf(request);
    if (const FieldDescriptor *params = body->GetDescriptor()->FindFieldByName("responseParams")) {
        Message *common = body->GetReflection()->MutableMessage(body, params);
        common->GetReflection()->SetString(common, common->GetDescriptor()->FindFieldByName("clientSeqId"), seq);
    } else if (const FieldDescriptor *seqField = body->GetDescriptor()->FindFieldByName("clientSeqId")) {
        body->GetReflection()->SetString(body, seqField, seq);
    }
    if (type == BizHeartbeatMsg)
        reply.mutable_bizheartbeat()->CopyFrom(request.bizheartbeat());
    return reply;
}

} // namespace vexgateway
