#pragma once

// The settings group of one login user, "<prefix><user>". QSettings reads "/" and "\" in a key as nested groups,
// so a user name holding them is written with those two characters (and "%") escaped as %2F, %5C and %25; a name
// without "/" and "\" keeps its group unchanged.

#include <QString>

inline QString settingsGroupName(const QString &prefix, const QString &userName)
{
    if (!userName.contains(QLatin1Char('/')) && !userName.contains(QLatin1Char('\\')))
        return prefix + userName;
    QString escaped;
    escaped.reserve(userName.size() + 8);
    for (const QChar c : userName) {
        if (c == QLatin1Char('%'))
            escaped += QLatin1String("%25");
        else if (c == QLatin1Char('/'))
            escaped += QLatin1String("%2F");
        else if (c == QLatin1Char('\\'))
            escaped += QLatin1String("%5C");
        else
            escaped += c;
    }
    return prefix + escaped;
}
