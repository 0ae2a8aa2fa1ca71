#pragma once

// The quote gateway of the page benchmarks: the loopback test gateway (plain) with the quote logic connected to
// it, and the level-2 stock snapshot the benchmarks push through it.

#include <CQuotelinkImp.h>
#include <QuoteGateway.h>
#include <VexQuoteLogic.h>

#include <memory>
#include <string>

namespace vexbench {

// Null when the quote logic did not connect in time.
inline std::unique_ptr<vextest::QuoteGateway> connectQuoteGateway()
{
    auto *link = dynamic_cast<CQuotelinkImp *>(VexQuoteLogic::GetInstance()->quoteApi());
    if (!link)
        return nullptr;
    auto gateway = std::make_unique<vextest::QuoteGateway>();
    link->setUseTls(false);
    VexQuoteLogic::GetInstance()->init(QStringLiteral("127.0.0.1"), QString::number(gateway->port()), QString());
    VexQuoteLogic::GetInstance()->connect();
    if (!gateway->waitForConnections(1, 10000))
        return nullptr;
    return gateway;
}

// A Shanghai stock's snapshot in trading with ten levels a side; prices and quantities move with `step`.
inline com::halvanesec::mdc::model::SecurityRecord stockSnapshot(const std::string &securityId, int step)
{
    namespace mdc = com::halvanesec::mdc::model;
    mdc::SecurityRecord r;
    r.set_recordtype(mdc::Snapshot);
    r.set_datalevel(mdc::EDataLevel(2));
    r.set_securitytype(mdc::Stock);
    r.set_securityidsource(mdc::ESecurityIDSource(101));
    r.set_securityid(securityId);
    r.set_mdtime("101502000");
    r.set_tradingphasecode("T1");
    auto *stock = r.mutable_stockrecord();
    const double last = 10 + 0.01 * (step % 50);
    stock->set_lastpx(last);
    stock->set_preclosepx(10.2);
    stock->set_openpx(10.1);
    stock->set_highpx(10.6);
    stock->set_lowpx(9.9);
    stock->set_upperlimit(11.22);
    stock->set_lowerlimit(9.18);
    for (int level = 1; level <= 10; ++level) {
        auto *bid = stock->add_buyentry();
        bid->set_seqnum(level);
        bid->set_price(last - 0.01 * level);
        bid->set_orderqty(1000 * (11 - level) + 100 * (step % 7));
        auto *ask = stock->add_sellentry();
        ask->set_seqnum(level);
        ask->set_price(last + 0.01 * level);
        ask->set_orderqty(800 * level + 100 * (step % 5));
    }
    return r;
}

} // namespace vexbench
