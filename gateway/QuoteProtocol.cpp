/*
 * Turns an MDMessage envelope into transport bytes and builds a fixed success reply for a known
 * request type. The two functions share no state: a caller passes a request to defaultQuoteReply
 * and, when a reply comes back, hands it to quoteFrame. Only the echoed ids come from the request;
 * the rest of a reply is constant for its type.
 */
#include "QuoteProtocol.h"

#include "FrameServer.h"

#include <string>

namespace vexgateway {

namespace model = com::halvanesec::trellon::kal::model;

QByteArray quoteFrame(const MDMessage &envelope)
{
    // The body is binary and may hold zero bytes, so its size is passed along with the pointer
    // below.
    const std::string body = envelope.SerializeAsString();
    return encodeFrame(
        static_cast<qint32>(envelope.messagetype()), QByteArray(body.data(), static_cast<int>(body.size())));
}

std::optional<MDMessage> defaultQuoteReply(const MDMessage &request)
{
    MDMessage reply;
    switch (request.messagetype()) {
    case model::MDLoginReqMsg: {
        reply.set_messagetype(model::MDLoginReplyMsg);
        auto *r = reply.mutable_mdloginreply();
        // Reading a sub-message the request lacks yields protobuf's default instance, so a missing
        // param gives an empty user id, not a failure.
        r->mutable_result()->set_user_id(request.mdloginrequest().param().user_id());
        r->mutable_result()->set_ret_value(1);
        r->set_login_status(1);
        r->set_sys_date("20260105");
        return reply;
    }
    case model::MDSubscribeReqMsg: {
        reply.set_messagetype(model::MDSubscribeReplyMsg);
        auto *r = reply.mutable_mdsubscribereply();
        r->mutable_result()->set_user_id(request.mdsubscribereq().param().user_id());
        r->mutable_result()->set_ret_value(1);
        r->set_sys_date("20260105");
        return reply;
    }
    // Only ret_value is set here; no user id is echoed.
    case model::MDRecordsQueryReqMsg:
        reply.set_messagetype(model::MDRecordsQueryReplyMsg);
        reply.mutable_mdrecordsqueryreply()->mutable_result()->set_ret_value(1);
        return reply;
    // Request and reply share this type, so a reply passed back in would be answered again.
    case model::MDHeartbeatMsg:
        reply.set_messagetype(model::MDHeartbeatMsg);
        reply.mutable_mdheartbeat()->mutable_param()->set_user_id(request.mdheartbeat().param().user_id());
        return reply;
    case model::QueryIssueConstantReqMsg:
        reply.set_messagetype(model::QueryIssueConstantReplyMsg);
        reply.mutable_queryissueconstantreply()->mutable_commonresult()->set_ret_value(1);
        reply.mutable_queryissueconstantreply()->mutable_issuereply()->mutable_issue()->set_kpmrsecurityid(
            request.queryissueconstantrequest().issueparam().kpmrsecurityid());
        return reply;
    case model::QueryIssueConstantsReqMsg:
        reply.set_messagetype(model::QueryIssueConstantsReplyMsg);
        reply.mutable_queryissueconstantsreply()->mutable_commonresult()->set_ret_value(1);
        return reply;
    case model::MDQZTSubscribeReqMsg:
        reply.set_messagetype(model::MDQZTSubscribeReplyMsg);
        reply.mutable_mdqztsubscribereply()->mutable_result()->set_ret_value(1);
        return reply;
    // Reply types land here too: a login reply gets no answer.
    default:
        return std::nullopt;
    }
}

} // namespace vexgateway
