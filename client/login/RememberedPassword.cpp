#include "RememberedPassword.h"

#include <StringCipher.h>

#include <QSettings>

#include <stdexcept>

RememberedPassword::RememberedPassword(const QString &configPath)
    : m_key(StringCipher::defaultKey())
    , m_iv(StringCipher::defaultIv())
{
    QSettings settings(configPath, QSettings::IniFormat);
    const QByteArray key = settings.value(QStringLiteral("tradelink/cipherKey")).toString().toLatin1();
    const QByteArray iv = settings.value(QStringLiteral("tradelink/cipherIv")).toString().toLatin1();
    if (key.size() == 16 && iv.size() == 16) {
        m_key = key;
        m_iv = iv;
    }
}

RememberedPassword::RememberedPassword(const QByteArray &key, const QByteArray &iv)
    : m_key(key)
    , m_iv(iv)
{
}

QString RememberedPassword::encipher(const QString &password) const
{
    return QString::fromLatin1(StringCipher(m_key, m_iv).encryptText(password.toLocal8Bit()));
}

RememberedPassword::Result RememberedPassword::decipher(const QString &stored) const
{
    Result result;
    try {
        const QByteArray plain = StringCipher(m_key, m_iv).decryptText(stored.toLatin1());
        result.password = QString::fromLocal8Bit(plain);
        result.ok = true;
    } catch (const std::exception &) {
        result.error = QStringLiteral("保存的密码无法读取，请重新输入密码");
    }
    return result;
}

QString gatewayAddressProblem(const QString &what, const QString &host, const QString &port)
{
    bool ok = false;
    const int number = port.trimmed().toInt(&ok);
    if (host.trimmed().isEmpty())
        return QStringLiteral("%1地址未设置，请检查配置文件").arg(what);
    if (!ok || number < 1 || number > 65535)
        return QStringLiteral("%1端口\"%2\"无效，请检查配置文件").arg(what, port);
    return QString();
}
