// The client program itself end to end, offscreen: a copy of HalvaneKalDriven with the plug-ins and a settings file
// that points at the demo gateway program (TLS with the CA the gateway makes). The client logs in as the demo user by
// itself from an owner-only file, types a security, a marketable price and a quantity into its quick order desk
// and presses Return, and Return again in the desk's confirmation; the order must be taken and filled. The gateway is
// then stopped and started again on the same ports: the order typed again while the link is down is refused at once,
// the client must log in again by itself and the desk's security must get quotes again. What the client did is read
// from its milestone report.

#include "ClientProgramFolder.h"

#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString kCode = QStringLiteral("600036");
// Its upper limit in the demo market (previous close 35.20): a buy there fills at the asks whatever the walk did.
const QString kMarketablePrice = QStringLiteral("38.72");

struct Milestone
{
    QString name;
    QString detail;
};

} // namespace

class tst_ClientProgram : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    DemoGatewayProcess m_gateway { m_dir.path() };
    QProcess m_client;

    QString path(const QString &name) const { return m_dir.filePath(name); }

    bool writeAutoLogin(const QString &file) { return writeOwnerOnly(file, "user=demo\npassword=demo123\n"); }

    QList<Milestone> milestones() const
    {
        QList<Milestone> found;
        QFile report(path(QStringLiteral("report")));
        if (!report.open(QIODevice::ReadOnly))
            return found;
        for (const QByteArray &raw : report.readAll().split('\n')) {
            const QString line = QString::fromUtf8(raw).trimmed();
            const QStringList parts = line.split(QLatin1Char(' '));
            if (parts.size() >= 2)
                found.append({ parts.at(1), parts.mid(2).join(QLatin1Char(' ')) });
        }
        return found;
    }

    QString reached(const QString &name) const { return firstMilestone(path(QStringLiteral("report")), name); }

    // The details of every milestone of the name, sorted.
    QStringList details(const QString &name) const
    {
        QStringList found;
        for (const Milestone &m : milestones())
            if (m.name == name)
                found << m.detail;
        found.sort();
        return found;
    }

    bool refused() const { return !reached(QStringLiteral("order-refused")).isNull(); }

    QString clientLog() const
    {
        QFile log(path(QStringLiteral("bin/log/HalvaneKalDriven.log")));
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll().right(4000)) : QString();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(m_gateway.start());
        QVERIFY(prepareClientFolder(QStringLiteral(HALVANEKAL_BIN), path(QStringLiteral("bin")), m_gateway));
        const QString login = path(QStringLiteral("autologin"));
        QVERIFY(writeAutoLogin(login));

        QVERIFY(startClient(m_client, path(QStringLiteral("bin")), m_gateway, login, path(QStringLiteral("report")),
            { QStringLiteral("--desk-security"), kCode, QStringLiteral("--order-price"), kMarketablePrice,
                QStringLiteral("--place-order"), QStringLiteral("100"), QStringLiteral("--place-order-while-down") }));
    }

    void cleanupTestCase()
    {
        endClient(m_client, path(QStringLiteral("report")));
        m_gateway.stop();
    }

    void typedOrderFills()
    {
        QTRY_VERIFY2(!reached(QStringLiteral("logged-in")).isNull(), qPrintable(clientLog()));
        QTRY_COMPARE(reached(QStringLiteral("desk-security")), kCode);
        // The desk filled its buy price from the book before the order was typed.
        QTRY_VERIFY2(reached(QStringLiteral("desk-quote")).toDouble() > 0, qPrintable(clientLog()));
        // The desk asks first, as it does for a trader with the default settings.
        QTRY_VERIFY(!reached(QStringLiteral("order-confirmed")).isNull());
        QTRY_VERIFY(!reached(QStringLiteral("order-sent")).isNull() || refused());
        QVERIFY2(!refused(), qPrintable(reached(QStringLiteral("order-refused"))));
        const QString entrustNo = reached(QStringLiteral("order-sent"));
        QVERIFY(!entrustNo.isEmpty());
        // Exactly the typed quantity, filled once.
        QTRY_COMPARE(reached(QStringLiteral("order-filled")), entrustNo + QStringLiteral(" 100"));
        QCOMPARE(details(QStringLiteral("order-sent")).size(), 1);
        QVERIFY(reached(QStringLiteral("order-ended")).isNull());
    }

    void droppedGatewayLogsInAgainAndQuotesFlow()
    {
        m_gateway.stop();
        QTRY_COMPARE(details(QStringLiteral("link-lost")), QStringList({ "quote", "trade" }));
        // Typed and confirmed while the link is down: refused at once, like any refusal, instead of vanishing.
        QTRY_VERIFY2(refused(), qPrintable(clientLog()));
        QCOMPARE(reached(QStringLiteral("order-refused")), QStringLiteral("-1 未发送：交易网关未连接，委托未发送"));
        QVERIFY(m_gateway.start());

        QTRY_VERIFY2(!reached(QStringLiteral("relogin")).isNull(), qPrintable(clientLog()));
        QTRY_VERIFY2(reached(QStringLiteral("quote-after-relogin")).startsWith(kCode + QLatin1Char('.')),
            qPrintable(clientLog()));
        QCOMPARE(m_client.state(), QProcess::Running);
        // Nothing of the refused order went out after the re-login.
        QCOMPARE(details(QStringLiteral("order-sent")).size(), 1);
    }
};

QTEST_GUILESS_MAIN(tst_ClientProgram)
#include "tst_clientprogram.moc"
