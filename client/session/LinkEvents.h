#pragma once

// Pieces shared by the reconnect services and the heartbeat thread.
namespace LinkEvents {

// Writes an event row of the logged-in user (type, current time, empty remark) to the message store.
void store(unsigned short type);
// Sends the trade heartbeat of the logged-in user; with onlyWithAddress an empty internet address sends nothing.
void sendTradeHeartbeat(bool onlyWithAddress);
// Sends the quote heartbeat of the logged-in user.
void sendQuoteHeartbeat();

} // namespace LinkEvents
