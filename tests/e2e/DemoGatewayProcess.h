#pragma once

// The demo gateway program for the end-to-end tests: started in a folder of the test's own, on the ports of its
// last start (any free ones the first time), so that a client that lost it finds it again where it was.

#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTest>

#include <csignal>
#include <sys/types.h>

class DemoGatewayProcess
{
public:
    explicit DemoGatewayProcess(const QString &folder)
        : m_folder(folder)
    {
    }
    ~DemoGatewayProcess() { stop(); }
    DemoGatewayProcess(const DemoGatewayProcess &) = delete;
    DemoGatewayProcess &operator=(const DemoGatewayProcess &) = delete;

    // Starts the gateway and waits until it listens (false if it ended or did not get there in 20 s).
    bool start()
    {
        const QString ready = m_folder + QStringLiteral("/ready");
        QFile::remove(ready);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(VEX_DEMO_GATEWAY),
            QStringList { QStringLiteral("--data-dir"), m_folder + QStringLiteral("/demo-data"),
                QStringLiteral("--trade-port"), tradePort, QStringLiteral("--quote-port"), quotePort,
                QStringLiteral("--rate"), QStringLiteral("10"), QStringLiteral("--seed"), QStringLiteral("7"),
                QStringLiteral("--ready-file"), ready }
                + extraArguments);
        if (!QTest::qWaitFor([&] { return QFile::exists(ready) || m_process.state() == QProcess::NotRunning; },
                vextest::waitBound()))
            return false;
        QSettings written(ready, QSettings::IniFormat);
        tradePort = written.value(QStringLiteral("trade_port")).toString();
        quotePort = written.value(QStringLiteral("quote_port")).toString();
        caFile = written.value(QStringLiteral("ca_file")).toString();
        return QFile::exists(ready);
    }

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        thaw();
        m_process.terminate();
        if (!m_process.waitForFinished(vextest::waitBound()))
            m_process.kill();
        m_process.waitForFinished(vextest::waitBound());
    }

    // Ends the gateway with SIGKILL, as a gateway lost to a crash or a pulled plug goes: no chance to write anything.
    void kill()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill();
        m_process.waitForFinished(vextest::waitBound());
    }

    // Stops the gateway where it stands (SIGSTOP), as a hung process: its connections stay open and nothing is
    // answered until thaw() (SIGCONT).
    bool freeze() { return signal(SIGSTOP); }
    bool thaw() { return signal(SIGCONT); }

    // Further options of the gateway program (set before start).
    QStringList extraArguments;
    QString tradePort = QStringLiteral("0");
    QString quotePort = QStringLiteral("0");
    // The CA that signed the gateway's certificate (made on its first start).
    QString caFile;

private:
    bool signal(int number)
    {
        const qint64 pid = m_process.processId();
        return m_process.state() != QProcess::NotRunning && pid > 0 && ::kill(pid_t(pid), number) == 0;
    }

    QString m_folder;
    QProcess m_process;
};
