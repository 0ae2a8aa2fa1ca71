// The client program on the multi-account desk's new-share page end to end, offscreen: a copy of HalvaneKalDriven
// with the plug-ins, set to open the desk (function 103) and pointed at the demo gateway program. It logs in as the
// demo user, opens the page and waits until issues are offered; the test then stops the gateway, and the driver
// subscribes the rows the page ticked. With the link down nothing can be sent: each subscription fails at once
// with the session's reason, and the page's summary says so well before its own wait for answers runs out.

#include "ClientProgramFolder.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

class tst_NewShareProgram : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    DemoGatewayProcess m_gateway { m_dir.path() };
    QProcess m_client;

    QString path(const QString &name) const { return m_dir.filePath(name); }
    QString reached(const QString &name) const { return firstMilestone(path(QStringLiteral("report")), name); }
    bool failed() const
    {
        for (const char *name : { "newshare-desk-not-found", "newshare-no-offer", "newshare-link-stayed-up",
                 "newshare-not-confirmed", "newshare-no-summary" })
            if (!reached(QString::fromLatin1(name)).isNull())
                return true;
        return false;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(m_gateway.start());
        QVERIFY(prepareClientFolder(QStringLiteral(HALVANEKAL_BIN), path(QStringLiteral("bin")), m_gateway, 103));
        const QString login = path(QStringLiteral("autologin"));
        QVERIFY(writeOwnerOnly(login, "user=demo\npassword=demo123\n"));
        QVERIFY(startClient(m_client, path(QStringLiteral("bin")), m_gateway, login, path(QStringLiteral("report")),
            { QStringLiteral("--subscribe-while-down") }));
    }

    void cleanupTestCase()
    {
        endClient(m_client, path(QStringLiteral("report")));
        m_gateway.stop();
    }

    void subscriptionWithTheLinkDownFailsAtOnce()
    {
        QTRY_VERIFY(!reached(QStringLiteral("logged-in")).isNull());
        QTRY_VERIFY(!reached(QStringLiteral("newshare-offered")).isNull() || failed());
        QVERIFY(reached(QStringLiteral("newshare-offered")).toInt() > 0);
        m_gateway.stop();
        QTRY_VERIFY(!reached(QStringLiteral("newshare-summary")).isNull() || failed());
        const QString summary = reached(QStringLiteral("newshare-summary"));
        QVERIFY2(!summary.isNull(), "no summary");
        // Answered at once, not after the page's 30 s wait for answers that would never come.
        QVERIFY2(summary.section(QLatin1Char(' '), 0, 0).toInt() < 10000, qPrintable(summary));
        const QRegularExpressionMatch failures
            = QRegularExpression(QStringLiteral("申购失败数量：(\\d+)")).match(summary);
        QVERIFY2(failures.hasMatch() && failures.captured(1).toInt() > 0, qPrintable(summary));
        QVERIFY2(summary.contains(QStringLiteral("申购成功数量：0")), qPrintable(summary));
        QVERIFY2(!summary.contains(QStringLiteral("未收到应答")), qPrintable(summary));
        QVERIFY2(summary.contains(QStringLiteral("失败报错请查看申购订单")), qPrintable(summary));
    }
};

QTEST_GUILESS_MAIN(tst_NewShareProgram)
#include "tst_newshareprogram.moc"
