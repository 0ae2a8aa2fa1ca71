#pragma once

#include "SystemInfo.h"

#include <RecordTextQt.h>

#include <QByteArray>
#include <QMutex>
#include <QString>

#include <chrono>
#include <functional>
#include <future>
#include <memory>

namespace vex {

// Body of an HTTP GET of url as far as it came within timeoutMs, up to its first zero byte; empty
// without a URL or an application object. Runs a local event loop on the calling thread.
QString httpGet(const QString &url, int timeoutMs = 3000);

// The string member "ip" of the JSON document that url answers with; empty for any other answer.
QString lookUpInternetAddress(const QString &url);

// The terminal-information string that the gateways expect with requests, and the values it is made
// of. One object per gateway client; every operation may be called from any thread.
class TerminalInfo
{
public:
    // Trade: "#" + site code + "PC;", each field keeps its first n characters, the version its first 10.
    // Quote: the fixed "#HKb0PC;", each field keeps its last n characters, the version its last 10.
    enum class Style { Trade, Quote };

    // What the transport reports of its connection: empty texts and port 0 before it is connected.
    struct Connection
    {
        QString macs;
        QString localIp;
        quint16 localPort = 0;
    };
    // Values of the machine, not yet cut to their fields.
    struct Machine
    {
        QString cpuId;
        QString diskSerial;
        QString systemDisk;
        QString volume;
        QString hostName;
    };
    using IpLookup = std::function<QString(const QString &url)>;

    explicit TerminalInfo(Style style);
    ~TerminalInfo();
    TerminalInfo(const TerminalInfo &) = delete;
    TerminalInfo &operator=(const TerminalInfo &) = delete;

    // The machine's values, by default the platform's. They never change while the program runs, so
    // they are read once, on a thread of their own (disk and processor queries may be slow); a new
    // source is read anew.
    void setSystemInfo(std::shared_ptr<ISystemInfo> info);
    void startMachineProbe();
    Machine machine();
    // Returns once no probe thread runs any more.
    void waitForMachineProbe();
    static Machine readMachine(const ISystemInfo &info);

    // url -> address; by default lookUpInternetAddress.
    void setIpLookup(IpLookup lookup);
    // How long a failed look-up is remembered before the service is asked again.
    void setIpLookupRetryInterval(std::chrono::milliseconds interval);
    // A new service forgets a failed look-up; forgetAddress also drops the address found before.
    void setIpLookupUrl(const QString &url, bool forgetAddress);
    // The address the service reports, kept once found; empty while unknown.
    QString internetAddress();

    // "v" + "latest_version" of "all" in "./updateConfig.json", kept from the first time the file
    // opens (a file without it gives "v"); empty while the file cannot be opened.
    QString clientVersion();

    // What a transport (anything with GetAllMacs and GetLocalAddress) reports of its connection. The
    // MAC list is read into a zero-filled buffer of the style's size; the local address call takes no
    // size, so its buffer has room well beyond the 15 characters of an address.
    template <typename Transport> Connection readConnection(Transport &transport) const
    {
        char macs[65] = {};
        const int macSize = m_style == Style::Trade ? 65 : 64;
        transport.GetAllMacs(macs, macSize);
        char local[64] = {};
        Connection connection;
        connection.localPort = transport.GetLocalAddress(local);
        connection.macs = QString::fromLatin1(macs, static_cast<int>(qstrnlen(macs, macSize)));
        connection.localIp = RecordText::toLatin1String(local);
        return connection;
    }

    // Gathers every value and formats them. siteCode counts for the trade style only; connection is
    // asked after the slow values, so that it reports the transport as late as possible.
    QString build(const QString &siteCode, const std::function<Connection()> &connection);
    static QString format(Style style, const QString &siteCode, const QString &internetIp, const Connection &connection,
        const Machine &machine, const QString &version);

private:
    const Style m_style;
    mutable QMutex m_mutex; // guards every member below
    std::shared_ptr<ISystemInfo> m_systemInfo;
    std::shared_future<Machine> m_machine;
    IpLookup m_ipLookup;
    QString m_ipLookupUrl;
    QString m_internetIp;
    std::chrono::milliseconds m_ipRetryInterval { 60000 };
    std::chrono::steady_clock::time_point m_ipFailedAt {};
    bool m_ipFailed = false;
    QString m_clientVersion;
};

} // namespace vex
