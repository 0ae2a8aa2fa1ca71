// Writes the seed corpus of the legacy_trade_reply fuzz target from what the standalone trade client's loopback
// gateway answers and from one envelope of every reply and push kind the client reads. Run it again when the
// schemas change:
//   legacy_trade_seed_writer tests/fuzz/corpus/legacy_trade_reply
// A seed is the fuzz input: one byte that picks the kind (its position among the declared kinds), then the body.

#include "LegacyTradeGateway.h"

#include <google/protobuf/descriptor.h>

#include <QDir>
#include <QFile>

#include <cstdio>

using vextest::LegacyTradeGateway;

namespace {

int kindIndex(const QByteArray &body)
{
    const auto *kinds = google::protobuf::DescriptorPool::generated_pool()->FindEnumTypeByName(
        "com.halvanesec.trellon.kal.model.KalMessageType");
    std::unique_ptr<google::protobuf::Message> message = LegacyTradeGateway::parse(body);
    if (!kinds || !message)
        return -1;
    const int kind = LegacyTradeGateway::field(*message, QStringLiteral("MessageType")).toInt();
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

// The gateway's default answer to a request given in text format.
QByteArray answer(const LegacyTradeGateway &gw, const QString &request)
{
    std::unique_ptr<google::protobuf::Message> parsed
        = LegacyTradeGateway::parse(LegacyTradeGateway::envelope(request));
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
    QDir().mkpath(dir);
    LegacyTradeGateway gw;
    LegacyTradeGateway::Account account;
    account.tradingAccount = "T001";
    account.fundAccount = "F001";
    account.clientId = "C001";
    account.stockAccounts = QStringList { "A001", "B001", "C001" };
    gw.setAccounts({ account });
    gw.setRoleTypes({ 13, 2 });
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
    std::printf("%d seeds written to %s\n", written, argv[1]);
    return written == 11 ? 0 : 1;
}
