#include "driven/DeskAutomation.h"
#include "driven/FundsdeskDriver.h"

#include <QtTest>

// What an unattended run may be told to type into the desk: anything malformed drops the whole plan.
class tst_DeskAutomation : public QObject
{
    Q_OBJECT

private slots:
    void planFromTheCommandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("planned");
        QTest::addColumn<QString>("security");
        QTest::addColumn<QString>("price");
        QTest::addColumn<int>("quantity");
        QTest::addColumn<bool>("error");

        const QString sec = QStringLiteral("--desk-security");
        const QString px = QStringLiteral("--order-price");
        const QString qty = QStringLiteral("--place-order");
        QTest::newRow("nothing asked") << QStringList { QStringLiteral("--screenshot"), QStringLiteral("a.png") }
                                       << false << QString() << QString() << 0 << false;
        QTest::newRow("security only") << QStringList { sec, QStringLiteral("600036") } << true
                                       << QStringLiteral("600036") << QString() << 0 << false;
        QTest::newRow("order at the desk's price")
            << QStringList { sec, QStringLiteral("000001"), qty, QStringLiteral("100") } << true
            << QStringLiteral("000001") << QString() << 100 << false;
        QTest::newRow("order at a price")
            << QStringList { qty, QStringLiteral("1200"), px, QStringLiteral("38.72"), sec, QStringLiteral("600036") }
            << true << QStringLiteral("600036") << QStringLiteral("38.72") << 1200 << false;
        QTest::newRow("three decimals") << QStringList { sec, QStringLiteral("510300"), px, QStringLiteral("4.125"),
            qty, QStringLiteral("100") } << true
                                        << QStringLiteral("510300") << QStringLiteral("4.125") << 100 << false;

        const auto refused = [&](const char *row, const QStringList &arguments) {
            QTest::newRow(row) << arguments << false << QString() << QString() << 0 << true;
        };
        refused("security missing its value", { sec });
        refused("five digits", { sec, QStringLiteral("60003") });
        refused("letters in the code", { sec, QStringLiteral("60003a") });
        refused("code with a path", { sec, QStringLiteral("../600036") });
        refused("order without a security", { qty, QStringLiteral("100") });
        refused("price without a quantity", { sec, QStringLiteral("600036"), px, QStringLiteral("10") });
        refused("zero quantity", { sec, QStringLiteral("600036"), qty, QStringLiteral("0") });
        refused("negative quantity", { sec, QStringLiteral("600036"), qty, QStringLiteral("-100") });
        refused("fractional quantity", { sec, QStringLiteral("600036"), qty, QStringLiteral("100.5") });
        refused("quantity with a sign", { sec, QStringLiteral("600036"), qty, QStringLiteral("+100") });
        refused("huge quantity", { sec, QStringLiteral("600036"), qty, QStringLiteral("99999999999") });
        refused("zero price", { sec, QStringLiteral("600036"), px, QStringLiteral("0.00"), qty, QStringLiteral("1") });
        refused(
            "negative price", { sec, QStringLiteral("600036"), px, QStringLiteral("-1"), qty, QStringLiteral("1") });
        refused(
            "four decimals", { sec, QStringLiteral("600036"), px, QStringLiteral("1.0001"), qty, QStringLiteral("1") });
        refused(
            "exponent price", { sec, QStringLiteral("600036"), px, QStringLiteral("1e3"), qty, QStringLiteral("1") });
        refused("not a number", { sec, QStringLiteral("600036"), px, QStringLiteral("nan"), qty, QStringLiteral("1") });
    }

    void planFromTheCommandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, planned);
        QString error = QStringLiteral("stale");
        const std::optional<DeskAutomation::Plan> plan = DeskAutomation::planFrom(arguments, &error);
        QCOMPARE(plan.has_value(), planned);
        QTEST(!error.isEmpty(), "error");
        if (!plan)
            return;
        QTEST(plan->security, "security");
        QTEST(plan->price, "price");
        QTEST(plan->quantity, "quantity");
    }

    // The fund transfer desk's driver: amounts in yuan with at most two decimals; a malformed value drops the plan.
    void fundsPlanFromTheCommandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("planned");
        QTest::addColumn<QString>("transfer");
        QTest::addColumn<QString>("allocation");
        const QString transfer = QStringLiteral("--bank-transfer");
        const QString allocation = QStringLiteral("--allocate-funds");
        const QString account = QStringLiteral("--funds-account");
        QTest::newRow("nothing asked") << QStringList { account, QStringLiteral("10880001") } << false << QString()
                                       << QString();
        QTest::newRow("both") << QStringList { transfer, QStringLiteral("10000"), allocation, QStringLiteral("1000.5") }
                              << true << QStringLiteral("10000") << QStringLiteral("1000.5");
        QTest::newRow("allocation only") << QStringList { allocation, QStringLiteral("0.01") } << true << QString()
                                         << QStringLiteral("0.01");
        QTest::newRow("zero") << QStringList { transfer, QStringLiteral("0.00") } << false << QString() << QString();
        QTest::newRow("three decimals") << QStringList { transfer, QStringLiteral("1.001") } << false << QString()
                                        << QString();
        QTest::newRow("negative") << QStringList { transfer, QStringLiteral("-5") } << false << QString() << QString();
        QTest::newRow("account with a path")
            << QStringList { transfer, QStringLiteral("5"), account, QStringLiteral("../x") } << false << QString()
            << QString();
        QTest::newRow("missing value") << QStringList { transfer } << false << QString() << QString();
    }

    void fundsPlanFromTheCommandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, planned);
        QString error;
        const std::optional<FundsdeskDriver::Plan> plan = FundsdeskDriver::planFrom(arguments, &error);
        QCOMPARE(plan.has_value(), planned);
        if (!plan)
            return;
        QVERIFY(error.isEmpty());
        QTEST(plan->transfer, "transfer");
        QTEST(plan->allocation, "allocation");
    }
};

QTEST_GUILESS_MAIN(tst_DeskAutomation)
#include "tst_deskautomation.moc"
