// libFuzzer entry for the standalone trade client's receive path: a frame body goes through the envelope, the
// routing by message type and the decoder of that type to a callback object or a waiting reply, all on this
// thread. The first input byte picks the type written into the envelope, so that every decoder meets every body;
// the rest is the body. The callback object reads every array a record points to, so a count that outruns its
// array is found by AddressSanitizer. The library's objects are compiled in (their symbols are hidden in
// hvtradeapi).

#include "CTradelinkImp.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/stubs/logging.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

namespace kal = com::halvanesec::trellon::kal::model;

std::size_t sink = 0;

template <std::size_t N> void readText(const char (&text)[N])
{
    sink += ::strnlen(text, N);
}

class ReadingSpi final : public CTradelinkSpi
{
public:
    void onMessageNotify(TCMessageNotify *n) override { readText(n->text); }
    void onLogoutReply(TCLogoutReply *r) override { readText(r->retErrorInfo); }
    void onNoLoginReply() override { ++sink; }
    void onQueryMDCSecurityInfoReply(TCMdcSecurityInfoReply *r) override
    {
        readText(r->retErrorInfo);
        for (int32_t i = 0; i < r->count; ++i)
            readText(r->items[i].stockName);
    }
    void onBizHeartbeatReply(TCBizHeartbeatReply *r) override
    {
        readText(r->userName);
        readText(r->kpmrSiteNo);
    }
    void onEntrustReply(TCEntrustReply *r) override { readText(r->ordRejReason); }
    void onSingleCancellationReply(TCSingleCancellationReply *r) override { readText(r->ordRejReason); }
    void onQueryFundReply(TCQueryFundReply *r) override { readText(r->head.errorMessage); }
    void onQueryStockReply(TCQueryStockReply *r) override
    {
        for (int32_t i = 0; i < r->recordNum; ++i)
            readText(r->items[i].securityCode);
    }
    void onQueryEntrustReply(TCQueryEntrustReply *r) override
    {
        for (int32_t i = 0; i < r->recordNum; ++i)
            readText(r->items[i].ordRejReason);
    }
    void onQueryExecutionReply(TCQueryExecutionReply *r) override
    {
        for (int32_t i = 0; i < r->recordNum; ++i)
            readText(r->items[i].dealNo);
    }
    void onEntrustPush(TCEntrustPush *p) override { readText(p->assetProp); }
    void onExecutionPush(TCExecutionPush *p) override { readText(p->assetProp); }
    void onFundPush(TCFundPush *p) override { readText(p->fundAccount); }
    void onSharePush(TCSharePush *p) override { readText(p->assetProp); }
    void onCreditEntrustReply(TCCreditEntrustReply *r) override { readText(r->ordRejReason); }
    void onQueryCreditContractInfoReply(TCQueryCreditContractInfoReply *r) override
    {
        for (int64_t i = 0; i < r->recordNum; ++i)
            readText(r->items[i].securityCode);
    }
    void onCreditContractInfoPush(TCCreditContractInfoPush *p) override { readText(p->contractInfo.securityCode); }
    void onTransferQueryReply(TCTransferQueryReply *r) override
    {
        for (uint32_t i = 0; i < r->dataLength; ++i)
            readText(r->items[i].transferRemark);
    }
    void onAllFundReply(TCAllFundReply *r) override
    {
        for (int32_t i = 0; i < r->count; ++i)
            readText(r->items[i].partitionName);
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
        const google::protobuf::EnumDescriptor *all = kal::KalMessageType_descriptor();
        for (int i = 0; i < all->value_count(); ++i)
            out.push_back(all->value(i)->number());
        return out;
    }();
    static ReadingSpi spi;
    static hvtradeapi::CTradelinkImp *client = [] {
        auto *c = new hvtradeapi::CTradelinkImp(); // lives for the process, as the fuzzer's inputs do
        c->setInlineDispatch(true);
        c->registerSpi(&spi);
        TCTradeApiSettings settings {};
        settings.maxRecordBytes = 64ull << 20; // within the fuzzer's memory limit, above any real reply
        c->applySettings(settings);
        return c;
    }();
    // A client with short lists, so that the scan before parsing and the parse of what it leaves meet every body.
    static hvtradeapi::CTradelinkImp *tight = [] {
        auto *c = new hvtradeapi::CTradelinkImp();
        c->setInlineDispatch(true);
        c->registerSpi(&spi);
        TCTradeApiSettings settings {};
        settings.maxRecordBytes = 64ull << 10;
        settings.maxListItems = 16;
        c->applySettings(settings);
        return c;
    }();
    std::string body(reinterpret_cast<const char *>(data + 1), size - 1);
    kal::KalMessage message;
    if (message.ParseFromString(body)) {
        message.set_messagetype(static_cast<kal::KalMessageType>(kinds[data[0] % kinds.size()]));
        body = message.SerializeAsString();
    }
    tagRecDataMessage frame {};
    frame.data = body.data();
    frame.length = static_cast<std::int32_t>(body.size());
    client->OnMsgDataReceived(frame);
    tight->OnMsgDataReceived(frame);
    return 0;
}
