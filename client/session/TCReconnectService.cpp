#include "TCReconnectService.h"

#include "LinkEvents.h"

#include <MessageIdentifiers.h>
#include <RecordText.h>
#include <RecordTextQt.h>
#include <VexBizLogic.h>
#include <VexBusinessData.h>
#include <VexComUtils.h>

#include <QDebug>
#include <QMutexLocker>

#include <cstring>

namespace {

template <std::size_t N> QString text(const char (&member)[N])
{
    return RecordText::toQString(member);
}

template <std::size_t N> void fillText(char (&member)[N], const QString &value)
{
    const QByteArray bytes = value.toUtf8();
    RecordText::fill(member, bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

} // namespace

TCReconnectService *TCReconnectService::GetInstance()
{
    static TCReconnectService instance;
    return &instance;
}

TCReconnectService::TCReconnectService(QObject *parent)
    : QObject(parent)
{
}

void TCReconnectService::setPolling(int poll, int polls, int attempts)
{
    pollMs = qMax(1, poll);
    pollsPerAttempt = qMax(1, polls);
    maxAttempts = qMax(0, attempts);
}

void TCReconnectService::setLoginParam(const TSLoginParamField &param)
{
    QMutexLocker lock(&paramMutex);
    loginParam = param;
    cipheredPassword = VexBizLogic::GetInstance()->getEncryt(text(param.PassWord));
    std::memset(loginParam.PassWord, 0, sizeof loginParam.PassWord);
    haveLoginParam = true;
}

void TCReconnectService::onTCConnectStatusUpdated(QVariantMap data)
{
    if (LinkWatch::connectedIn(data, KEY_CONNECTED)) {
        watch.setConnected(true);
        return;
    }
    watch.setConnected(false);
    VexBizLogic *session = VexBizLogic::GetInstance();
    session->guarded("TCReconnectService::onTCConnectStatusUpdated", [&] { session->connect(); });
}

void TCReconnectService::reconnectTradeGate()
{
    VexBizLogic *session = VexBizLogic::GetInstance();
    LinkEvents::sendTradeHeartbeat(true);
    watch.setConnected(session->GetConnectStatus());
    int attempts = 0;
    for (;;) {
        while (!watch.connected()) {
            qDebug() << "TRADE_DISCONNECT";
            LinkEvents::store(LinkDown);
            if (++attempts > maxAttempts) {
                qDebug() << "TRADE_RECON_FAIL";
                emit sigTradeGateReconnectedFailed();
                LinkEvents::store(GaveUp);
                return;
            }
            qCritical() << "socket status is not connected, reconnect start!!";
            if (watch.waitForLink(pollsPerAttempt, pollMs, [session] { return session->GetConnectStatus(); })) {
                qDebug() << "TRADE_RECON_SUCCESS";
                LinkEvents::store(LinkBack);
            }
        }
        // A link that came back by itself still needs the login on it.
        if (attempts == 0 && !session->needsLogin())
            return;
        const Relogin outcome = loginAgain();
        if (outcome == Relogin::LinkDropped) {
            // Nothing more can be answered on the dead connection: log in on the next one as soon as it is up.
            qWarning() << "trade link dropped during the login after reconnect; logging in on the next connection";
            watch.setConnected(false);
            session->guarded("TCReconnectService::reconnectTradeGate", [session] { session->connect(); });
            continue;
        }
        if (outcome == Relogin::Refused) {
            // A link without a session takes no orders; the user has to log in afresh.
            qDebug() << "TRADE_RECON_FAIL";
            emit sigTradeGateReconnectedFailed();
            LinkEvents::store(GaveUp);
            return;
        }
        bool loggedIn = false;
        {
            QMutexLocker lock(&paramMutex);
            loggedIn = haveLoginParam;
        }
        if (loggedIn)
            emit sigTradeGateLoggedInAgain();
        return;
    }
}

TCReconnectService::Relogin TCReconnectService::loginAgain()
{
    TSLoginParamField param {};
    QString password;
    {
        QMutexLocker lock(&paramMutex);
        if (!haveLoginParam)
            return Relogin::Done; // nothing logged in yet, nothing to restore
        param = loginParam;
        password = cipheredPassword;
    }
    VexBizLogic *session = VexBizLogic::GetInstance();
    // Each request waits no longer than the connection it went out on: a drop ends the login at once instead of
    // waiting out every request's bound.
    const quint64 link = session->linkDrops();
    const auto dropped = [session, link] { return session->linkDrops() != link || !session->GetConnectStatus(); };
    fillText(param.PassWord, session->getDecryt(password));
    TSLoginReplyField reply {};
    session->LoginReqOnLink(param, reply);
    std::memset(param.PassWord, 0, sizeof param.PassWord);
    VexBizLogic::releaseLists(reply);
    if (dropped())
        return Relogin::LinkDropped;
    if (reply.RetCode != 0) {
        qCritical().noquote() << QStringLiteral("login after reconnect refused: %1 %2")
                                     .arg(static_cast<quint64>(reply.RetCode))
                                     .arg(text(reply.RetErrorInfo));
        return Relogin::Refused;
    }
    for (const QString &account : VexBusinessData::GetInstance()->GetAllFundAccounts()) {
        TSFundAccLoginField request {};
        fillText(request.UserName, text(param.UserName));
        fillText(request.FundAccount, account);
        fillText(request.clientSeqId, QString::number(VexComUtils::GetInstance()->GetClientSeqID()));
        TSFundAccLoginReplyField accountReply {};
        session->FunAccReqOnLink(request, accountReply);
        if (dropped())
            return Relogin::LinkDropped;
        if (accountReply.RetCode != 0) {
            qInfo().noquote() << QStringLiteral("资金账户验证失败。错误代码：%1；错误信息：%2。")
                                     .arg(accountReply.RetCode)
                                     .arg(text(accountReply.RetErrorInfo));
            continue;
        }
        // The accepted fund-account login itself starts the account's initial queries and the read of its day
        // (what changed while the link was down is asked for at once): starting them here too sent each twice.
    }
    return Relogin::Done;
}
