#pragma once

// Set-up the client tests share over the loopback trade and quote gateways.

#include <QFile>
#include <QSettings>
#include <QStringList>

namespace clienttest {

// One bundle at `bundlePath` that trusts every given test CA, named by SSL_CERT_FILE for the process.
inline bool trustTestCas(const QString &bundlePath, const QStringList &caFiles)
{
    QFile bundle(bundlePath);
    if (!bundle.open(QIODevice::WriteOnly))
        return false;
    for (const QString &ca : caFiles) {
        QFile file(ca);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        bundle.write(file.readAll() + "\n");
    }
    bundle.close();
    qputenv("SSL_CERT_FILE", bundle.fileName().toLocal8Bit());
    return true;
}

// The gateway addresses of a settings file: the loopback gateways at these ports. Nothing listens at the update
// address, so the update check ends at once.
inline void pointAtGateways(QSettings &settings, quint16 tradePort, quint16 quotePort)
{
    settings.setValue("Login/ip", "127.0.0.1");
    settings.setValue("Login/port", QString::number(tradePort));
    settings.setValue("Quote/ip", "127.0.0.1");
    settings.setValue("Quote/port", QString::number(quotePort));
    settings.setValue("Update/ip", "127.0.0.1");
    settings.setValue("Update/port", "1");
}

} // namespace clienttest
