// The day's subscriptions come back on the multi-account desk's new-share page, end to end and offscreen: a copy of
// HalvaneKalDriven with the plug-ins, set to open the desk (function 103), against the demo gateway program. The
// page subscribes its ticked rows into a frozen gateway (SIGSTOP): no answer comes, and the summary names the rows
// left unanswered. Thawed, the gateway takes them; once the client is logged in again they show as bought, the
// trader's ticks as they were, and 现货申购委托 lists them. A client started again shows the same rows as bought.

#include "ClientProgramFolder.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// "ACCOUNT/CODE" of the rows with something bought, from a newshare-rows detail.
QSet<QString> boughtRows(const QString &rows)
{
    QSet<QString> bought;
    for (const QString &row : rows.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList parts = row.split(QLatin1Char('/'));
        if (parts.size() == 4 && parts.at(3).toInt() > 0)
            bought << parts.at(0) + QLatin1Char('/') + parts.at(1);
    }
    return bought;
}

// "ACCOUNT/CODE" of the rows a summary names as unanswered ("未收到应答数量：N（ACCOUNT CODE、...）").
QSet<QString> unansweredRows(const QString &summary)
{
    const QRegularExpressionMatch listed
        = QRegularExpression(QStringLiteral("未收到应答数量：\\d+（([^）]*)）")).match(summary);
    QSet<QString> rows;
    for (const QString &row : listed.captured(1).split(QStringLiteral("、"), Qt::SkipEmptyParts))
        rows << QString(row).replace(QLatin1Char(' '), QLatin1Char('/'));
    return rows;
}

// "ACCOUNT/CODE/TICKED" of every row.
QStringList ticks(const QString &rows)
{
    QStringList out;
    for (const QString &row : rows.split(QLatin1Char(','), Qt::SkipEmptyParts))
        out << row.section(QLatin1Char('/'), 0, 2);
    return out;
}

} // namespace

class tst_NewShareDayProgram : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    DemoGatewayProcess m_gateway { m_dir.path() };
    QProcess m_client;
    QString m_report;
    QSet<QString> m_bought;

    QString path(const QString &name) const { return m_dir.filePath(name); }
    QString reached(const QString &name) const { return firstMilestone(m_report, name); }
    // The detail of the last milestone of the name, or a null text while there is none.
    QString latest(const QString &name) const
    {
        const QStringList all = milestones(m_report, name);
        return all.isEmpty() ? QString() : all.last();
    }
    // The rows as the page listed them when 申购 was pressed: the page adds each fund account's rows as it logs in,
    // so the rows seen at the first offer may be fewer.
    QString rowsWhenPressed() const
    {
        QFile report(m_report);
        if (!report.open(QIODevice::ReadOnly))
            return QString();
        QString rows;
        for (const QByteArray &raw : report.readAll().split('\n')) {
            const QStringList parts = QString::fromUtf8(raw).trimmed().split(QLatin1Char(' '));
            if (parts.size() >= 2 && parts.at(1) == QLatin1String("newshare-triggered"))
                return rows;
            if (parts.size() >= 3 && parts.at(1) == QLatin1String("newshare-rows"))
                rows = parts.mid(2).join(QLatin1Char(' '));
        }
        return QString();
    }
    bool failed() const
    {
        for (const char *name :
            { "newshare-desk-not-found", "newshare-no-offer", "newshare-not-confirmed", "newshare-no-summary" })
            if (!reached(QString::fromLatin1(name)).isNull())
                return true;
        return false;
    }
    bool start(const QString &report, const QStringList &arguments)
    {
        endClient(m_client, m_report);
        m_report = path(report);
        return startClient(
            m_client, path(QStringLiteral("bin")), m_gateway, path(QStringLiteral("autologin")), m_report, arguments);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(m_gateway.start());
        QVERIFY(prepareClientFolder(QStringLiteral(HALVANEKAL_BIN), path(QStringLiteral("bin")), m_gateway, 103));
        QVERIFY(writeOwnerOnly(path(QStringLiteral("autologin")), "user=demo\npassword=demo123\n"));
    }

    void cleanupTestCase()
    {
        endClient(m_client, m_report);
        m_gateway.stop();
    }

    void subscriptionIntoAFrozenGatewayShowsAfterTheLogin()
    {
        const QString trigger = path(QStringLiteral("subscribe-now"));
        QVERIFY(start(QStringLiteral("report-frozen"), { QStringLiteral("--subscribe-new-shares"), trigger }));
        QTRY_VERIFY(!reached(QStringLiteral("newshare-offered")).isNull() || failed());
        QVERIFY(reached(QStringLiteral("newshare-offered")).toInt() > 0);
        const QString offered = latest(QStringLiteral("newshare-rows"));
        QVERIFY2(boughtRows(offered).isEmpty(), qPrintable(offered));

        QVERIFY(m_gateway.freeze());
        QVERIFY(writeOwnerOnly(trigger, "now"));
        QTRY_VERIFY(!reached(QStringLiteral("newshare-summary")).isNull() || failed());
        const QString summary = reached(QStringLiteral("newshare-summary"));
        const QString before = rowsWhenPressed();
        QVERIFY2(!before.isEmpty() && boughtRows(before).isEmpty(), qPrintable(before));
        const QSet<QString> unanswered = unansweredRows(summary);
        QVERIFY2(!unanswered.isEmpty(), qPrintable(summary));
        QVERIFY2(summary.contains(QStringLiteral("申购成功数量：0")), qPrintable(summary));

        // The market takes what waited for it (the demo's quotas allow every row the page ticked); the answers that
        // were lost with the link, the day read after the login again brings back.
        QVERIFY(m_gateway.thaw());
        QTRY_VERIFY(!reached(QStringLiteral("relogin")).isNull());
        QTRY_COMPARE(boughtRows(latest(QStringLiteral("newshare-rows"))), unanswered);
        // 现货申购委托 lists those of the ordinary accounts.
        QTRY_VERIFY(latest(QStringLiteral("newshare-subscription-orders")).toInt() > 0);
        QVERIFY(latest(QStringLiteral("newshare-subscription-orders")).toInt() <= unanswered.size());
        m_bought = unanswered;
        QCOMPARE(ticks(latest(QStringLiteral("newshare-rows"))), ticks(before));
    }

    void restartedClientShowsTheDaysSubscriptions()
    {
        if (m_bought.isEmpty())
            QSKIP("nothing was bought before the restart");
        QVERIFY(start(QStringLiteral("report-restarted"), { QStringLiteral("--look-at-new-shares") }));
        QTRY_VERIFY(!reached(QStringLiteral("newshare-offered")).isNull() || failed());
        QTRY_COMPARE(boughtRows(latest(QStringLiteral("newshare-rows"))), m_bought);
        QTRY_VERIFY(latest(QStringLiteral("newshare-subscription-orders")).toInt() > 0);
    }
};

QTEST_GUILESS_MAIN(tst_NewShareDayProgram)
#include "tst_newsharedayprogram.moc"
