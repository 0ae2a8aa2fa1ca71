// libFuzzer entry for the trade client's receive path: a frame body goes through the envelope, the handler of
// its type and the record building to the callback object, all on this thread. The first input byte picks the
// message type written into the envelope, so that every type's handler meets every body; the rest is the body.
// The callback object copies each record and every item of its list, so a count that outruns its items is
// found by AddressSanitizer.

#include "CTradelinkImp.h"
#include "IHvComModule.h"
#include "ProtobufLog.h"
#include "RecordingSpi.h"
#include "ReplyHandlers.h"
#include "ReplyLimits.h"
#include "trade.pb.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

namespace model = com::halvanesec::trellon::plenwise::model;

const std::vector<int> &messageTypes()
{
    static const std::vector<int> types = [] {
        std::vector<int> out;
        const google::protobuf::EnumDescriptor *all = model::KalMessageType_descriptor();
        for (int i = 0; i < all->value_count(); ++i)
            out.push_back(all->value(i)->number());
        return out;
    }();
    return types;
}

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
    // Runtime complaints about the bodies go to the log, as in the client, not to standard error each time.
    static const bool logged = (vex::installProtobufLogHandler(), true);
    (void)logged;
    RecordingSpi &spi = callbacks();
    spi.clear();
    std::string body(reinterpret_cast<const char *>(data + 1), size - 1);
    model::KalMessage envelope;
    if (envelope.ParseFromString(body)) {
        envelope.set_messagetype(static_cast<model::KalMessageType>(messageTypes()[data[0] % messageTypes().size()]));
        body = envelope.SerializeAsString();
    }
    tagRecDataMessage frame {};
    frame.data = body.data();
    frame.length = static_cast<std::int32_t>(body.size());
    // Small enough for the fuzzer's memory limit, large enough that real replies pass.
    vex::ReplyLimits limits;
    limits.maxRecordBytes = 64ull << 20;
    CTradelinkImp::handleFrame(frame, limits);
    spi.clear();
    return 0;
}
