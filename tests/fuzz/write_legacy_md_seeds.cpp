// Writes the seed corpus of the legacy_md_reply fuzz target from what the standalone client's loopback gateway
// sends: each reply, snapshots of a stock, a bond and a fund with their books, both ticks and a heartbeat.
// Run it again when the schema changes:
//   legacy_md_seed_writer tests/fuzz/corpus/legacy_md_reply
// A seed is the fuzz input: one byte that picks the kind (its position among the declared kinds), then the body.

#include "LegacyMdGateway.h"

#include <google/protobuf/descriptor.h>

#include <QDir>
#include <QFile>

#include <cstdio>

using vextest::LegacyMdGateway;

namespace {

int kindIndex(const QByteArray &body)
{
    const auto *kinds = google::protobuf::DescriptorPool::generated_pool()->FindEnumTypeByName(
        "com.halvanesec.mdc.model.gateway.MDGatewayMessageType");
    std::unique_ptr<google::protobuf::Message> message = LegacyMdGateway::parse(body);
    if (!kinds || !message)
        return -1;
    const int kind = LegacyMdGateway::field(*message, QStringLiteral("MessageType")).toInt();
    for (int i = 0; i < kinds->value_count(); ++i)
        if (kinds->value(i)->number() == kind)
            return i;
    return -1;
}

bool write(const QString &dir, const QString &name, const QByteArray &body)
{
    const int index = kindIndex(body);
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
    std::printf("%d seeds written to %s\n", written, argv[1]);
    return written == 10 ? 0 : 1;
}
