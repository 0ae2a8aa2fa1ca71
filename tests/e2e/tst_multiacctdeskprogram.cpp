// The client program on the multi-account desk end to end, offscreen: a copy of HalvaneKalDriven with the plug-ins, set
// to open the desk (function 103) and pointed at the demo gateway program. It logs in as the demo user from an
// owner-only file, types a buy of 300 shares of 600036 split over three spot accounts into the buy panel, and
// commits the confirmation only when it lists exactly those orders. What it did is read from its milestone report.

#include "ClientProgramFolder.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class tst_MultiacctdeskProgram : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    DemoGatewayProcess m_gateway { m_dir.path() };
    QProcess m_client;

    QString path(const QString &name) const { return m_dir.filePath(name); }

    QStringList reachedAll(const QString &name) const { return milestones(path(QStringLiteral("report")), name); }
    QString reached(const QString &name) const
    {
        const QStringList all = reachedAll(name);
        return all.isEmpty() ? QString() : all.first();
    }
    bool failed() const
    {
        for (const char *name : { "multi-desk-not-found", "multi-no-quote", "multi-not-split", "order-not-typed",
                 "order-confirmation-refused", "order-no-reply", "desk-not-found" })
            if (!reached(QString::fromLatin1(name)).isNull())
                return true;
        return false;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(m_gateway.start());
        // The main window opens on the multi-account desk.
        QVERIFY(prepareClientFolder(QStringLiteral(HALVANEKAL_BIN), path(QStringLiteral("bin")), m_gateway, 103));
        const QString login = path(QStringLiteral("autologin"));
        QVERIFY(writeOwnerOnly(login, "user=demo\npassword=demo123\n"));

        QVERIFY(startClient(m_client, path(QStringLiteral("bin")), m_gateway, login, path(QStringLiteral("report")),
            { QStringLiteral("--desk-security"), QStringLiteral("600036"), QStringLiteral("--place-order"),
                QStringLiteral("300") }));
    }

    void cleanupTestCase()
    {
        endClient(m_client, path(QStringLiteral("report")));
        m_gateway.stop();
    }

    void splitBuyIsSentFilledAndShown()
    {
        QTRY_VERIFY_WITH_TIMEOUT(!reached(QStringLiteral("logged-in")).isNull(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!reached(QStringLiteral("order-confirmed")).isNull() || failed(), 40000);
        QCOMPARE(reached(QStringLiteral("multi-security")), QStringLiteral("600036"));
        QVERIFY(reached(QStringLiteral("multi-quote")).toDouble() > 0);
        // Even over the three first accounts of the split table: 100 each, and only that is confirmed.
        const QStringList split = reached(QStringLiteral("multi-split")).split(QLatin1Char(','));
        QCOMPARE(split.size(), 3);
        for (const QString &row : split)
            QCOMPARE(row.section(QLatin1Char(':'), 1), QStringLiteral("100"));
        QVERIFY(reached(QStringLiteral("order-confirmed")).startsWith(QStringLiteral("3 x ")));
        QVERIFY(reached(QStringLiteral("order-confirmation-refused")).isNull());

        QTRY_VERIFY_WITH_TIMEOUT(reachedAll(QStringLiteral("order-filled")).size() == 3 || failed(), 30000);
        QCOMPARE(reachedAll(QStringLiteral("order-sent")).size(), 3);
        QVERIFY(reachedAll(QStringLiteral("order-refused")).isEmpty());
        QSet<QString> numbers;
        for (const QString &filled : reachedAll(QStringLiteral("order-filled"))) {
            QCOMPARE(filled.section(QLatin1Char(' '), 1), QStringLiteral("100"));
            numbers << filled.section(QLatin1Char(' '), 0, 0);
        }
        const QStringList sent = reachedAll(QStringLiteral("order-sent"));
        QCOMPARE(numbers, QSet<QString>(sent.begin(), sent.end()));
        // The account overview's available funds moved for each of the three accounts.
        QTRY_COMPARE_WITH_TIMEOUT(reached(QStringLiteral("overview-followed")), QStringLiteral("3"), 20000);
    }
};

QTEST_GUILESS_MAIN(tst_MultiacctdeskProgram)
#include "tst_multiacctdeskprogram.moc"
