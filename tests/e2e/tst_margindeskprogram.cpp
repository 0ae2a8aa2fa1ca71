// The client program on the margin desk end to end, offscreen: a copy of HalvaneKalDriven with the plug-ins, set to
// open the desk (function 102) and pointed at the demo gateway program. It logs in as the demo user from an owner-only
// file and places, through the desk's pages, first a margin buy of 600036 split over both credit accounts and
// then, in a second run, a collateral move of 100 shares into a credit account. What it did is read from its
// milestone report.

#include "ClientProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString kCode = QStringLiteral("600036");
// Its upper limit in the demo market (previous close 35.20): a buy there fills at the asks whatever the walk did.
const QString kMarketablePrice = QStringLiteral("38.72");
const QStringList kCreditAccounts { QStringLiteral("98800003"), QStringLiteral("98800004") };
// Its lower limit: a buy there rests in the book, so that it can be cancelled.
const QString kRestingPrice = QStringLiteral("31.68");

} // namespace

class tst_MargindeskProgram : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    DemoGatewayProcess m_gateway { m_dir.path() };
    QProcess m_client;
    QString m_report;

    QString path(const QString &name) const { return m_dir.filePath(name); }

    // Starts the client with an auto-login file of its own and a fresh milestone report.
    bool startClient(const QString &run, const QStringList &plan)
    {
        const QString login = path(run + QStringLiteral("-autologin"));
        if (!writeOwnerOnly(login, "user=demo\npassword=demo123\n"))
            return false;
        m_report = path(run + QStringLiteral("-report"));
        return ::startClient(m_client, path(QStringLiteral("bin")), m_gateway, login, m_report, plan);
    }

    void stopClient() { endClient(m_client, m_report); }

    QStringList all(const QString &name) const { return milestones(m_report, name); }

    // Whether the driver gave up on a step: the milestones that end a run early.
    bool gaveUp() const
    {
        for (const char *name : { "margin-desk-not-found", "margin-page-not-shown", "desk-no-quote",
                 "transfer-nothing-available", "order-not-split", "order-check-refused", "order-no-confirmation",
                 "order-confirmation-refused", "order-no-reply", "order-not-final", "order-refused", "order-ended" })
            if (!all(QString::fromLatin1(name)).isEmpty())
                return true;
        return false;
    }

    bool cancelGaveUp() const
    {
        for (const char *name :
            { "cancel-page-not-found", "cancel-no-order", "cancel-no-answer", "margin-desk-not-found",
                "margin-page-not-shown", "desk-no-quote", "order-not-split", "order-no-confirmation" })
            if (!all(QString::fromLatin1(name)).isEmpty())
                return true;
        return false;
    }

    // The answer line the order page shows for a cancel of the ready order, and its toast read in full.
    void checkCancelAnswers(const QStringList &expected)
    {
        QTRY_VERIFY(
            all(QStringLiteral("cancel-answer")).size() >= expected.size() || cancelGaveUp());
        QVERIFY(!cancelGaveUp());
        const QString entrustNo = all(QStringLiteral("cancel-ready")).value(0);
        QVERIFY(!entrustNo.isEmpty());
        const QRegularExpression line(QStringLiteral("^账号(\\d+)委托%1(.*)$").arg(entrustNo));
        QStringList answers;
        for (const QString &answer : all(QStringLiteral("cancel-answer"))) {
            const QRegularExpressionMatch match = line.match(answer);
            QVERIFY2(match.hasMatch(), qPrintable(answer));
            QVERIFY2(kCreditAccounts.contains(match.captured(1)), qPrintable(answer));
            answers << match.captured(2);
        }
        QCOMPARE(answers, expected);
        // Each answer's toast, long as it is, can be read in its box.
        QTRY_COMPARE(all(QStringLiteral("cancel-toast")).size(), expected.size());
        for (const QString &toast : all(QStringLiteral("cancel-toast")))
            QVERIFY2(toast.startsWith(QStringLiteral("readable ")), qPrintable(toast));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(m_gateway.start());
        QVERIFY(prepareClientFolder(QStringLiteral(HALVANEKAL_BIN), path(QStringLiteral("bin")), m_gateway, 102));
    }

    void cleanup() { stopClient(); }

    void cleanupTestCase() { m_gateway.stop(); }

    void marginBuySplitsOverBothCreditAccounts()
    {
        QVERIFY(startClient(QStringLiteral("buy"),
            { QStringLiteral("--desk-security"), kCode, QStringLiteral("--order-price"), kMarketablePrice,
                QStringLiteral("--place-order"), QStringLiteral("400") }));
        QTRY_VERIFY(!all(QStringLiteral("logged-in")).isEmpty());
        QTRY_COMPARE(all(QStringLiteral("desk-security")), QStringList { kCode });
        QTRY_VERIFY(all(QStringLiteral("order-filled")).size() == 2 || gaveUp());
        QVERIFY(!gaveUp());

        // Confirmed: one order per credit account, the whole 400 at the typed price.
        const QStringList confirmed = all(QStringLiteral("order-confirmed"));
        QCOMPARE(confirmed.size(), 2);
        QMap<QString, QString> confirmedQuantity; // account -> quantity
        int total = 0;
        for (const QString &row : confirmed) {
            const QStringList parts = row.split(QLatin1Char(' '));
            QCOMPARE(parts.size(), 2);
            const QStringList order = parts.at(1).split(QLatin1Char('@'));
            QVERIFY2(order.at(0).toInt() > 0, qPrintable(row));
            QCOMPARE(order.at(1).toDouble(), kMarketablePrice.toDouble());
            confirmedQuantity.insert(parts.at(0), order.at(0));
            total += order.at(0).toInt();
        }
        QCOMPARE(confirmedQuantity.keys(), kCreditAccounts);
        QCOMPARE(total, 400);

        // Sent as confirmed, and each filled with exactly its allocated quantity.
        const QStringList sent = all(QStringLiteral("order-sent"));
        QCOMPARE(sent.size(), 2);
        QMap<QString, QString> sentQuantity; // entrust number -> quantity
        for (const QString &row : sent) {
            const QStringList parts = row.split(QLatin1Char(' '));
            QCOMPARE(parts.size(), 3);
            QCOMPARE(parts.at(2), confirmedQuantity.value(parts.at(1)));
            sentQuantity.insert(parts.at(0), parts.at(2));
        }
        QCOMPARE(sentQuantity.size(), 2);
        for (const QString &row : all(QStringLiteral("order-filled"))) {
            const QStringList parts = row.split(QLatin1Char(' '));
            QCOMPARE(parts.size(), 2);
            QVERIFY2(sentQuantity.contains(parts.at(0)), qPrintable(row));
            QCOMPARE(parts.at(1), sentQuantity.value(parts.at(0)));
        }
    }

    void collateralMovesIntoACreditAccount()
    {
        QVERIFY(startClient(QStringLiteral("transfer"),
            { QStringLiteral("--margin-page"), QStringLiteral("transfer-in"), QStringLiteral("--desk-security"), kCode,
                QStringLiteral("--place-order"), QStringLiteral("100") }));
        QTRY_VERIFY(!all(QStringLiteral("logged-in")).isEmpty());
        QTRY_VERIFY(!all(QStringLiteral("transfer-position")).isEmpty() || gaveUp());
        QVERIFY(!gaveUp());

        QCOMPARE(all(QStringLiteral("desk-security")), QStringList { kCode });
        QVERIFY(all(QStringLiteral("transfer-available")).value(0).toInt() >= 100);
        const QStringList confirmed = all(QStringLiteral("order-confirmed"));
        QCOMPARE(confirmed.size(), 1);
        const QString account = confirmed.first().section(QLatin1Char(' '), 0, 0);
        QVERIFY2(kCreditAccounts.contains(account), qPrintable(confirmed.first()));
        QCOMPARE(confirmed.first().section(QLatin1Char(' '), 1).section(QLatin1Char('@'), 0, 0), QStringLiteral("100"));
        const QStringList sent = all(QStringLiteral("order-sent"));
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().section(QLatin1Char(' '), 1), account + QStringLiteral(" 100"));
        QCOMPARE(all(QStringLiteral("order-filled")),
            QStringList { sent.first().section(QLatin1Char(' '), 0, 0) + QStringLiteral(" 100") });
        // The credit account holds 100 shares more.
        const QStringList position = all(QStringLiteral("transfer-position")).first().split(QLatin1Char(' '));
        QCOMPARE(position.size(), 2);
        QCOMPARE(position.at(1).toInt() - position.at(0).toInt(), 100);
    }

    // A resting margin buy cancelled twice in a row on the desk's order page: the gateway takes the first cancel
    // and refuses the second, and the page tells each as it is.
    void cancelAnswersShowOnTheOrderPage()
    {
        QVERIFY(startClient(QStringLiteral("cancel"),
            { QStringLiteral("--desk-security"), kCode, QStringLiteral("--order-price"), kRestingPrice,
                QStringLiteral("--place-order"), QStringLiteral("200"), QStringLiteral("--cancel-orders"),
                QStringLiteral("twice") }));
        QTRY_VERIFY(!all(QStringLiteral("logged-in")).isEmpty());
        QTRY_VERIFY(!all(QStringLiteral("cancel-ready")).isEmpty() || cancelGaveUp());
        checkCancelAnswers(
            { QStringLiteral("撤单请求提交成功！"), QStringLiteral("撤单请求提交失败！委托已是最终状态，不能撤单") });
    }

    // Last: the gateway stays stopped. A cancel pressed while the trade link is down is refused by the session,
    // and the page says it was not sent.
    void cancelWhileTheLinkIsDownShowsItsRefusal()
    {
        QVERIFY(startClient(QStringLiteral("cancel-down"),
            { QStringLiteral("--desk-security"), kCode, QStringLiteral("--order-price"), kRestingPrice,
                QStringLiteral("--place-order"), QStringLiteral("200"), QStringLiteral("--cancel-orders"),
                QStringLiteral("while-down") }));
        QTRY_VERIFY(!all(QStringLiteral("logged-in")).isEmpty());
        // The desk's buy rests in the book before the link goes.
        QTRY_VERIFY(all(QStringLiteral("order-sent")).size() == 2 || cancelGaveUp());
        QTRY_VERIFY(!all(QStringLiteral("cancel-ready")).isEmpty() || cancelGaveUp());
        QVERIFY(!cancelGaveUp());
        m_gateway.stop();
        QTRY_VERIFY(!all(QStringLiteral("cancel-link-down")).isEmpty());
        checkCancelAnswers({ QStringLiteral("撤单请求提交失败！未发送：交易网关未连接，撤单未发送") });
    }
};

QTEST_GUILESS_MAIN(tst_MargindeskProgram)
#include "tst_margindeskprogram.moc"
