#pragma once

#include <QByteArray>
#include <QObject>
#include <QReadWriteLock>
#include <QString>

// Keeps what the client needs to check a typed password locally (screen lock, password change) after login:
// a salted, slow digest (PBKDF2-HMAC-SHA256 over a fresh random salt), never the password or a plain digest.
// Callable from any thread.
class PasswordService : public QObject
{
    Q_OBJECT

public:
    static PasswordService *GetInstance();

    void setPassword(const QString &password);
    // False for every input until setPassword was called, the empty text included.
    bool checkPassword(const QString &password) const;
    // Forgets the kept digest (at log-out).
    void clear();

    // Iterations of the key derivation; lower only in tests.
    void setIterations(int iterations);

    PasswordService();
    ~PasswordService() override;

private:
    QByteArray derive(const QString &password, const QByteArray &salt, int iterations) const;

    mutable QReadWriteLock m_lock;
    QByteArray m_salt;
    QByteArray m_digest;
    int m_iterations;
    int m_digestIterations = 0;
};

// Overwrites the characters of a text that held a secret before dropping it. Copies made elsewhere are not
// reached; call it on the last holder (a line edit's text, a member) once the secret has been used.
void wipeSecret(QString &text);
void wipeSecret(QByteArray &bytes);
