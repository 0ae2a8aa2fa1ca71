#pragma once

// The process quote session on a loopback quote gateway, for the order entry's quote panel, which subscribes to
// the security it is given.

#include <CQuotelinkImp.h>
#include <QuoteGateway.h>
#include <VexQuoteLogic.h>

#include <memory>

namespace matest {

struct QuoteLink
{
    std::unique_ptr<vextest::QuoteGateway> gateway;

    bool start()
    {
        gateway = std::make_unique<vextest::QuoteGateway>();
        auto *link = dynamic_cast<CQuotelinkImp *>(VexQuoteLogic::GetInstance()->quoteApi());
        if (!link)
            return false;
        link->setUseTls(false);
        VexQuoteLogic::GetInstance()->init(QStringLiteral("127.0.0.1"), QString::number(gateway->port()), QString());
        VexQuoteLogic::GetInstance()->connect();
        return gateway->waitForConnections(1);
    }
};

} // namespace matest
