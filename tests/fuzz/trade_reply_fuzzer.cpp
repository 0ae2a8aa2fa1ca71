// libFuzzer entry for the trade client's receive path: a frame body goes through the envelope, the handler of
// its type and the record building to the callback object, all on this thread. The first input byte picks the
// message type written into the envelope, so that every type's handler meets every body; the rest is the body.
// The callback object copies each record and every item of its list, so a count that outruns its items is
// found by AddressSanitizer.

#include "CTradelinkImp.h"
#include "RecordingSpi.h"
#include "ReplyFuzzing.h"
#include "ReplyHandlers.h"
#include "trade.pb.h"

namespace {

namespace model = com::halvanesec::trellon::plenwise::model;

RecordingSpi &callbacks()
{
    static RecordingSpi *const spi = [] {
        auto *created = new RecordingSpi;
        tradelink::detail::setRegisteredSpi(created);
        return created;
    }();
    return *spi;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    fuzzing::logProtobufOnce();
    RecordingSpi &spi = callbacks();
    spi.clear();
    std::string body
        = fuzzing::retypedBody<model::KalMessage, model::KalMessageType>(data, size, &model::KalMessageType_descriptor);
    CTradelinkImp::handleFrame(fuzzing::frameOver(body), fuzzing::replyLimits());
    spi.clear();
    CTradelinkImp::handleFrame(fuzzing::frameOver(body), fuzzing::tightLimits());
    spi.clear();
    fuzzing::checkScanAgainstParser<model::KalMessage>(body, fuzzing::tightLimits());
    return 0;
}
