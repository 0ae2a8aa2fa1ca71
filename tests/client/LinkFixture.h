#pragma once

// The process trade and quote sessions connected to the loopback gateways (TLS with each gateway's test CA),
// a logged-in user in the store and the message store in a temporary folder.

#include "GatewayTrust.h"
#include "WaitBound.h"

#include <QuoteGateway.h>
#include <SqliteInterface.h>
#include <TradeGateway.h>
#include <VexBizLogic.h>
#include <VexBusinessData.h>
#include <VexQuoteLogic.h>

#include <QtTest>

#include <memory>

namespace pb = com::halvanesec::trellon::plenwise::model;

class LinkFixture
{
public:
    vextest::TradeGateway trade { vextest::TradeGateway::Options { true, true } };
    std::unique_ptr<vextest::QuoteGateway> quote
        = std::make_unique<vextest::QuoteGateway>(vextest::QuoteGateway::Options { true, true });
    QTemporaryDir dir;

    bool start()
    {
        // One bundle trusts both test CAs.
        if (!clienttest::trustTestCas(dir.filePath("ca.pem"), { trade.caFile(), quote->caFile() }))
            return false;

        TSTradingUserInfoField user {};
        qstrncpy(user.UserName, "trader01", sizeof user.UserName);
        VexBusinessData::GetInstance()->SetLoginAccount(user);
        SqliteInterface *store = SqliteInterface::GetInstance();
        store->setDatabasePath(dir.filePath("HalvaneKal.db"));
        if (!store->init())
            return false;

        VexBizLogic *session = VexBizLogic::GetInstance();
        // The gateways answer: a request's wait takes the tests' bound. A test that means the time-out sets its own.
        session->SetTimeoutMilliseconds(vextest::waitBound());
        session->init(QStringLiteral("127.0.0.1"), QString::number(trade.port()), QString());
        session->connect();
        VexQuoteLogic *quotes = VexQuoteLogic::GetInstance();
        quotes->init(QStringLiteral("127.0.0.1"), QString::number(quote->port()), QString());
        quotes->connect();
        return QTest::qWaitFor(
            [&] { return session->GetConnectStatus() && quotes->GetConnectStatus(); }, vextest::waitBound());
    }

    void stop()
    {
        VexQuoteLogic::GetInstance()->destroy();
        VexBizLogic::GetInstance()->shutdown();
    }

    // Event types of the user's rows in the message store, oldest first.
    static QList<int> storedTypes()
    {
        QList<MsgDBSaveStru> rows;
        SqliteInterface::GetInstance()->queryMsgData(0, rows);
        QList<int> types;
        for (auto it = rows.crbegin(); it != rows.crend(); ++it)
            types << it->type;
        return types;
    }
};
