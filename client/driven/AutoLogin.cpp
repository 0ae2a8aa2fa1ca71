#include "AutoLogin.h"

#include <QFile>
#include <QFileInfo>
#include <QList>

#include <unistd.h>

std::optional<AutoLogin> AutoLogin::read(const QString &path, QString *error)
{
    const QFileInfo info(path);
    if (!info.isFile()) {
        *error = QStringLiteral("no such file");
        return std::nullopt;
    }
    // A password file others can read or replace is no secret and no proof of who wrote it.
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
        | QFile::WriteOther | QFile::ExeOther;
    if ((info.permissions() & others) != 0) {
        *error = QStringLiteral("the file is open to other users (it must be mode 600)");
        return std::nullopt;
    }
    if (info.ownerId() != ::getuid()) {
        *error = QStringLiteral("the file belongs to another user");
        return std::nullopt;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return std::nullopt;
    }
    AutoLogin login;
    bool hasUser = false;
    bool hasPassword = false;
    const QList<QByteArray> lines = file.read(64 * 1024).split('\n');
    for (QByteArray line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.startsWith("user=")) {
            login.userName = QString::fromUtf8(line.mid(5)).trimmed();
            hasUser = !login.userName.isEmpty();
        } else if (line.startsWith("password=")) {
            // Kept as written: a password may begin or end with a space.
            login.password = QString::fromUtf8(line.mid(9));
            hasPassword = !login.password.isEmpty();
        } else if (line.startsWith("bank_password=")) {
            // Only for an unattended bank transfer of the fund transfer desk.
            login.bankPassword = QString::fromUtf8(line.mid(14));
        }
    }
    if (!hasUser || !hasPassword) {
        *error = QStringLiteral("a \"user=\" or \"password=\" line is missing");
        return std::nullopt;
    }
    return login;
}
