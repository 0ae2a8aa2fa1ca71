#include "LoginInputRules.h"

#include <RecordText.h>

#include <QRegExp>
#include <QStringList>

namespace {

template <std::size_t N> void fill(char (&member)[N], const QString &value)
{
    const QByteArray bytes = value.toUtf8();
    RecordText::fill(member, bytes.constData(), static_cast<std::size_t>(bytes.size()), N - 1);
}

} // namespace

namespace LoginInputRules {

bool isUserNameValid(const QString &userName)
{
    static const QRegExp pattern(QStringLiteral(R"(^[a-zA-Z0-9~@#\$%\^&\*\(\)\{\}\[\]\|/<>\\\-_\+=]{3,15}$)"),
        Qt::CaseSensitive, QRegExp::RegExp);
    QRegExp copy(pattern); // exactMatch keeps match state, so each call uses its own copy
    return copy.exactMatch(userName);
}

bool isPasswordValid(const QString &password)
{
    static const QRegExp pattern(
        QStringLiteral(R"(^[a-zA-Z0-9~!@#$%^&*()-_+=|<>]{6,15}$)"), Qt::CaseSensitive, QRegExp::RegExp);
    QRegExp copy(pattern);
    return copy.exactMatch(password);
}

int loginType(bool fundAccountMode, const QString &userName, const QString &creditPrefixes)
{
    if (!fundAccountMode)
        return 1;
    if (userName.size() == 8) {
        // Empty parts are kept on purpose: a trailing "|" makes every 8-character account a credit one.
        for (const QString &prefix : creditPrefixes.split(QLatin1Char('|'), Qt::KeepEmptyParts))
            if (userName.startsWith(prefix, Qt::CaseSensitive))
                return 3;
        return 2;
    }
    if (userName.size() == 12)
        return userName.startsWith(QLatin1Char('8')) ? 3 : 2;
    return 2;
}

TSLoginParamField loginParam(const QString &userName, const QString &password, int type, qint64 secsSinceEpoch)
{
    TSLoginParamField param {};
    fill(param.UserName, userName);
    fill(param.PassWord, password);
    fill(param.TermiParam.ServerId, QStringLiteral("HalvaneKal"));
    fill(param.TermiParam.ConnectionId, QString::number(static_cast<qint32>(static_cast<quint32>(secsSinceEpoch))));
    param.TermiParam.ClientType = 1;
    param.LoginType = type;
    return param;
}

SMDLoginReq quoteLoginReq(const QString &password, const QString &loginUserName)
{
    SMDLoginReq req {};
    fill(req.password, password);
    fill(req.userName, loginUserName);
    return req;
}

} // namespace LoginInputRules
