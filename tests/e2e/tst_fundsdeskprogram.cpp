// The client program on the fund transfer desk end to end, offscreen: a copy of HalvaneKalDriven with the plug-ins, set
// to open the desk (function 108) and pointed at the demo gateway program. It logs in as the demo user from an
// owner-only file that also holds the bank password, moves 10,000 yuan from the bank into 10880001 and then 1,000 yuan
// from the centralised to the fast counter, through the desk's pages. What it did is read from its milestone report,
// and its log must not hold the bank password.

#include "ClientProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString kAccount = QStringLiteral("10880001");
// The demo market's bank password of its accounts.
const QByteArray kBankPassword = "73194628";

} // namespace

class tst_FundsdeskProgram : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    DemoGatewayProcess m_gateway { m_dir.path() };
    QProcess m_client;

    QString path(const QString &name) const { return m_dir.filePath(name); }

    bool writeAutoLogin(const QString &file)
    {
        return writeOwnerOnly(file, "user=demo\npassword=demo123\nbank_password=" + kBankPassword + "\n");
    }

    QString reached(const QString &name) const { return firstMilestone(path(QStringLiteral("report")), name); }

    QByteArray clientLog() const
    {
        QFile log(path(QStringLiteral("bin/log/HalvaneKalDriven.log")));
        return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
    }

    // "BEFORE AFTER" of a cash milestone: how much the figure rose.
    static double rise(const QString &detail)
    {
        const QStringList figures = detail.split(QLatin1Char(' '));
        return figures.size() == 2 ? figures.at(1).toDouble() - figures.at(0).toDouble() : 0.0;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(m_gateway.start());
        QVERIFY(prepareClientFolder(QStringLiteral(HALVANEKAL_BIN), path(QStringLiteral("bin")), m_gateway, 108));
        const QString login = path(QStringLiteral("autologin"));
        QVERIFY(writeAutoLogin(login));

        QVERIFY(startClient(m_client, path(QStringLiteral("bin")), m_gateway, login, path(QStringLiteral("report")),
            { QStringLiteral("--funds-account"), kAccount, QStringLiteral("--bank-transfer"), QStringLiteral("10000"),
                QStringLiteral("--allocate-funds"), QStringLiteral("1000") }));
    }

    void cleanupTestCase()
    {
        endClient(m_client, path(QStringLiteral("report")));
        m_gateway.stop();
    }

    void moneyMovesFromTheBankAndBetweenCounters()
    {
        QTRY_VERIFY(!reached(QStringLiteral("logged-in")).isNull());
        QTRY_COMPARE(reached(QStringLiteral("funds-desk-ready")), kAccount);
        QTRY_VERIFY(!reached(QStringLiteral("transfer-answered")).isNull()
                || !reached(QStringLiteral("transfer-no-reply")).isNull()
                || !reached(QStringLiteral("transfer-not-confirmed")).isNull());
        QCOMPARE(reached(QStringLiteral("transfer-answered")), QStringLiteral("0"));
        QTRY_VERIFY(!reached(QStringLiteral("transfer-cash")).isNull());
        QCOMPARE(rise(reached(QStringLiteral("transfer-cash"))), 10000.0);

        QTRY_VERIFY(!reached(QStringLiteral("allocation-answered")).isNull()
                || !reached(QStringLiteral("allocation-no-reply")).isNull()
                || !reached(QStringLiteral("funds-desk-not-ready")).isNull());
        QCOMPARE(reached(QStringLiteral("allocation-answered")), QStringLiteral("0"));
        QTRY_VERIFY(!reached(QStringLiteral("allocation-cash")).isNull());
        QCOMPARE(rise(reached(QStringLiteral("allocation-cash"))), 1000.0);
    }

    void bankPasswordIsInNoLog()
    {
        const QByteArray log = clientLog();
        QVERIFY(!log.isEmpty());
        QVERIFY(!log.contains(kBankPassword));
        QFile report(path(QStringLiteral("report")));
        QVERIFY(report.open(QIODevice::ReadOnly));
        QVERIFY(!report.readAll().contains(kBankPassword));
    }
};

QTEST_GUILESS_MAIN(tst_FundsdeskProgram)
#include "tst_fundsdeskprogram.moc"
