// Parse of hvtradeapi envelopes as the receive path meets them: body bytes -> parsed KalMessage.
// The anchor is bench_tradelink's security-list parse, run beside it by scripts/bench.
#include <benchmark/benchmark.h>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

// Builds KalMessage bodies through protobuf reflection, then times turning the bytes back into
// messages. One benchmark parses a single reply with 10,000 orders, the other 1,000 separate
// pushes with one order apiece. Types and fields are looked up by name at run time, so a misspelt
// name compiles and fails only when the program runs. The replaced operator new raises this
// counter, which the benchmarks read just before and just after ParseFromString: making and
// destroying a message is timed but not counted.
static std::atomic<long> g_allocs{0};
// Counting replacements of the global allocator; kept out of line so that the compiler does not pair an inlined
// new with an inlined free and take them for a mismatch.
__attribute__((noinline)) void *operator new(std::size_t n)
{
    ++g_allocs;
    // malloc(0) may return null, which would pass for exhausted memory here, while new has to give
    // a real pointer even for size 0; hence at least one byte.
    if (void *p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
__attribute__((noinline)) void operator delete(void *p) noexcept { std::free(p); }
// The sized form is replaced as well, so that whichever form the compiler calls, memory from
// malloc goes back to free.
__attribute__((noinline)) void operator delete(void *p, std::size_t) noexcept { std::free(p); }

namespace gp = google::protobuf;
// The name must be the full name of a type whose generated code is linked in, as the lookup's
// result is used unchecked. The prototype stays with the factory; the empty message from New()
// belongs to the caller.
static std::unique_ptr<gp::Message> make(const char *name)
{
    const gp::Descriptor *d = gp::DescriptorPool::generated_pool()->FindMessageTypeByName(name);
    return std::unique_ptr<gp::Message>(gp::MessageFactory::generated_factory()->GetPrototype(d)->New());
}
// For this setter and the ones below, the field must exist and have the setter's own type:
// reflection aborts the process on a mismatch, such as setI on an int64 field.
static void setS(gp::Message *m, const char *f, const std::string &v) { m->GetReflection()->SetString(m, m->GetDescriptor()->FindFieldByName(f), v); }
static void setD(gp::Message *m, const char *f, double v) { m->GetReflection()->SetDouble(m, m->GetDescriptor()->FindFieldByName(f), v); }
static void setL(gp::Message *m, const char *f, long v) { m->GetReflection()->SetInt64(m, m->GetDescriptor()->FindFieldByName(f), v); }
static void setI(gp::Message *m, const char *f, int v) { m->GetReflection()->SetInt32(m, m->GetDescriptor()->FindFieldByName(f), v); }
static void setE(gp::Message *m, const char *f, int v) { m->GetReflection()->SetEnumValue(m, m->GetDescriptor()->FindFieldByName(f), v); }
// The parent keeps ownership of what this and add() return. A second call here gives the same
// submessage, whereas add() appends another element to a repeated field.
static gp::Message *sub(gp::Message *m, const char *f) { return m->GetReflection()->MutableMessage(m, m->GetDescriptor()->FindFieldByName(f)); }
static gp::Message *add(gp::Message *m, const char *f) { return m->GetReflection()->AddMessage(m, m->GetDescriptor()->FindFieldByName(f)); }

// The values depend on i alone, so the bodies are the same in each run. For i = 2001 the code is
// "600001", the price 11.5, the quantity 200, the entrustNo 102001 and the marketCode 2.
template <class Fill> static void order(gp::Message *o, int i, Fill &&)
{
    setS(o, "securityCode", std::to_string(600000 + i % 2000));
    setS(o, "securityName", "证券名称" + std::to_string(i % 2000));
    setD(o, "entrustPrice", 10.5 + i % 100);
    setD(o, "entrustQuantity", 100 * (1 + i % 50));
    setL(o, "entrustNo", 100000 + i);
    setD(o, "dealQuantity", 100);
    setD(o, "dealPrice", 10.5);
    setS(o, "dealStatusName", "部分成交");
    setS(o, "entrustTime", "093015");
    setS(o, "date", "20261218");
    setS(o, "dealStatus", "7");
    setE(o, "marketCode", 1 + i % 2);
    setS(o, "entrustBsCategoryFlag", "1");
    setD(o, "dealAmount", 1050);
    setD(o, "frozenAmount", 12.5);
    setE(o, "businessType", 1);
    setL(o, "transactTime", 1766050215000L + i);
    setE(o, "ordStatus", 7);
    setE(o, "orderType", 1);
    setE(o, "side", 1);
    setD(o, "leftQty", 100);
    setD(o, "cumQty", 100);
    setS(o, "kalOrderNo", "K" + std::to_string(100000 + i));
    setI(o, "position", i);
    setS(o, "stockAcc", "A123456789");
}

static std::string entrustReply()
{
    auto env = make("com.halvanesec.trellon.kal.model.KalMessage");
    setE(env.get(), "MessageType", 3024);
    gp::Message *reply = sub(env.get(), "QueryEntrustResponse");
    setS(sub(reply, "responseParams"), "fundAccount", "100200300");
    // Set by hand to the number of rows the loop adds; change the two together.
    setI(reply, "recordNum", 10000);
    for (int i = 0; i < 10000; ++i)
        order(add(reply, "innerEntrustResponse"), i, 0);
    return env->SerializeAsString();
}

static std::vector<std::string> orderPushes()
{
    std::vector<std::string> out;
    for (int i = 0; i < 1000; ++i) {
        auto env = make("com.halvanesec.trellon.kal.model.KalMessage");
        setE(env.get(), "MessageType", 3130);
        gp::Message *push = sub(env.get(), "TrellonTransactionPush");
        setI(push, "messageType", 2);
        gp::Message *o = add(push, "EntrustPush");
        order(o, i, 0);
        setS(o, "fundAccount", "100200300");
        setS(o, "tradeAccount", "T100200300");
        setS(o, "traderName", "trader");
        setS(o, "custId", "C100200300");
        setS(o, "uniqSeqId", "U" + std::to_string(i));
        setS(o, "userInfo", "trader");
        setS(o, "password", "ciphered-password-text");
        out.push_back(env->SerializeAsString());
    }
    return out;
}

static void BM_QueryEntrustReplyParse(benchmark::State &state)
{
    const std::string body = entrustReply();
    long allocs = 0;
    for (auto _ : state) {
        // A new message for each parse: a reused one would keep its strings and submessages for
        // the next parse and lower the allocation count.
        auto env = make("com.halvanesec.trellon.kal.model.KalMessage");
        const long before = g_allocs;
        if (!env->ParseFromString(body))
            state.SkipWithError("parse failed");
        allocs += g_allocs - before;
        benchmark::DoNotOptimize(env);
    }
    state.counters["allocs_per_msg"] = double(allocs) / state.iterations();
    state.counters["body_bytes"] = double(body.size());
    state.SetBytesProcessed(state.iterations() * int64_t(body.size()));
}
BENCHMARK(BM_QueryEntrustReplyParse)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_OrderPushParse1000(benchmark::State &state)
{
    const std::vector<std::string> bodies = orderPushes();
    long allocs = 0;
    size_t bytes = 0;
    for (const auto &b : bodies) bytes += b.size();
    for (auto _ : state) {
        for (const std::string &body : bodies) {
            auto env = make("com.halvanesec.trellon.kal.model.KalMessage");
            const long before = g_allocs;
            if (!env->ParseFromString(body))
                state.SkipWithError("parse failed");
            allocs += g_allocs - before;
            benchmark::DoNotOptimize(env);
        }
    }
    // Counters are per message but the reported time is per batch of 1000, so 3 ms means 3 us a
    // message. The divisor must follow the number of bodies orderPushes() makes.
    state.counters["allocs_per_msg"] = double(allocs) / (state.iterations() * 1000.0);
    state.counters["body_bytes"] = double(bytes) / 1000.0;
    state.SetBytesProcessed(state.iterations() * int64_t(bytes));
}
BENCHMARK(BM_OrderPushParse1000)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
