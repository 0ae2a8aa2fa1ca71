#include "TradeLogins.h"

#include "StringCipher.h"

#include <openssl/crypto.h>

#include <mutex>
#include <stdexcept>

namespace vexgateway {

namespace pb = com::halvanesec::trellon::plenwise::model;

namespace {

bool sameSecret(const QByteArray &a, const QByteArray &b)
{
    return a.size() == b.size() && CRYPTO_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

} // namespace

struct TradeLogins::Private
{
    StringCipher cipher;
    mutable std::mutex mutex;
    QSet<int> loggedIn;
};

TradeLogins::TradeLogins()
    : d(std::make_unique<Private>())
{
}

TradeLogins::~TradeLogins() = default;

bool TradeLogins::needsLogin(int requestType)
{
    switch (requestType) {
    case pb::LoginMsg:
    case pb::LogoutMsg:
    case pb::BizHeartbeatMsg:
    case pb::MdcSecurityInfoQueryMsg:
        return false;
    default:
        return true;
    }
}

KalMessage TradeLogins::noLoginReply(int requestType)
{
    KalMessage reply;
    reply.set_messagetype(pb::NoLoginMsg);
    reply.mutable_nologin()->set_reqmsgtype(requestType);
    return reply;
}

KalMessage TradeLogins::loginRefusedReply()
{
    KalMessage reply;
    reply.set_messagetype(pb::LoginReplyMsg);
    reply.mutable_loginreply()->set_retcode(1001);
    reply.mutable_loginreply()->set_reterrorinfo(QStringLiteral("用户名或密码错误").toStdString());
    return reply;
}

bool TradeLogins::logIn(int connection, const std::string &userName, const std::string &cipheredPassword,
    const QString &user, const QString &password)
{
    QByteArray plain;
    try {
        plain = d->cipher.decryptText(QByteArray::fromStdString(cipheredPassword));
    } catch (const std::exception &) {
        plain.clear(); // not a text the cipher wrote: no password matches it
    }
    const bool ok
        = QString::fromStdString(userName) == user && !plain.isEmpty() && sameSecret(plain, password.toUtf8());
    plain.fill('\0');
    if (!ok)
        return false;
    std::lock_guard<std::mutex> lock(d->mutex);
    d->loggedIn.insert(connection);
    return true;
}

KalMessage TradeLogins::logOut(int connection)
{
    forget(connection);
    KalMessage reply;
    reply.set_messagetype(pb::LogoutReplyMsg);
    reply.mutable_logoutreply()->set_retcode(0);
    return reply;
}

void TradeLogins::forget(int connection)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->loggedIn.remove(connection);
}

void TradeLogins::forgetAll()
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->loggedIn.clear();
}

bool TradeLogins::isLoggedIn(int connection) const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->loggedIn.contains(connection);
}

QSet<int> TradeLogins::loggedIn() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->loggedIn;
}

} // namespace vexgateway
