#pragma once

// The login conversation of a trade gateway: which connections are logged in, the credentials check, and the
// protocol's answers around it (a request before the login is refused, the logout is acknowledged).
//
// Threads: every function may be called from any thread.

#include "TradeProtocol.h"

#include <QSet>
#include <QString>

#include <memory>

namespace vexgateway {

class TradeLogins
{
public:
    TradeLogins();
    ~TradeLogins();
    TradeLogins(const TradeLogins &) = delete;
    TradeLogins &operator=(const TradeLogins &) = delete;

    // Everything but the login, the logout, the heartbeat and the public security list needs a login first.
    static bool needsLogin(int requestType);
    // The answer to a request that came before a login on its connection.
    static KalMessage noLoginReply(int requestType);
    // The answer to a login whose user or password is wrong.
    static KalMessage loginRefusedReply();

    // Logs the connection in when the request names `user` and carries `password` (as the client's cipher sends
    // it, compared in constant time); false, and the connection stays as it was, otherwise.
    //
    // Wrong passwords are slowed: after a few in a row for a user, that user's attempts are refused unchecked
    // until a pause has passed, a pause that doubles with each further failure up to half a minute; a right
    // password resets it.
    bool logIn(int connection, const std::string &userName, const std::string &cipheredPassword, const QString &user,
        const QString &password);
    // The same check for a request that only proves the password (the fund-password check), under the same
    // slowing; nobody is logged in by it.
    bool checkPassword(
        const std::string &userName, const std::string &cipheredPassword, const QString &user, const QString &password);
    // Failures in a row allowed before the pauses start, and the first pause (tests shorten it).
    void setFailurePause(int freeFailures, int firstPauseMs);
    // Logs the connection out and returns the logout's answer.
    KalMessage logOut(int connection);
    // A connection that closed.
    void forget(int connection);
    void forgetAll();

    bool isLoggedIn(int connection) const;
    QSet<int> loggedIn() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace vexgateway
