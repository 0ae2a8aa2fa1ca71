// libFuzzer entry for the quote client's receive path: a frame body goes through the message, the decoder of
// its type and the record building to the callback object, all on this thread. The first input byte picks the
// message type written into the message, so that every type's decoder meets every body; the rest is the body.
// The callback object copies each record with its level arrays and list items, so a count that outruns its
// items is found by AddressSanitizer.

#include "CQuotelinkImp.h"
#include "IHvComModule.h"
#include "KalMDGateway.pb.h"
#include "ProtobufLog.h"
#include "RecordingQuoteSpi.h"
#include "ReplyLimits.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

namespace model = com::halvanesec::trellon::kal::model;

const std::vector<int> &messageTypes()
{
    static const std::vector<int> types = [] {
        std::vector<int> out;
        const google::protobuf::EnumDescriptor *all = model::MDGatewayMessageType_descriptor();
        for (int i = 0; i < all->value_count(); ++i)
            out.push_back(all->value(i)->number());
        return out;
    }();
    return types;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    // Runtime complaints about the bodies go to the log, as in the client, not to standard error each time.
    static const bool logged = (vex::installProtobufLogHandler(), true);
    (void)logged;
    std::string body(reinterpret_cast<const char *>(data + 1), size - 1);
    model::MDMessage message;
    if (message.ParseFromString(body)) {
        message.set_messagetype(
            static_cast<model::MDGatewayMessageType>(messageTypes()[data[0] % messageTypes().size()]));
        body = message.SerializeAsString();
    }
    tagRecDataMessage frame {};
    frame.data = body.data();
    frame.length = static_cast<std::int32_t>(body.size());
    // Small enough for the fuzzer's memory limit, large enough that real replies pass.
    vex::ReplyLimits limits;
    limits.maxRecordBytes = 64ull << 20;
    RecordingQuoteSpi spi;
    CQuotelinkImp::handleFrame(frame, &spi, limits);
    return 0;
}
