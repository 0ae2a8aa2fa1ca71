// Writes the seed corpus of the legacy_trade_reply fuzz target from what the standalone trade client's loopback
// gateway answers, from one envelope of every reply and push kind the client reads and from hostile bodies past
// the fuzz target's tight limits (lists, fields the schema does not declare, a cut tail). Run it again when the
// schemas change:
//   legacy_trade_seed_writer tests/fuzz/corpus/legacy_trade_reply
// A seed is the fuzz input: one byte that picks the kind (its position among the declared kinds), then the body.

#include "HostileBodies.h"
#include "LegacyTradeGateway.h"

#include <google/protobuf/descriptor.h>

#include <QDir>
#include <QFile>

#include <cstdio>

using vextest::LegacyTradeGateway;
using vextest::WirePiece;

namespace {

// The kind's position among the declared kinds: of `kind`, or of the body's own when it parses.
int kindIndex(const QByteArray &body, int kind)
{
    // The lookup goes by full name through the descriptors linked into this program. If the enum
    // is renamed or its generated code is left out, it yields null and no seed is written.
    const auto *kinds = google::protobuf::DescriptorPool::generated_pool()->FindEnumTypeByName(
        "com.halvanesec.trellon.kal.model.KalMessageType");
    if (!kinds)
        return -1;
    // A negative kind means that none was given, so 0 stays usable as a real one. The body's own
    // MessageType is then read, which needs a body that parses; a seed that is cut short has to
    // pass its kind.
    if (kind < 0) {
        std::unique_ptr<google::protobuf::Message> message = LegacyTradeGateway::parse(body);
        if (!message)
            return -1;
        kind = LegacyTradeGateway::field(*message, QStringLiteral("MessageType")).toInt();
    }
    // The position is returned, not the number, because the fuzz target uses the byte as an index
    // into the same list of declared values. A number such as 3024 would not fit in a byte. Where
    // two names share a number, the first is found, and the target turns it back into that same
    // number.
    for (int i = 0; i < kinds->value_count(); ++i)
        if (kinds->value(i)->number() == kind)
            return i;
    return -1;
}

bool write(const QString &dir, const QString &name, const QByteArray &body, int kind = -1)
{
    const int index = kindIndex(body, kind);
    QFile file(QDir(dir).filePath(name));
    // The order matters: open truncates, so it comes last. An empty body or an unknown kind
    // returns before that and leaves a seed from an earlier run as it was.
    if (body.isEmpty() || index < 0 || !file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // The target reads its body from the second byte on, so the kind goes in first. The target
    // takes it modulo the number of kinds, which leaves a valid position unchanged.
    file.putChar(char(index));
    file.write(body);
    return true;
}

// The gateway's default answer to a request given in text format.
QByteArray answer(const LegacyTradeGateway &gw, const QString &request)
{
    std::unique_ptr<google::protobuf::Message> parsed
        = LegacyTradeGateway::parse(LegacyTradeGateway::envelope(request));
    // A request that does not parse gives an empty body, which write refuses, so it shows up as a
    // seed short in the final count.
    return parsed ? gw.defaultReply(*parsed) : QByteArray();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    // A folder that cannot be made is noticed later: every open in write fails, the count stays 0
    // and the program returns 1.
    QDir().mkpath(dir);
    LegacyTradeGateway gw;
    // The account queries below ask for T001 and F001, so these values and the request texts have
    // to change together. The account is handed to the gateway before the first answer is taken.
    LegacyTradeGateway::Account account;
    account.tradingAccount = "T001";
    account.fundAccount = "F001";
    account.clientId = "C001";
    account.stockAccounts = QStringList { "A001", "B001", "C001" };
    gw.setAccounts({ account });
    gw.setRoleTypes({ 13, 2 });
    // Each write adds 1 when it succeeds and 0 when it fails, so one failure does not keep the
    // remaining seeds from being written.
    int written = 0;
    written += write(dir, "login-reply", answer(gw, "MessageType: LoginMsg LoginParam { UserName: \"u\" }"));
    written += write(dir, "login-refused",
        LegacyTradeGateway::envelope(
            "MessageType: LoginReplyMsg LoginReply { RetCode: -20001 RetErrorInfo: \"密码错误\" }"));
    written += write(dir, "logout-reply", answer(gw, "MessageType: LogoutMsg"));
    written += write(dir, "role-reply", answer(gw, "MessageType: RoleInfoMsg"));
    written += write(dir, "binding-reply",
        answer(
            gw, "MessageType: TradingAccBindingMsg UserTradingAccountBindingsParam { userParam { UserName: \"u\" } }"));
    written += write(dir, "trading-account-reply",
        answer(gw, "MessageType: TradingAccountQueryMsg TradingAccountParam { account: \"T001\" }"));
    written += write(dir, "fund-account-reply",
        answer(gw, "MessageType: FundAccountQueryMsg FundAccountParam { account: \"F001\" }"));
    written += write(dir, "stock-account-reply",
        answer(gw, "MessageType: StockAccountQueryMsg StockAccountParam { StockAccount { FundAccount: \"F001\" } }"));
    written
        += write(dir, "heartbeat-reply", answer(gw, "MessageType: BizHeartbeatMsg bizHeartbeat { UserName: \"u\" }"));
    written += write(dir, "security-info-reply", answer(gw, "MessageType: MdcSecurityInfoQueryMsg"));
    written
        += write(dir, "no-login", LegacyTradeGateway::envelope("MessageType: NoLoginMsg NoLogin { userName: \"u\" }"));
    written += write(dir, "entrust-reply",
        LegacyTradeGateway::envelope("MessageType: EntrustResponseMsg EntrustResponse { responseParams { errorCode: 1"
                                     " errorMessage: \"拒绝\" counterType: SPX_SPOT } entrustNo: 7 ordStatus: REJECTED"
                                     " ordRejReason: \"资金不足\" kalOrderNo: \"K1\" }"));
    written += write(dir, "credit-entrust-reply",
        LegacyTradeGateway::envelope("MessageType: CreditEntrustResponseMsg CreditEntrustResponse { entrustNo: 8"
                                     " positionEffect: POS_EFFECT_OPEN ordRejReason: \"r\" }"));
    written += write(dir, "cancel-reply",
        LegacyTradeGateway::envelope("MessageType: SingleCancellationResponseMsg SingleCancellationResponse {"
                                     " origEntrustNo: 7 ordStatus: CANCELED }"));
    written += write(dir, "fund-reply",
        LegacyTradeGateway::envelope("MessageType: QueryBalanceResponseMsg QueryBalanceResponse { availableT1: 5"
                                     " creditBalanceInfo { totalAssets: 9 } }"));
    // recordNum says 3 but only two items follow, the second of them empty. The target's callback
    // reads as many items as the record's recordNum says, so a 3 passed on over an array of two
    // would make it read items[2], past the end.
    written += write(dir, "stock-reply",
        LegacyTradeGateway::envelope("MessageType: StockQueryResponseMsg QueryStockResponse { recordNum: 3"
                                     " innerQueryStockResponse { securityCode: \"600000\" sharesLiabilityInfo {"
                                     " realTimeQty: 1 } } innerQueryStockResponse { } }"));
    written += write(dir, "entrust-query-reply",
        LegacyTradeGateway::envelope("MessageType: QueryEntrustResponseMsg QueryEntrustResponse { recordNum: 2"
                                     " innerEntrustResponse { entrustNo: 1 } innerEntrustResponse { entrustNo: 2 } }"));
    written += write(dir, "execution-query-reply",
        LegacyTradeGateway::envelope("MessageType: QueryExecutionResponseMsg QueryExecutionResponse { recordNum: 1"
                                     " executionResponse { entrustNo: 1 dealNo: \"D\" } }"));
    written += write(dir, "contract-query-reply",
        LegacyTradeGateway::envelope("MessageType: CreditContractInfoQueryResponseMsg CreditContractInfoQueryResponse {"
                                     " recordNum: 1 contractInfos { securityCode: \"600000\" closeOutFlag:"
                                     " CO_FLAG_CLOSED } }"));
    // Four pushes share one envelope, so a single input reaches the conversion of each. The empty
    // braces make a nested message present with all its fields at their defaults, which is not the
    // same as leaving it out.
    written += write(dir, "push-all",
        LegacyTradeGateway::envelope("MessageType: TrellonTransactionPushMsg TrellonTransactionPush { messageType: 5"
                                     " ExecutionPush { entrustNo: 1 } EntrustPush { entrustNo: 1 password: \"p\" }"
                                     " FundPush { fundAccount: \"F\" creditBalanceInfo { } } SharePush {"
                                     " securityCode: \"600000\" sharesLiabilityInfo { } } }"));
    written += write(dir, "push-contract",
        LegacyTradeGateway::envelope("MessageType: TrellonTransactionPushMsg TrellonTransactionPush { messageType: 6"
                                     " CreditContractInfoPush { fundAccount: \"F\" contractInfo { } } }"));
    written += write(dir, "transfer-reply",
        LegacyTradeGateway::envelope("MessageType: TransferReplyMsg TransferReply { error_code: 100000"
                                     " client_seq_id: 5 }"));
    // The count is wrong the other way round from stock-reply: data_length is 2 while three
    // records follow.
    written += write(dir, "transfer-query-reply",
        LegacyTradeGateway::envelope("MessageType: TransferQueryReplyMsg TransferQueryReply { data_length: 2"
                                     " record { serial_no: \"1\" } record { } record { } }"));
    written += write(dir, "all-fund-reply",
        LegacyTradeGateway::envelope("MessageType: AllFundReplyMsg AllFundReply { fund_info { partition_id: 1"
                                     " partition_name: \"普通\" } fund_info { } }"));
    // KalMessage: 54 the order query reply, 52 the position query reply (3 the list of each); 4 is not declared.
    // Every list is past the target's 16 items.
    using vextest::wire::body;
    // The hostile bodies start from this small valid reply, so that its MessageType still parses
    // and write can find the kind by itself.
    const QByteArray entrusts = LegacyTradeGateway::envelope(
        "MessageType: QueryEntrustResponseMsg QueryEntrustResponse { recordNum: 1 responseParams { errorCode: 0 } }");
    // The second list sits in the position reply although MessageType names the order query, so
    // the scan also meets a long list outside the reply that the type selects.
    written += write(dir, "hostile-two-lists",
        body(entrusts, { WirePiece { { 54 }, 3, true, 34 }, WirePiece { { 52 }, 3, true, 200 } }));
    // Protobuf keeps fields it does not know and writes them out again, so these are still in the
    // body after the target has parsed it, set its type and serialized it.
    written += write(dir, "hostile-undeclared-fields", body(entrusts, { WirePiece { {}, 4, false, 64 } }));
    // A group has no length in front, only a start and an end tag, so a reader has to walk through
    // its contents to get past it.
    written += write(dir, "hostile-undeclared-group", body(entrusts, { WirePiece { {}, 1, false, 64, 4 } }));
    written += write(dir, "hostile-undeclared-in-reply", body(entrusts, { WirePiece { { 54 }, 99, false, 96 } }));
    // The last byte, 0x0a, is the tag of field 1 with a length to follow (1 << 3 | 2), and the
    // body ends there. It therefore does not parse, and the kind is passed in. The target changes
    // the type only of a body that parses, so this one reaches the receive path as written.
    written += write(dir, "hostile-cut-tail", body(entrusts, { WirePiece { { 54 }, 3, true, 64 } }, "\x0a"), 3024);
    std::printf("%d seeds written to %s\n", written, argv[1]);
    // 29 is the number of write calls above, 24 ordinary seeds and 5 hostile ones. It has to
    // change with every seed added or removed, or a complete run reports failure.
    return written == 29 ? 0 : 1;
}
