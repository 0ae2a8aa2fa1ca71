#include "TerminalInfo.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

namespace vex {

QString httpGet(const QString &url, int timeoutMs)
{
    if (url.isEmpty() || !QCoreApplication::instance())
        return QString();
    QNetworkAccessManager manager;
    QNetworkReply *reply = manager.get(QNetworkRequest(QUrl(url, QUrl::TolerantMode)));
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&manager, &QNetworkAccessManager::finished, &loop, &QEventLoop::quit);
    timer.start(timeoutMs);
    if (reply->isRunning())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    const QByteArray body = reply->readAll();
    reply->abort();
    delete reply; // the manager is local: nothing may outlive this call
    return QString::fromUtf8(body.constData(), static_cast<int>(qstrnlen(body.constData(), body.size())));
}

QString lookUpInternetAddress(const QString &url)
{
    const QString body = httpGet(url);
    if (body.isEmpty())
        return QString();
    QJsonParseError error {};
    const QJsonDocument doc = QJsonDocument::fromJson(body.toUtf8(), &error);
    const QJsonValue value = doc.object().value(QStringLiteral("ip"));
    if (error.error != QJsonParseError::NoError || !value.isString())
        return QString();
    return value.toString();
}

TerminalInfo::TerminalInfo(Style style)
    : m_style(style)
    , m_ipLookup(&lookUpInternetAddress)
{
}

TerminalInfo::~TerminalInfo()
{
    waitForMachineProbe();
}

// ---------------------------------------------------------------------------------------------------
// Machine values

TerminalInfo::Machine TerminalInfo::readMachine(const ISystemInfo &info)
{
    const auto oneLine = [](QString s) { return s.remove(QLatin1Char('\r')).remove(QLatin1Char('\n')).simplified(); };
    Machine m;
    m.cpuId = oneLine(info.cpuId());
    m.diskSerial = oneLine(info.diskSerialNumber());
    QString root, type;
    qint64 bytes = 0;
    if (info.systemVolume(root, type, bytes)) {
        root.remove(QStringLiteral(":/"));
        m.systemDisk = QStringLiteral("%1^%2^%3G").arg(root, type).arg(bytes / 1024 / 1048576);
    } else {
        m.systemDisk = QStringLiteral("未找到系统盘信息");
    }
    // The volume query takes the root named by the description as its field shows it (first 20).
    const QString volumeRoot = m.systemDisk.left(20).split(QLatin1Char('^')).first() + QStringLiteral("://");
    QString label;
    quint32 serial = 0;
    if (info.volumeInformation(volumeRoot, label, serial))
        m.volume = label + QString::number(serial, 16).toUpper();
    m.hostName = info.hostName();
    return m;
}

void TerminalInfo::setSystemInfo(std::shared_ptr<ISystemInfo> info)
{
    std::shared_future<Machine> previous; // a probe still running is waited for outside the lock
    {
        QMutexLocker lock(&m_mutex);
        m_systemInfo = std::move(info);
        previous = std::move(m_machine);
        m_machine = std::shared_future<Machine>();
    }
    previous = std::shared_future<Machine>();
    startMachineProbe();
}

void TerminalInfo::startMachineProbe()
{
    QMutexLocker lock(&m_mutex);
    if (m_machine.valid())
        return;
    if (!m_systemInfo)
        m_systemInfo = createSystemInfo();
    m_machine = std::async(std::launch::async, [info = m_systemInfo] { return readMachine(*info); }).share();
}

TerminalInfo::Machine TerminalInfo::machine()
{
    startMachineProbe();
    std::shared_future<Machine> future;
    {
        QMutexLocker lock(&m_mutex);
        future = m_machine;
    }
    return future.get();
}

void TerminalInfo::waitForMachineProbe()
{
    std::shared_future<Machine> future;
    {
        QMutexLocker lock(&m_mutex);
        future = m_machine;
    }
    if (future.valid())
        future.wait();
}

// ---------------------------------------------------------------------------------------------------
// Internet address

void TerminalInfo::setIpLookup(IpLookup lookup)
{
    QMutexLocker lock(&m_mutex);
    m_ipLookup = std::move(lookup);
}

void TerminalInfo::setIpLookupRetryInterval(std::chrono::milliseconds interval)
{
    QMutexLocker lock(&m_mutex);
    m_ipRetryInterval = interval;
}

void TerminalInfo::setIpLookupUrl(const QString &url, bool forgetAddress)
{
    QMutexLocker lock(&m_mutex);
    m_ipLookupUrl = url;
    m_ipFailed = false;
    if (forgetAddress)
        m_internetIp.clear();
}

QString TerminalInfo::internetAddress()
{
    QString url;
    IpLookup lookup;
    {
        QMutexLocker lock(&m_mutex);
        if (!m_internetIp.isEmpty())
            return m_internetIp;
        // A failed look-up is remembered for a while: a dead service must not cost every build 3 s.
        if (m_ipFailed && std::chrono::steady_clock::now() - m_ipFailedAt < m_ipRetryInterval)
            return QString();
        url = m_ipLookupUrl;
        lookup = m_ipLookup;
    }
    const QString ip = lookup && !url.isEmpty() ? lookup(url) : QString();
    QMutexLocker lock(&m_mutex);
    if (ip.isEmpty()) {
        m_ipFailed = true;
        m_ipFailedAt = std::chrono::steady_clock::now();
        return QString();
    }
    m_ipFailed = false;
    m_internetIp = ip;
    return ip;
}

// ---------------------------------------------------------------------------------------------------
// Version and the string

QString TerminalInfo::clientVersion()
{
    QMutexLocker lock(&m_mutex);
    if (!m_clientVersion.isEmpty())
        return m_clientVersion;
    QFile file(QStringLiteral("./updateConfig.json"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return m_clientVersion;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll() + "\r\n");
    const QString version
        = doc.object().value(QStringLiteral("all")).toObject().value(QStringLiteral("latest_version")).toString();
    m_clientVersion = QStringLiteral("v%1").arg(version);
    return m_clientVersion;
}

QString TerminalInfo::build(const QString &siteCode, const std::function<Connection()> &connection)
{
    const QString ip = internetAddress();
    const Machine m = machine();
    const Connection c = connection ? connection() : Connection();
    return format(m_style, siteCode, ip, c, m, clientVersion());
}

QString TerminalInfo::format(Style style, const QString &siteCode, const QString &internetIp,
    const Connection &connection, const Machine &machine, const QString &version)
{
    const bool first = style == Style::Trade;
    const auto cut = [first](const QString &value, int n) { return first ? value.left(n) : value.right(n); };
    QString disk = cut(machine.diskSerial, 32);
    if (disk.isEmpty())
        disk = QStringLiteral("NA");

    QString text = first ? QStringLiteral("#%1PC;").arg(siteCode) : QStringLiteral("#HKb0PC;");
    text += QStringLiteral("IIP=%1;").arg(cut(internetIp, 15));
    text += QStringLiteral("IPORT=%1;").arg(connection.localPort);
    text += QStringLiteral("MAC=%1;").arg(cut(connection.macs, 64));
    text += QStringLiteral("LIP=%1;").arg(cut(connection.localIp, 15));
    text += QStringLiteral("HD=%1;").arg(disk);
    text += QStringLiteral("PCN=%1;").arg(cut(machine.hostName, 20));
    text += QStringLiteral("CPU=%1;").arg(cut(machine.cpuId, 20));
    text += QStringLiteral("PI=%1;").arg(cut(machine.systemDisk, 20));
    text += QStringLiteral("VOL=%1").arg(cut(machine.volume, 10));
    text += QStringLiteral("@HalvaneKal");
    if (!version.isEmpty())
        text += QLatin1Char(';') + cut(version, 10).toUpper();
    return text;
}

} // namespace vex
