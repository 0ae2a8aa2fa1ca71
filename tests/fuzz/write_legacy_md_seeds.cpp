// Writes the seed corpus of the legacy_md_reply fuzz target from what the standalone client's loopback gateway
// sends: each reply, snapshots of a stock, a bond and a fund with their books, both ticks and a heartbeat; and
// hostile bodies past the fuzz target's tight limits (lists, fields the schema does not declare, a cut tail).
// Run it again when the schema changes:
//   legacy_md_seed_writer tests/fuzz/corpus/legacy_md_reply
// A seed is the fuzz input: one byte that picks the kind (its position among the declared kinds), then the body.

#include "HostileBodies.h"
#include "LegacyMdGateway.h"

#include <google/protobuf/descriptor.h>

#include <QDir>
#include <QFile>

#include <cstdio>

using vextest::LegacyMdGateway;
using vextest::WirePiece;

namespace {

// The kind's position among the declared kinds: of `kind`, or of the body's own when it parses.
int kindIndex(const QByteArray &body, int kind)
{
    const auto *kinds = google::protobuf::DescriptorPool::generated_pool()->FindEnumTypeByName(
        "com.halvanesec.mdc.model.gateway.MDGatewayMessageType");
    if (!kinds)
        return -1;
    if (kind < 0) {
        std::unique_ptr<google::protobuf::Message> message = LegacyMdGateway::parse(body);
        if (!message)
            return -1;
        kind = LegacyMdGateway::field(*message, QStringLiteral("MessageType")).toInt();
    }
    for (int i = 0; i < kinds->value_count(); ++i)
        if (kinds->value(i)->number() == kind)
            return i;
    return -1;
}

bool write(const QString &dir, const QString &name, const QByteArray &body, int kind = -1)
{
    const int index = kindIndex(body, kind);
    QFile file(QDir(dir).filePath(name));
    if (body.isEmpty() || index < 0 || !file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.putChar(char(index));
    file.write(body);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(dir);
    const QString reply = "MessageType: %1 %2 { userId: \"u1\" retValue: 3 %3: \"refused\" sysDate: \"20260105\"%4 }";
    const QString subscribeTypes = " authSubscribe { SecurityIDSource: XSHG RecordType: Snapshot DataLevel: LevelTwo"
                                   " SecurityType: Stock } unAuthSubscribe { }";
    int written = 0;
    written += write(dir, "login-reply",
        LegacyMdGateway::envelope(reply.arg("MDGwLoginReplyMsg", "MDGwLoginReply", "errMsg", " loginStatus: 1")));
    written += write(dir, "subscribe-reply",
        LegacyMdGateway::envelope(
            reply.arg("MDGwSubscribeReplyMsg", "MDGwSubscribeReply", "errMessage", subscribeTypes)));
    written += write(dir, "cancel-reply",
        LegacyMdGateway::envelope(
            reply.arg("MDGwCancelSubscribeReplyMsg", "MDGwCancelSubscribeReply", "errMessage", "")));
    written += write(dir, "logout-reply",
        LegacyMdGateway::envelope(reply.arg("MDGwLogoutReplyMsg", "MDGwLogoutReply", "errMessage", "")));
    written += write(dir, "snapshot-stock", LegacyMdGateway::snapshot("600000", 10, 5, 1));
    const QString other
        = "MessageType: MDRecordPushMsg MDRecordPush { record { RecordType: Snapshot SecurityID: \"%1\""
          " SecuritySwitch { Key: 1 Value: true } %2 { LastPx: 101.5 BuyEntry { Price: 101.4"
          " Buy1OrderDetail: 10 } SellEntry { Price: 101.6 Sell1OrderDetail: 20 Sell1OrderDetail: 30 } }"
          " IndexRecord { LastPx: 3000 } } }";
    written += write(dir, "snapshot-bond", LegacyMdGateway::envelope(other.arg("019740", "BondRecord")));
    written += write(dir, "snapshot-fund", LegacyMdGateway::envelope(other.arg("510300", "FundRecord")));
    written += write(dir, "tick-transaction", LegacyMdGateway::tick("600000", 2, 1));
    written += write(dir, "tick-commission", LegacyMdGateway::tick("600000", 3, 2));
    written += write(dir, "heartbeat", LegacyMdGateway::heartbeat());
    // MDMessage: 104 the subscribe reply (5 and 6 its lists), 8 the push, 2 its record (56 the switches, 101
    // the stock block, 80 its bid levels); 10 is not declared. Every list is past the target's 16 items.
    using vextest::wire::body;
    const QByteArray subscribe
        = LegacyMdGateway::envelope("MessageType: MDGwSubscribeReplyMsg MDGwSubscribeReply { userId: \"u\" }");
    const QByteArray login
        = LegacyMdGateway::envelope("MessageType: MDGwLoginReplyMsg MDGwLoginReply { userId: \"u\" }");
    const QByteArray push = LegacyMdGateway::envelope(
        "MessageType: MDRecordPushMsg MDRecordPush { record { RecordType: Snapshot SecurityID: \"600000\" } }");
    written += write(dir, "hostile-reply-two-lists",
        body(subscribe, { WirePiece { { 104 }, 5, true, 34 }, WirePiece { { 104 }, 6, true, 200 } }));
    written += write(dir, "hostile-push-switches-then-book",
        body(push, { WirePiece { { 8, 2 }, 56, true, 34 }, WirePiece { { 8, 2, 101 }, 80, true, 200 } }));
    written += write(dir, "hostile-undeclared-fields", body(login, { WirePiece { {}, 10, false, 64 } }));
    written += write(dir, "hostile-undeclared-group", body(login, { WirePiece { {}, 1, false, 64, 10 } }));
    written += write(dir, "hostile-cut-tail", body(login, { WirePiece { { 104 }, 5, true, 64 } }, "\x0a"), 302);
    std::printf("%d seeds written to %s\n", written, argv[1]);
    return written == 15 ? 0 : 1;
}
