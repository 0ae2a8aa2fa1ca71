#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// The remembered login password of "config/config.ini" (Login/password), kept in the enciphered form of the
// trade gateway client's string cipher. The key and initial block are the settings "tradelink/cipherKey" and
// "tradelink/cipherIv" of the client's settings file (16 characters each), defaulting to the gateway's values.
class RememberedPassword
{
public:
    struct Result
    {
        bool ok = false;
        QString password; // when ok
        QString error; // the message to show when not ok
    };

    // Uses the settings file at `configPath`.
    explicit RememberedPassword(const QString &configPath);
    RememberedPassword(const QByteArray &key, const QByteArray &iv);

    QString encipher(const QString &password) const;
    // A stored text that cannot be deciphered (edited by hand, written with another key) gives a message for the
    // user instead of an exception; the login then simply asks for the password.
    Result decipher(const QString &stored) const;

private:
    QByteArray m_key;
    QByteArray m_iv;
};

// The text to show when a gateway address from the settings cannot be used, or an empty text when it can.
// An empty host or a port outside 1-65535 would otherwise end the client inside the gateway client.
QString gatewayAddressProblem(const QString &what, const QString &host, const QString &port);
