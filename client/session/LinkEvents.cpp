#include "LinkEvents.h"

#include <QuoteApiRecords.h>
#include <RecordText.h>
#include <SqliteInterface.h>
#include <VexBizLogic.h>
#include <VexBusinessData.h>
#include <VexQuoteLogic.h>

#include <QDateTime>

#include <cstring>

namespace LinkEvents {

void store(unsigned short type)
{
    MsgDBSaveStru row {};
    const TSTradingUserInfoField &user = VexBusinessData::GetInstance()->GetLoginAccount();
    RecordText::fill(row.username, user.UserName, RecordText::length(user.UserName), 63);
    row.type = type;
    row.time = QDateTime::currentDateTime().toSecsSinceEpoch();
    SqliteInterface::GetInstance()->saveMsgData(row);
}

void sendTradeHeartbeat(bool onlyWithAddress)
{
    VexBizLogic *session = VexBizLogic::GetInstance();
    session->guarded("sendTradeHeartbeat", [&] {
        TSBizHeartbeatField heartbeat {};
        const TSTradingUserInfoField &user = VexBusinessData::GetInstance()->GetLoginAccount();
        RecordText::fill(heartbeat.UserName, user.UserName, RecordText::length(user.UserName));
        const QByteArray address = session->getInternetIpAddress().toUtf8();
        if (onlyWithAddress && address.isEmpty())
            return;
        RecordText::fill(heartbeat.ipAddress, address.constData(), static_cast<std::size_t>(address.size()));
        session->sendBizHeartBeatReq(heartbeat);
    });
}

void sendQuoteHeartbeat()
{
    VexBizLogic::GetInstance()->guarded("sendQuoteHeartbeat", [] {
        SMDHeartbeat heartbeat {};
        const TSTradingUserInfoField &user = VexBusinessData::GetInstance()->GetLoginAccount();
        RecordText::fill(heartbeat.userName, user.UserName, RecordText::length(user.UserName));
        VexQuoteLogic::GetInstance()->sendBizHeartBeatReq(heartbeat);
    });
}

} // namespace LinkEvents
