#pragma once

// A certificate authority and one server certificate it signed, made at run time (the demo gateway's own CA in
// its data folder, the tests' throw-away ones). The CA's key is not kept: a new server certificate always comes
// with a new CA.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace vexgateway {

struct ServerCertificates
{
    QByteArray caPem;
    QByteArray certPem;
    QByteArray keyPem;

    enum class KeyKind { EcP256, Rsa2048 };

    // The server certificate names the given DNS names and IPv4 addresses in its subjectAltName; both
    // certificates are valid from an hour ago for `validDays` days. Peers whose clients insist on RSA cipher
    // suites ask for an RSA server key. Throws std::runtime_error when OpenSSL fails.
    static ServerCertificates make(const QString &caName, const QStringList &dnsNames, const QStringList &ipAddresses,
        KeyKind serverKey, int validDays);
};

} // namespace vexgateway
