// The client program on the multi-account desk end to end, offscreen: a copy of HalvaneKalDriven with the plug-ins, set
// to open the desk (function 103) and pointed at the demo gateway program. It logs in as the demo user from an
// owner-only file, types a buy of 300 shares of 600036 split over three spot accounts into the buy panel, and
// commits the confirmation only when it lists exactly those orders. What it did is read from its milestone report.

#include "ClientProgramFolder.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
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
    // A second run of the client, on a plan of its own, with its own login file and report.
    QProcess m_second;
    QString m_secondReport;
    QStringList secondAll(const QString &name) const { return milestones(m_secondReport, name); }
    bool startSecond(const QString &run, const QStringList &plan)
    {
        endClient(m_second, m_secondReport);
        const QString login = path(run + QStringLiteral("-autologin"));
        if (!writeOwnerOnly(login, "user=demo\npassword=demo123\n"))
            return false;
        m_secondReport = path(run + QStringLiteral("-report"));
        return startClient(m_second, path(QStringLiteral("bin")), m_gateway, login, m_secondReport, plan);
    }
    bool cancelGaveUp() const
    {
        for (const char *name :
            { "cancel-page-not-found", "cancel-no-order", "cancel-no-answer", "multi-desk-not-found", "multi-no-quote",
                "multi-not-split", "order-not-typed", "order-confirmation-refused", "desk-not-found" })
            if (!secondAll(QString::fromLatin1(name)).isEmpty())
                return true;
        return false;
    }
    // A resting buy of 300 over three accounts, with a cancel of one of its orders as the mode says.
    bool startCancelRun(const QString &run, const QString &mode)
    {
        endClient(m_client, path(QStringLiteral("report")));
        return startSecond(run,
            { QStringLiteral("--desk-security"), QStringLiteral("600036"), QStringLiteral("--order-price"),
                QStringLiteral("31.68"), QStringLiteral("--place-order"), QStringLiteral("300"),
                QStringLiteral("--cancel-orders"), mode });
    }
    // The answer lines the order page shows for the ready order, and each answer's toast read in full.
    void checkCancelAnswers(const QStringList &expected)
    {
        QTRY_VERIFY(secondAll(QStringLiteral("cancel-answer")).size() >= expected.size() || cancelGaveUp());
        QVERIFY(!cancelGaveUp());
        const QString entrustNo = secondAll(QStringLiteral("cancel-ready")).value(0);
        QVERIFY(!entrustNo.isEmpty());
        const QRegularExpression line(QStringLiteral("^账号\\d+委托%1(.*)$").arg(entrustNo));
        QStringList answers;
        for (const QString &answer : secondAll(QStringLiteral("cancel-answer"))) {
            const QRegularExpressionMatch match = line.match(answer);
            QVERIFY2(match.hasMatch(), qPrintable(answer));
            answers << match.captured(1);
        }
        QCOMPARE(answers, expected);
        QTRY_COMPARE(secondAll(QStringLiteral("cancel-toast")).size(), expected.size());
        for (const QString &toast : secondAll(QStringLiteral("cancel-toast")))
            QVERIFY2(toast.startsWith(QStringLiteral("readable ")), qPrintable(toast));
    }

    bool failed() const
    {
        for (const char *name : { "multi-desk-not-found", "multi-no-quote", "multi-not-split", "order-not-typed",
                 "order-confirmation-refused", "order-no-reply", "order-not-final", "desk-not-found" })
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
        endClient(m_second, m_secondReport);
        m_gateway.stop();
    }

    void splitBuyIsSentFilledAndShown()
    {
        QTRY_VERIFY(!reached(QStringLiteral("logged-in")).isNull());
        QTRY_VERIFY(!reached(QStringLiteral("order-confirmed")).isNull() || failed());
        QCOMPARE(reached(QStringLiteral("multi-security")), QStringLiteral("600036"));
        QVERIFY(reached(QStringLiteral("multi-quote")).toDouble() > 0);
        // Even over the three first accounts of the split table: 100 each, and only that is confirmed.
        const QStringList split = reached(QStringLiteral("multi-split")).split(QLatin1Char(','));
        QCOMPARE(split.size(), 3);
        for (const QString &row : split)
            QCOMPARE(row.section(QLatin1Char(':'), 1), QStringLiteral("100"));
        QVERIFY(reached(QStringLiteral("order-confirmed")).startsWith(QStringLiteral("3 x ")));
        QVERIFY(reached(QStringLiteral("order-confirmation-refused")).isNull());

        QTRY_VERIFY(reachedAll(QStringLiteral("order-filled")).size() == 3 || failed());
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
        QTRY_COMPARE(reached(QStringLiteral("overview-followed")), QStringLiteral("3"));
    }

    // A resting buy cancelled twice in a row on the desk's order page: the gateway takes the first cancel and
    // refuses the second, and the page tells each as it is.
    void cancelAnswersShowOnTheOrderPage()
    {
        QVERIFY(startCancelRun(QStringLiteral("cancel"), QStringLiteral("twice")));
        QTRY_VERIFY(!secondAll(QStringLiteral("cancel-ready")).isEmpty() || cancelGaveUp());
        checkCancelAnswers(
            { QStringLiteral("撤单请求提交成功！"), QStringLiteral("撤单请求提交失败！委托已是最终状态，不能撤单") });
    }

    // Last: the gateway stays stopped. A cancel pressed while the trade link is down is refused by the session,
    // and the page says it was not sent.
    void cancelWhileTheLinkIsDownShowsItsRefusal()
    {
        QVERIFY(startCancelRun(QStringLiteral("cancel-down"), QStringLiteral("while-down")));
        // The desk's buys rest in the book before the link goes.
        QTRY_VERIFY(secondAll(QStringLiteral("order-sent")).size() == 3 || cancelGaveUp());
        QTRY_VERIFY(!secondAll(QStringLiteral("cancel-ready")).isEmpty() || cancelGaveUp());
        QVERIFY(!cancelGaveUp());
        m_gateway.stop();
        QTRY_VERIFY(!secondAll(QStringLiteral("cancel-link-down")).isEmpty());
        checkCancelAnswers({ QStringLiteral("撤单请求提交失败！未发送：交易网关未连接，撤单未发送") });
    }
};

QTEST_GUILESS_MAIN(tst_MultiacctdeskProgram)
#include "tst_multiacctdeskprogram.moc"
