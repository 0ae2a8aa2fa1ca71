// libFuzzer entry for the standalone market-data client's receive path: a frame body goes through the envelope,
// the handler of its kind and the record building to a callback object, all on this thread. The first input
// byte picks the kind written into the envelope, so that every handler meets every body; the rest is the body.
// The callback object reads every array a record points to, so a count that outruns its array is found by
// AddressSanitizer. The library's objects are compiled in (their symbols are hidden in hvmdapi).

#include "CQuotelinkImp.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/stubs/logging.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

namespace gateway = com::halvanesec::mdc::model::gateway;

double sink = 0;

template <typename Level> void readLevels(const Level *levels, int count)
{
    for (int i = 0; i < count; ++i) {
        sink += levels[i].Price;
        for (int k = 0; k < levels[i].detailCount; ++k)
            sink += levels[i].details[k];
    }
}

template <typename Block> void readBlock(const Block &block)
{
    readLevels(block.bids, block.bidCount);
    readLevels(block.asks, block.askCount);
}

template <typename Record> void readHeader(const Record &r)
{
    for (int i = 0; i < r.switchCount; ++i)
        sink += r.switches[i].Key;
    sink += double(std::string(r.SecurityID).size() + std::string(r.TradingPhaseCode).size());
}

class ReadingSpi final : public CMarketDataSpi
{
public:
    void onConnected() override { }
    void onDisconnected() override { }
    void onMDGwLoginReply(SMDGwLoginReply *r) override { sink += double(std::string(r->errMsg).size()); }
    void onMDGwLogoutReply(SMDGwReply *r) override { sink += double(std::string(r->errMessage).size()); }
    void onMDGwSubscribeReply(SMDGwReply *r) override { sink += double(std::string(r->userId).size()); }
    void onMDGwCancelSubscribeReply(SMDGwReply *r) override { sink += double(std::string(r->sysDate).size()); }
    void onSnapshotPush(SMDGwSnapshotRecord *r) override
    {
        readHeader(*r);
        readBlock(r->stock);
        readBlock(r->bond);
        readBlock(r->fund);
    }
    void onTickPush(SMDGwTickRecord *r) override
    {
        readHeader(*r);
        sink += double(std::string(r->commission.Side).size());
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The runtime's complaints (text that is not UTF-8) would be written for nearly every input.
    static const bool quiet = (google::protobuf::SetLogHandler(nullptr), true);
    (void)quiet;
    static const std::vector<int> kinds = [] {
        std::vector<int> out;
        const google::protobuf::EnumDescriptor *all = gateway::MDGatewayMessageType_descriptor();
        for (int i = 0; i < all->value_count(); ++i)
            out.push_back(all->value(i)->number());
        return out;
    }();
    std::string body(reinterpret_cast<const char *>(data + 1), size - 1);
    gateway::MDMessage message;
    if (message.ParseFromString(body)) {
        message.set_messagetype(static_cast<gateway::MDGatewayMessageType>(kinds[data[0] % kinds.size()]));
        body = message.SerializeAsString();
    }
    tagRecDataMessage frame {};
    frame.data = body.data();
    frame.length = static_cast<std::int32_t>(body.size());
    // Small enough for the fuzzer's memory limit, large enough that real pushes pass.
    vex::ReplyLimits limits;
    limits.maxRecordBytes = 64ull << 20;
    ReadingSpi spi;
    hvmdapi::CQuotelinkImp::handleFrameNow(frame, &spi, limits);
    // Short lists, so that the scan before parsing and the parse of what it leaves meet every body.
    vex::ReplyLimits tight;
    tight.maxRecordBytes = 64ull << 10;
    tight.maxListItems = 16;
    hvmdapi::CQuotelinkImp::handleFrameNow(frame, &spi, tight);
    return 0;
}
