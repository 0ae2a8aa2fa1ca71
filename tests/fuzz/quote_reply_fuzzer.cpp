// libFuzzer entry for the quote client's receive path: a frame body goes through the message, the decoder of
// its type and the record building to the callback object, all on this thread. The first input byte picks the
// message type written into the message, so that every type's decoder meets every body; the rest is the body.
// The callback object copies each record with its level arrays and list items, so a count that outruns its
// items is found by AddressSanitizer.

#include "CQuotelinkImp.h"
#include "KalMDGateway.pb.h"
#include "RecordingQuoteSpi.h"
#include "ReplyFuzzing.h"

namespace model = com::halvanesec::trellon::kal::model;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    fuzzing::logProtobufOnce();
    std::string body = fuzzing::retypedBody<model::MDMessage, model::MDGatewayMessageType>(
        data, size, &model::MDGatewayMessageType_descriptor);
    RecordingQuoteSpi spi;
    CQuotelinkImp::handleFrame(fuzzing::frameOver(body), &spi, fuzzing::replyLimits());
    CQuotelinkImp::handleFrame(fuzzing::frameOver(body), &spi, fuzzing::tightLimits());
    fuzzing::checkScanAgainstParser<model::MDMessage>(body, fuzzing::tightLimits());
    return 0;
}
