/*
 * Tracks which connections are logged in and checks passwords, slowing down repeated failures.
 * logIn and checkPassword share one path, Private::check: refuse if the name is paused, decrypt,
 * compare, record the outcome; only logIn then marks the connection. The mutex guards the
 * logged-in set, the failure table and the pause settings. It is not recursive and the Private
 * functions lock it themselves, so callers must not hold it when calling them.
 */
#include "TradeLogins.h"

#include "StringCipher.h"

#include <openssl/crypto.h>

#include <QHash>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <stdexcept>

namespace vexgateway {

namespace pb = com::halvanesec::trellon::plenwise::model;

namespace {

// The lengths are compared first because CRYPTO_memcmp reads the same number of bytes from both
// buffers.
bool sameSecret(const QByteArray &a, const QByteArray &b)
{
    return a.size() == b.size() && CRYPTO_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

} // namespace

struct TradeLogins::Private
{
    using Clock = std::chrono::steady_clock;
    struct Failures
    {
        int count = 0;
        // The default lies at the clock's epoch, so a name that has not used up its free failures
        // is not paused.
        Clock::time_point retryAt {};
    };

    StringCipher cipher;
    mutable std::mutex mutex;
    QSet<int> loggedIn;
    // Holds names as the client sent them, whether or not such a user exists.
    QHash<QString, Failures> failures; // by user name as sent
    int freeFailures = 5;
    int firstPauseMs = 1000;

    bool paused(const QString &user)
    {
        std::lock_guard<std::mutex> lock(mutex);
        const auto it = failures.constFind(user);
        return it != failures.constEnd() && Clock::now() < it->retryAt;
    }
    void note(const QString &user, bool ok)
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (ok) {
            failures.remove(user);
            return;
        }
        if (failures.size() > 10000 && !failures.contains(user))
            failures.clear(); // names made up by the thousand must not grow the table without end
        Failures &f = failures[user];
        ++f.count;
        if (f.count >= freeFailures) {
            // With the defaults the fifth failure pauses for 1000 ms, the sixth for 2000 and the
            // ninth for 16000; the tenth would give 32000 and is cut to 30000. Capping the
            // doublings at 5 keeps the shift small however high the count goes.
            const int doublings = std::min(f.count - freeFailures, 5);
            const int pause = std::min(firstPauseMs << doublings, 30000);
            f.retryAt = Clock::now() + std::chrono::milliseconds(pause);
        }
    }
    bool check(const std::string &userName, const std::string &ciphered, const QString &user, const QString &password)
    {
        const QString name = QString::fromStdString(userName);
        // A refused attempt returns before note, so it neither counts as a failure nor lengthens
        // the pause. Even the right password is refused until the pause ends.
        if (paused(name))
            return false;
        QByteArray plain;
        try {
            plain = cipher.decryptText(QByteArray::fromStdString(ciphered));
        } catch (const std::exception &) {
            plain.clear(); // not a text the cipher wrote: no password matches it
        }
        // The empty test matters after a failed decryption: without it, an empty configured
        // password would match. It also means that an empty password cannot log in.
        const bool ok = name == user && !plain.isEmpty() && sameSecret(plain, password.toUtf8());
        // Wipes the decrypted password once the comparison has been made.
        plain.fill('\0');
        note(name, ok);
        return ok;
    }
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
    // Names the refused request's type, so the client can tell which request it was.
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
    // Runs before the lock below, because check locks the same mutex.
    if (!d->check(userName, cipheredPassword, user, password))
        return false;
    std::lock_guard<std::mutex> lock(d->mutex);
    d->loggedIn.insert(connection);
    return true;
}

bool TradeLogins::checkPassword(
    const std::string &userName, const std::string &cipheredPassword, const QString &user, const QString &password)
{
    return d->check(userName, cipheredPassword, user, password);
}

void TradeLogins::setFailurePause(int freeFailures, int firstPauseMs)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    // Values below 1 are raised to 1, so at least the first attempt is checked. Pauses already
    // running keep their end time.
    d->freeFailures = std::max(1, freeFailures);
    d->firstPauseMs = std::max(1, firstPauseMs);
}

// Acknowledged with code 0 even when the connection was not logged in.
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

// Clears only the logins; failure counts and pauses stay in force.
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

// Returns a snapshot that later logins and logouts do not change.
QSet<int> TradeLogins::loggedIn() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->loggedIn;
}

} // namespace vexgateway
