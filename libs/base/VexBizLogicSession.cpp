#include "KalDataInit.h"
#include "MessageIdentifiers.h"
#include "StoredReplies.h"
#include "VexBizLogic.h"
#include "VexBusinessData.h"

#include <QDebug>
#include <QMutexLocker>

// Session and account callbacks: connection notices, login and logout, forced logout, function list, user
// update, fund-account password check and login, security list, strategy-API configuration. Each runs on the
// gateway client's dispatcher thread (onMessageNotify on the transport's notice thread); nothing escapes it.

void VexBizLogic::onMessageNotify(const TSMessageNotifyField &notice)
{
    guarded("onMessageNotify", [&] {
        switch (notice.msgType) {
        case 0:
        case 2:
            connected = true;
            break;
        case 1:
        case 3:
        case 10:
        case 14:
        case 15:
            connected = false;
            ++linkGeneration;
            // A new connection carries no session: until the login on it, the gateway would take no order.
            if (loggedInOnce)
                awaitingLogin = true;
            KalDataInit::noteLinkDropped();
            endWaitsOnDrop();
            break;
        default:
            break;
        }
        qCDebug(vexBase) << "onMessageNotify. msgType: " << notice.msgType;
        QVariantMap payload;
        payload.insert(KEY_CONNECTED, connected.load());
        payload.insert(KEY_MSG_TYPE, EVT_TRADE_CONNECTION_STATUS);
        postEvent(QStringLiteral("-1"), EVT_TRADE_CONNECTION_STATUS, std::move(payload));
    });
}

void VexBizLogic::onLoginReply(const TSLoginReplyField &reply)
{
    guarded("onLoginReply", [&] {
        if (reply.RetCode == 0) {
            loggedInOnce = true;
            awaitingLogin = false;
        }
        storeReply(2003, reply);
    });
}

namespace {

QVariantMap kickedOff(int resultCode)
{
    QVariantMap payload;
    payload.insert(KEY_TARGET, QStringLiteral("-1"));
    payload.insert(KEY_MSG_TYPE, EVT_KICKED_OFF);
    payload.insert(KEY_RESULT_CODE, resultCode);
    return payload;
}

} // namespace

void VexBizLogic::onLogoutReply(const TSLogoutReplyField &reply)
{
    guarded("onLogoutReply", [&] {
        qCDebug(vexBase) << "recv logout msg." << reply.RetCode;
        postEvent(QStringLiteral("-1"), EVT_KICKED_OFF, kickedOff(reply.RetCode));
    });
}

void VexBizLogic::onNoLoginReply(const TSNoLoginReplyField &)
{
    guarded("onNoLoginReply", [&] {
        qCDebug(vexBase) << "recv no login msg.";
        postEvent(QStringLiteral("-1"), EVT_KICKED_OFF, kickedOff(-99));
    });
}

void VexBizLogic::onBizHeartbeatReply(const TSBizHeartbeatField &) { }

void VexBizLogic::onQueryFuncListReply(const TSQueryFuncListReplyField &reply)
{
    guarded("onQueryFuncListReply", [&] { storeReply(2021, reply); });
}

void VexBizLogic::onTradingUserInfoUpdateReply(const TSTradingUserInfoUpdateReplyField &reply)
{
    guarded("onTradingUserInfoUpdateReply", [&] { storeReply(2025, reply); });
}

void VexBizLogic::onValidateFundAccPwdReply(const TSValidateFundAccPwdReplyField &reply)
{
    guarded("onValidateFundAccPwdReply", [&] {
        qCDebug(vexBase).noquote() << "recv onValidateFundAccPwdReply retCode: " << reply.RetCode
                                   << " retErrorInfo: " << text(reply.RetErrorInfo)
                                   << " fundAccount:" << text(reply.fundAccount);
        // Answers FundAccValidatePwdReq only while a caller waits for it.
        {
            QMutexLocker lock(&waitMutex);
            if (answersWaitLocked(2029, reply.clientSeqId)) {
                auto copy = std::make_shared<StoredReplies::Plain<TSValidateFundAccPwdReplyField>>();
                copy->record = reply;
                keepReplyLocked(2029, std::move(copy));
            }
        }
        QVariantMap payload;
        payload.insert(KEY_ERROR_CODE, reply.RetCode);
        payload.insert(KEY_ERROR_MESSAGE, text(reply.RetErrorInfo));
        payload.insert(KEY_FUND_ACCOUNT, text(reply.fundAccount));
        payload.insert(KEY_CLIENT_SEQ_ID, text(reply.clientSeqId));
        postMsg(QString(), MSG_VALIDATE_FUND_ACC_PWD_REPLY, std::move(payload));
    });
}

void VexBizLogic::onFundAccLoginReply(const TSFundAccLoginReplyField &reply)
{
    guarded("onFundAccLoginReply", [&] {
        const QString fundAccount = text(reply.FundAccount);
        qCDebug(vexBase).noquote() << "recv fund acc login retCode: " << reply.RetCode
                                   << " retErrorInfo: " << text(reply.RetErrorInfo) << " fundAccount:" << fundAccount
                                   << " connectStatus: " << reply.connectStatus
                                   << " counterType:" << static_cast<int>(reply.counterType)
                                   << " stockAccountSize:" << reply.count;
        {
            // Held around the store updates, so a waiting FunAccReq wakes to an updated store.
            QMutexLocker lock(&waitMutex);
            VexBusinessData *store = VexBusinessData::GetInstance();
            store->setFundAccountLoginStatus(fundAccount, reply.RetCode == 0, text(reply.RetErrorInfo));
            if (reply.RetCode == 0) {
                store->setFundAccountInfo(fundAccount, RecordText::toStdString(reply.assetProp), reply.counterType);
                if (reply.count > 0 && reply.StockAccount)
                    store->AddStockAccounts(fundAccount, reply.StockAccount, reply.count);
                store->setFundAccountProp(fundAccount, reply.PartitionType);
            }
            if (answersWaitLocked(2013, reply.clientSeqId)) {
                auto copy = std::make_shared<StoredReplies::FundAccLogin>();
                copy->record = reply;
                copy->stockAccounts = StoredReplies::copyList(reply.StockAccount, reply.count);
                copy->record.StockAccount = nullptr;
                keepReplyLocked(2013, std::move(copy));
            }
        }
        if (reply.RetCode == 0)
            emit KalDataInit::GetInstance()->fundAccountLogined(fundAccount);

        QVariantMap payload;
        payload.insert(KEY_ERROR_CODE, reply.RetCode);
        payload.insert(KEY_FUND_ACCOUNT, fundAccount);
        payload.insert(KEY_CLIENT_SEQ_ID, text(reply.clientSeqId));
        postMsg(QString(), MSG_FUND_ACC_LOGIN_REPLY, std::move(payload));
    });
}

void VexBizLogic::onQueryMDCSecurityInfoReply(const TSQueryMdcSecurityInfoReplyField &reply)
{
    qCDebug(vexBase) << "Security Info reply, securityInfoSize: " << reply.count;
    guarded("onQueryMDCSecurityInfoReply", [&] { storeReply(2027, reply); });
}

void VexBizLogic::onQueryStrategyApiConfigReply(const TSQueryStrategyApiConfigReplyField &reply)
{
    guarded("onQueryStrategyApiConfigReply", [&] {
        qCDebug(vexBase).noquote() << "recv onQueryStrategyApiConfigReply retCode: " << reply.RetCode
                                   << " retErrorInfo: " << text(reply.RetErrorInfo)
                                   << " userName:" << text(reply.userName);
        if (reply.RetCode != 0)
            return;
        VexBusinessData::GetInstance()->AddStrategyApiConfig(reply);
        QVariantMap payload;
        payload.insert(KEY_ERROR_CODE, static_cast<int>(reply.RetCode));
        payload.insert(KEY_ERROR_MESSAGE, text(reply.RetErrorInfo));
        postMsg(QString(), MSG_STRATEGY_API_CONFIG_REPLY, std::move(payload));
    });
}
