#include "driven/MargindeskDriver.h"

#include <QtTest>

// What an unattended run may be told to do on the margin desk: the page of its guide and the order; anything
// malformed drops the whole plan.
class tst_MargindeskDriver : public QObject
{
    Q_OBJECT

private slots:
    void planFromTheCommandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("planned");
        QTest::addColumn<QString>("page");
        QTest::addColumn<int>("quantity");
        QTest::addColumn<bool>("error");

        const QString sec = QStringLiteral("--desk-security");
        const QString qty = QStringLiteral("--place-order");
        const QString page = QStringLiteral("--margin-page");
        QTest::newRow("nothing asked") << QStringList { QStringLiteral("--screenshot"), QStringLiteral("a.png") }
                                       << false << QString() << 0 << false;
        QTest::newRow("a margin buy by default")
            << QStringList { sec, QStringLiteral("600036"), qty, QStringLiteral("400") } << true
            << QStringLiteral("融资买入") << 400 << false;
        QTest::newRow("transfer-in names the transfer page") << QStringList { page, QStringLiteral("transfer-in"), sec,
            QStringLiteral("600036"), qty, QStringLiteral("100") }
                                                             << true << QStringLiteral("担保品划入") << 100 << false;
        QTest::newRow("a guide text") << QStringList { page, QStringLiteral("融券卖出"), sec, QStringLiteral("600036") }
                                      << true << QStringLiteral("融券卖出") << 0 << false;
        QTest::newRow("transfer-out") << QStringList { page, QStringLiteral("transfer-out"), sec,
            QStringLiteral("600036") } << true
                                      << QStringLiteral("担保品划出") << 0 << false;

        const auto refused = [&](const char *row, const QStringList &arguments) {
            QTest::newRow(row) << arguments << false << QString() << 0 << true;
        };
        refused("a page without a security", { page, QStringLiteral("transfer-in") });
        refused("a page the driver does not place orders on",
            { page, QStringLiteral("直接还款"), sec, QStringLiteral("600036") });
        refused("a page missing its name", { sec, QStringLiteral("600036"), page });
        refused("a page name with a path", { page, QStringLiteral("../transfer-in"), sec, QStringLiteral("600036") });
        refused("a malformed order",
            { page, QStringLiteral("transfer-in"), sec, QStringLiteral("600036"), qty, QStringLiteral("1e2") });
    }

    void planFromTheCommandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, planned);
        QString error = QStringLiteral("stale");
        const std::optional<MargindeskDriver::Plan> plan = MargindeskDriver::planFrom(arguments, &error);
        QCOMPARE(plan.has_value(), planned);
        QTEST(!error.isEmpty(), "error");
        if (!plan)
            return;
        QTEST(plan->page, "page");
        QTEST(plan->order.quantity, "quantity");
        QCOMPARE(plan->order.security, QStringLiteral("600036"));
    }
};

QTEST_GUILESS_MAIN(tst_MargindeskDriver)
#include "tst_margindeskdriver.moc"
