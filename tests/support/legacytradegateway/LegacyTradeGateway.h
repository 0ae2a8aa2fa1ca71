#pragma once

// A stand-in for the trade gateway of the standalone trade client, on 127.0.0.1 (ephemeral port, plain or TLS with
// a test CA). Each frame body is one KalMessage of "KalApiGateway.proto". The gateway shares its process with
// hvtradeapi, whose message classes are the only compiled copy of those schemas there, so it reaches the messages
// by name through the protobuf runtime's generated pool: the process must have hvtradeapi loaded.
//
// It records every envelope it receives and answers the login conversation from its script (user, role ids, role
// types and the account tree: per bound trading account its fund account, asset property, states and stock
// accounts), the logout, the heartbeat, the security-information query, orders (numbered from 1000), cancels, the
// fund query and transfers (accepted, 100000), unless a request kind is scripted otherwise. Replies may be delayed or
// sent twice; pushes, malformed frames and drops go out on request.
//
// Threads: answers are built on the peer's I/O thread, delayed ones sent from a thread of the gateway's own; every
// public function may be called from any thread.

#include "TestPeer.h"

#include <google/protobuf/message.h>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "../WaitBound.h"
#include <functional>
#include <memory>

namespace vextest {

class LegacyTradeGateway
{
public:
    struct Options
    {
        bool tls = false;
        bool autoReply = true;
        bool keepRecord = true;
    };

    // One bound trading account and what the gateway answers about it.
    struct Account
    {
        QString tradingAccount;
        QString fundAccount;
        QString assetProp = QStringLiteral("0");
        bool enabled = true; // the trading account's EnableStatus
        int fundEnableStatus = 1;
        QString clientId;
        QStringList stockAccounts;
    };

    // Reached by full name ("com.halvanesec.trellon.kal.model.KalMessage"); null when hvtradeapi is not loaded.
    static std::unique_ptr<google::protobuf::Message> newMessage(const std::string &fullName);
    // An envelope from protobuf text format, for example
    //   "MessageType: LoginReplyMsg LoginReply { RetCode: 1 }"; empty on a syntax error.
    static QByteArray envelope(const QString &text);
    static std::unique_ptr<google::protobuf::Message> parse(const QByteArray &body);
    // Reads a scalar along a dotted path of field names ("LoginParam.UserName"); empty when absent. A repeated
    // field is read at its index: "RoleReply.role[1].RoleType".
    static QString field(const google::protobuf::Message &message, const QString &path);
    // A text field in protobuf text format, quoted and escaped.
    static QString quoted(const QString &text);

    LegacyTradeGateway();
    explicit LegacyTradeGateway(const Options &options);
    ~LegacyTradeGateway();
    LegacyTradeGateway(const LegacyTradeGateway &) = delete;
    LegacyTradeGateway &operator=(const LegacyTradeGateway &) = delete;

    quint16 port() const;
    QString caFile() const;
    TestPeer &peer();

    // The login conversation's script. By default: role ids "13", one role of type 13, and one account
    // T001 / F001 with the stock accounts A001 and B001.
    void setRoleIds(const QString &roleIds);
    void setRoleTypes(const QList<int> &types);
    void setAccounts(const QList<Account> &accounts);
    // Builds the default answer to a request as the script says (empty for a kind it does not answer).
    QByteArray defaultReply(const google::protobuf::Message &request) const;

    void setAutoReply(bool on);
    // Replaces the answer to one request kind: the body sent (with the frame type of its MessageType), or an empty
    // array for silence.
    using Script = std::function<QByteArray(const google::protobuf::Message &request)>;
    void setScript(int requestKind, Script script);
    // Answers of one request kind go out after `ms` (0: at once), `copies` times each.
    void setDelay(int requestKind, int ms);
    void setCopies(int requestKind, int copies);

    QList<QByteArray> received(int kind) const;
    bool waitForRequest(int kind, int count = 1, int timeoutMs = vextest::waitBound()) const;

    // Unasked frames; the frame type is the envelope's MessageType unless given.
    void send(const QByteArray &body, int frameType = -1);
    void sendRaw(const QByteArray &bytes);
    void drop();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace vextest
