#pragma once

// Pieces the desks' test fixtures share: record texts, securities and the login user in the store, the process
// trade session on a loopback gateway, and settings written to the client's file.

#include "StoreRecordKit.h"
#include "WaitBound.h"

#include <ClientConfig.h>
#include <SkinChangeInterface.h>
#include <TradeGateway.h>
#include <VexBizLogic.h>
#include <VexBusinessData.h>

#include <QApplication>

#include <QByteArray>
#include <QSettings>
#include <QString>
#include <QTest>
#include <QVariantMap>

namespace desktest {

using storetest::security;
using storetest::setText;

inline void setUser(const QByteArray &name)
{
    TSTradingUserInfoField user {};
    setText(user.UserName, name);
    VexBusinessData::GetInstance()->SetLoginAccount(user);
}

// The process trade session connected to a loopback gateway (TLS with its test CA) that answers only what a
// test scripts. With `shutdownOnExit` the session lets the gateway client go before the gateway does, so that
// nothing of the link outlives it.
struct TradeLink
{
    vextest::TradeGateway gateway { vextest::TradeGateway::Options { true, false } };
    bool shutdownOnExit = false;
    bool started = false;

    ~TradeLink()
    {
        if (started && shutdownOnExit)
            VexBizLogic::GetInstance()->shutdown();
    }

    bool start()
    {
        started = true;
        qputenv("SSL_CERT_FILE", gateway.caFile().toLocal8Bit());
        VexBizLogic *session = VexBizLogic::GetInstance();
        session->init(QStringLiteral("127.0.0.1"), QString::number(gateway.port()), QString());
        session->connect();
        return QTest::qWaitFor([&] { return session->GetConnectStatus(); }, vextest::waitBound());
    }
};

// Writes the values into the client's settings file and flushes them.
inline void writeSettings(const QVariantMap &values)
{
    QSettings settings(ClientConfig::filePath(), QSettings::IniFormat);
    for (auto it = values.begin(); it != values.end(); ++it)
        settings.setValue(it.key(), it.value());
    settings.sync();
}

// The skin of a pictures program, "light" as its second argument, else dark: set for the application. Returns
// the pictures' file name suffix ("-light" or none).
inline QString useSkinOf(QApplication &app, int argc, char **argv)
{
    const int skin = argc > 2 && QByteArray(argv[2]) == "light" ? 1 : 0;
    SkinChangeInterface::getInstance()->skinKind = skin;
    app.setStyleSheet(SkinChangeInterface::styleSheet(skin));
    return skin ? QStringLiteral("-light") : QString();
}

} // namespace desktest
