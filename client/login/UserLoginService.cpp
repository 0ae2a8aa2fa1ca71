/*
 * Runs the gateway side of a login and reports each outcome by signal. A login starts with
 * on_UnderLinkConnectStatus, which polls the link through checkConnectStatus and answers once; the
 * window then sends requestLogin, which logs the user in, checks the role, logs the fund accounts
 * in and either has the cached security list read or fetches a new one. The flag set by
 * onSecurityInfoUpdated makes that last choice, so it must arrive before the login request. A
 * separate timer reports the link status for as long as the service's thread handles events.
 */
#include "UserLoginService.h"

#include "session/TCReconnectService.h"

#include <RecordTextQt.h>
#include <VexBizLogic.h>
#include <VexBusinessData.h>
#include <VexComUtils.h>

#include <QDebug>
#include <QTimerEvent>

namespace {

template <std::size_t N> void fillText(char (&member)[N], const QString &value)
{
    // The limit passed is one less than the member's width, 15 for a 16-character member.
    const QByteArray bytes = value.toUtf8();
    RecordText::fill(member, bytes.constData(), static_cast<std::size_t>(bytes.size()), N - 1);
}

template <std::size_t N> QString text(const char (&member)[N])
{
    return RecordText::toQString(member);
}

// Frees the lists the blocking login handed over, whichever way the attempt ends.
struct LoginListsGuard
{
    // A reference, not a copy: LoginReq fills the list pointers in after the guard is made, and
    // the destructor has to see them.
    TSLoginReplyField &reply;
    ~LoginListsGuard() { VexBizLogic::releaseLists(reply); }
};

} // namespace

UserLoginService::UserLoginService(QObject *parent)
    : QObject(parent)
    , successText(QStringLiteral("登录成功！"))
{
    registerMetaTypes();
    // Started on the constructing thread; moveToThread stops an object's timers and restarts them
    // on the new thread, so the ticks follow the service.
    linkTimerId = startTimer(linkStatusIntervalMs, Qt::CoarseTimer);
}

UserLoginService::~UserLoginService() = default;

void UserLoginService::registerMetaTypes()
{
    qRegisterMetaType<TSLoginParamField>("TSLoginParamField");
    qRegisterMetaType<TSLoginReplyField>("TSLoginReplyField");
    qRegisterMetaType<TSQueryMdcSecurityInfoReplyField>("TSQueryMdcSecurityInfoReplyField");
}

void UserLoginService::setLinkWait(int pollMs, int limitMs)
{
    // A limit of 0 is allowed and means a single look: checkConnectStatus then answers false at
    // once if the link is down. The poll period is at least 1 ms, which keeps the timer from
    // firing without a pause.
    linkPollMs = qMax(1, pollMs);
    linkLimitMs = qMax(0, limitMs);
}

void UserLoginService::setLinkStatusInterval(int intervalMs)
{
    // The old timer has to go first, because timerEvent knows just the latest id and would pass
    // the other's ticks to the base class.
    killTimer(linkTimerId);
    linkStatusIntervalMs = qMax(1, intervalMs);
    linkTimerId = startTimer(linkStatusIntervalMs, Qt::CoarseTimer);
}

QString UserLoginService::roleRefusalText(int roleType)
{
    // An empty result means the role may log in; requestLogin takes non-empty text as a refusal
    // and shows it to the user.
    switch (roleType) {
    case 1:
        return QStringLiteral("登录角色不能是系统管理员");
    case 2:
        return QStringLiteral("登录角色不能是券商管理员");
    case 3:
        return QStringLiteral("登录角色不能是公司管理员");
    default:
        return QString();
    }
}

void UserLoginService::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == linkTimerId)
        emit sigConnectLinkStatus(VexBizLogic::GetInstance()->GetConnectStatus());
    else
        QObject::timerEvent(event);
}

void UserLoginService::initLogin(const QString &strIP, const QString &strPort, const QString &strURL)
{
    qDebug() << "init started!";
    VexBizLogic *session = VexBizLogic::GetInstance();
    // Set before init so that the limit is in place when the session is set up.
    session->SetTimeoutSeconds(30);
    session->guarded("UserLoginService::initLogin", [&] { session->init(strIP, strPort, strURL); });
    qDebug() << "init finished!";
}

void UserLoginService::connect()
{
    VexBizLogic *session = VexBizLogic::GetInstance();
    // This member hides QObject::connect inside the class, which is why the signal connection
    // further down is written with its full name.
    session->guarded("UserLoginService::connect", [&] { session->connect(); });
}

void UserLoginService::on_UnderLinkConnectStatus()
{
    // The transport retries only attempts that never connected: a link lost while the window waited, or one
    // whose handshake failed, stays down until someone connects again. The user's attempt does (the business
    // logic does nothing while connected, the gateway client nothing while an attempt is under way).
    connect();
    // An event-loop timer rather than a sleeping thread: the wait ends as soon as the link is seen up, and the
    // service's thread stays free for other queued work meanwhile.
    if (!linkWaitTimer) {
        // Created on first use, and so on the service's own thread, where this slot runs.
        linkWaitTimer = new QTimer(this);
        linkWaitTimer->setTimerType(Qt::PreciseTimer);
        QObject::connect(linkWaitTimer, &QTimer::timeout, this, &UserLoginService::checkConnectStatus);
    }
    if (linkWaitTimer->isActive())
        return; // a wait is under way; its answer serves this request too
    // The clock and the timer start before the first look. If the link is up already,
    // checkConnectStatus can then stop the timer; started afterwards, it would fire and give a
    // second answer.
    linkWaitClock.start();
    linkWaitTimer->start(linkPollMs);
    checkConnectStatus();
}

void UserLoginService::checkConnectStatus()
{
    // The link is tested before the clock, so a link that comes up just at the limit still counts
    // as a success. With the default periods there are at most about 600 looks, 100 ms apart over
    // 60000 ms.
    if (VexBizLogic::GetInstance()->GetConnectStatus()) {
        linkWaitTimer->stop();
        qDebug() << " sigUnderlyingLinkConnect Succeeded!";
        emit sigUnderlyingLinkConnectSucceed(true);
    } else if (linkWaitClock.elapsed() >= linkLimitMs) {
        linkWaitTimer->stop();
        qDebug() << "sigUnderlyingLinkConnect time > 60s failed!";
        emit sigUnderlyingLinkConnectSucceed(false);
    }
}

void UserLoginService::requestLogin(const TSLoginParamField &param, TSLoginReplyField reply)
{
    VexBizLogic *session = VexBizLogic::GetInstance();
    // Made before the request, so each early return below also frees the lists.
    LoginListsGuard lists { reply };
    qDebug() << "start request login.";
    session->LoginReq(param, reply);
    session->setLoginParam(param);

    if (reply.RetCode != 0) {
        qDebug() << text(reply.RetErrorInfo);
        emit sigReplyLogin(false, param.LoginType,
            QStringLiteral("登录失败:%1 %2").arg(static_cast<quint64>(reply.RetCode)).arg(text(reply.RetErrorInfo)),
            {});
        return;
    }
    // A LoginType other than 1 cannot go on without a fund account; a login of type 1 may have
    // none.
    if (param.LoginType != 1 && (reply.fundAccountCount <= 0 || !reply.fundAccounts)) {
        emit sigReplyLogin(false, param.LoginType, QStringLiteral("登录失败:未获取到资金账号信息"), {});
        return;
    }

    // A user-name login without fund accounts keeps the seed it has; the ids stay unique within the run.
    if (reply.fundAccountCount > 0 && reply.fundAccounts)
        VexComUtils::GetInstance()->InitFromFundAccount(
            text(reply.fundAccounts[reply.fundAccountCount - 1].FundAccount));

    // The session keeps this second set of parameters with the user name the gateway returned, no
    // password, and type 1 turned into 0. param itself stays as it was, since the steps below
    // still test its type and pass it on.
    TSLoginParamField userParam = param;
    fillText(userParam.UserName, text(reply.UserInfo.UserName));
    std::memset(userParam.PassWord, 0, sizeof userParam.PassWord);
    if (userParam.LoginType == 1)
        userParam.LoginType = 0;
    session->setUserParam(userParam);
    qDebug() << "recv LoginReq response.";

    // The role is judged before loginFundAccounts, so a refused user gets no fund account logged
    // in.
    if (param.LoginType == 1) {
        const QString refusal = roleRefusalText(reply.UserInfo.RoleType);
        if (!refusal.isEmpty()) {
            logoutRefused(param, reply);
            emit sigReplyLogin(false, 1, refusal, {});
            return;
        }
    }

    loginFundAccounts(param);

    if (securityInfoUpdated) {
        emit sigReadSecurityInfo();
    } else {
        TSQueryMdcSecurityInfoField request {};
        fillText(request.UserName, text(reply.UserInfo.UserName));
        TSQueryMdcSecurityInfoReplyField securities {};
        session->SecurityInfoReq(request, securities);
        if (securities.RetCode != 0) {
            // No receiver will take these records, so they are freed here. On success they travel
            // with sigCachingSecurityInfo and must not be freed in this method.
            VexBizLogic::releaseLists(securities);
            emit sigReplyLogin(false, param.LoginType,
                QStringLiteral("查询证券信息出错。错误代码：%1；错误信息：%2。")
                    .arg(securities.RetCode)
                    .arg(text(securities.RetErrorInfo)),
                {});
            return;
        }
        qDebug() << "recv SecurityInfo response.";
        emit sigCachingSecurityInfo(securities);
    }

    VexBizLogic::releaseLists(reply);
    // Kept for the login after a lost trade link came back.
    TCReconnectService::GetInstance()->setLoginParam(param);
    // Sent before InitAllBizData, so the window can go on while this thread loads the data.
    emit sigReplyLogin(true, param.LoginType, successText, {});
    session->InitAllBizData();
}

void UserLoginService::loginFundAccounts(const TSLoginParamField &param)
{
    VexBizLogic *session = VexBizLogic::GetInstance();
    for (const QString &account : VexBusinessData::GetInstance()->GetAllFundAccounts()) {
        TSFundAccLoginField request {};
        fillText(request.UserName, text(param.UserName));
        fillText(request.FundAccount, account);
        fillText(request.clientSeqId, QString::number(VexComUtils::GetInstance()->GetClientSeqID()));
        TSFundAccLoginReplyField reply {};
        session->FunAccReq(request, reply);
        // A refused account is logged and the loop goes on; it does not fail the login.
        if (reply.RetCode != 0)
            qInfo().noquote() << QStringLiteral("资金账户验证失败。错误代码：%1；错误信息：%2。")
                                     .arg(reply.RetCode)
                                     .arg(text(reply.RetErrorInfo));
    }
}

void UserLoginService::logoutRefused(const TSLoginParamField &param, const TSLoginReplyField &reply)
{
    TSLogoutParamField logout {};
    // The name comes from the gateway's reply, the login type from the request, so the logout
    // matches the session that was opened.
    fillText(logout.UserName, text(reply.UserInfo.UserName));
    logout.TermiParam = param.TermiParam;
    logout.LoginType = param.LoginType;
    VexBizLogic *session = VexBizLogic::GetInstance();
    session->guarded("UserLoginService::logoutRefused", [&] { session->sendLogoutReq(logout); });
}

void UserLoginService::Disconnect()
{
    VexBizLogic *session = VexBizLogic::GetInstance();
    session->guarded("UserLoginService::Disconnect", [&] { session->destroy(); });
}

void UserLoginService::onSecurityInfoUpdated(bool bUpdated)
{
    // Set and read on the service's thread, since both slots arrive queued, so it needs no lock.
    securityInfoUpdated = bUpdated;
}
