#include "PasswordService.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QReadLocker>
#include <QWriteLocker>

namespace {

constexpr int kDefaultIterations = 100000;
constexpr int kSaltBytes = 16;
constexpr int kDigestBytes = 32;

// Equal length and content, in a time that does not depend on where they differ.
bool sameBytes(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (int i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return diff == 0;
}

} // namespace

PasswordService *PasswordService::GetInstance()
{
    static PasswordService instance;
    return &instance;
}

PasswordService::PasswordService()
    : m_iterations(kDefaultIterations)
{
}

PasswordService::~PasswordService()
{
    wipeSecret(m_digest);
}

void PasswordService::setIterations(int iterations)
{
    QWriteLocker locker(&m_lock);
    m_iterations = qMax(1, iterations);
}

QByteArray PasswordService::derive(const QString &password, const QByteArray &salt, int iterations) const
{
    QByteArray bytes = password.toUtf8();
    const QByteArray key
        = QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, bytes, salt, iterations, kDigestBytes);
    wipeSecret(bytes);
    return key;
}

void PasswordService::setPassword(const QString &password)
{
    QByteArray salt(kSaltBytes, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()), kSaltBytes / 4);
    int iterations;
    {
        QReadLocker locker(&m_lock);
        iterations = m_iterations;
    }
    // The slow part runs outside the lock.
    const QByteArray digest = derive(password, salt, iterations);
    QWriteLocker locker(&m_lock);
    m_salt = salt;
    m_digest = digest;
    m_digestIterations = iterations;
}

bool PasswordService::checkPassword(const QString &password) const
{
    QByteArray salt;
    QByteArray digest;
    int iterations;
    {
        QReadLocker locker(&m_lock);
        salt = m_salt;
        digest = m_digest;
        iterations = m_digestIterations;
    }
    if (digest.isEmpty())
        return false;
    return sameBytes(derive(password, salt, iterations), digest);
}

void PasswordService::clear()
{
    QWriteLocker locker(&m_lock);
    wipeSecret(m_digest);
    m_salt.clear();
    m_digestIterations = 0;
}

void wipeSecret(QString &text)
{
    if (!text.isDetached()) {
        text = QString();
        return;
    }
    text.fill(QChar(0));
    text.clear();
}

void wipeSecret(QByteArray &bytes)
{
    if (!bytes.isDetached()) {
        bytes = QByteArray();
        return;
    }
    bytes.fill('\0');
    bytes.clear();
}
