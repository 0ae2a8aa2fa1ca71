#include "internal/FundAccountRegistry.h"

#include "StoreRecords.h"

#include <QtTest>

#include <atomic>
#include <thread>

namespace {

TSFundAccountField account(const QByteArray &id, const QByteArray &assetProp, int counterType = 0)
{
    TSFundAccountField record {};
    setText(record.FundAccount, id);
    setText(record.AssetProp, assetProp);
    record.counterType = static_cast<TSCounterTypeEnum>(counterType);
    return record;
}

TSStockAccountField stockAccount(const QByteArray &stock, const QByteArray &fund, int market)
{
    TSStockAccountField record {};
    setText(record.StockAccount, stock);
    setText(record.FundAccount, fund);
    record.ExchangeType = market;
    return record;
}

} // namespace

class tst_FundAccountRegistry : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void accountKinds_data();
    void accountKinds();
    void ipoAccounts();
    void loginStatusSticksOnceSuccessful();
    void replacingAnAccountResetsItsState();
    void stockAccounts();
    void clearKeepsUserAndStockAccounts();
    void concurrentLoginRepliesAndReaders();
};

void tst_FundAccountRegistry::initTestCase()
{
    // Every stored stock account writes a debug line; keep the test output readable.
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
}

void tst_FundAccountRegistry::accountKinds_data()
{
    QTest::addColumn<QByteArray>("assetProp");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("ordinary");
    QTest::addColumn<bool>("credit");

    QTest::newRow("0 is ordinary") << QByteArray("0") << 0 << true << false;
    QTest::newRow("7 is credit") << QByteArray("7") << 7 << false << true;
    QTest::newRow("0 and a blank is another kind") << QByteArray("0 ") << 999 << false << false;
    QTest::newRow("empty is another kind") << QByteArray() << 999 << false << false;
    QTest::newRow("8 is another kind") << QByteArray("8") << 999 << false << false;
}

void tst_FundAccountRegistry::accountKinds()
{
    QFETCH(QByteArray, assetProp);
    QFETCH(int, type);
    QFETCH(bool, ordinary);
    QFETCH(bool, credit);

    FundAccountRegistry registry;
    registry.addFundAccount(account("A1", assetProp));
    QCOMPARE(registry.allFundAccounts(), QStringList { "A1" });
    QCOMPARE(registry.fundAccountsWithAssetProp("0").contains("A1"), ordinary);
    QCOMPARE(registry.fundAccountsWithAssetProp("7").contains("A1"), credit);
    QCOMPARE(registry.fundAccountType(QStringLiteral("A1")), type);
    QCOMPARE(registry.fundAccountType(QStringLiteral("unknown")), 999);
}

void tst_FundAccountRegistry::ipoAccounts()
{
    FundAccountRegistry registry;
    const QList<int> counters { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 };
    for (int counter : counters)
        registry.addFundAccount(account(numberedId("A", counter), "0", counter));
    QCOMPARE(
        registry.ipoFundAccounts(), (QStringList { "A0001", "A0005", "A0006", "A0007", "A0008", "A0009", "A0010" }));
}

void tst_FundAccountRegistry::loginStatusSticksOnceSuccessful()
{
    FundAccountRegistry registry;
    registry.addFundAccount(account("A", "0"));
    registry.setFundAccountLoginStatus(QStringLiteral("A"), false, QStringLiteral("wrong password"));
    QCOMPARE(QString::fromUtf8(registry.fundAccountById(QStringLiteral("A")).loginMessage),
        QStringLiteral("wrong password"));
    registry.setFundAccountLoginStatus(QStringLiteral("A"), true, QString());
    registry.setFundAccountLoginStatus(QStringLiteral("A"), false, QStringLiteral("later failure"));
    const TSFundAccountField stored = registry.fundAccountById(QStringLiteral("A"));
    QVERIFY(stored.loginStatus);
    QCOMPARE(QString::fromUtf8(stored.loginMessage), QString());

    // An over-long text is cut and stays terminated.
    registry.addFundAccount(account("B", "0"));
    registry.setFundAccountLoginStatus(QStringLiteral("B"), false, QString(400, QLatin1Char('x')));
    const TSFundAccountField cut = registry.fundAccountById(QStringLiteral("B"));
    QCOMPARE(qstrnlen(cut.loginMessage, sizeof cut.loginMessage), sizeof cut.loginMessage - 1);
    // A cut never splits a character of the counter's Chinese messages.
    registry.addFundAccount(account("C", "0"));
    const QString message = QStringLiteral("x") + QString(100, QChar(0x5BC6));
    registry.setFundAccountLoginStatus(QStringLiteral("C"), false, message);
    const TSFundAccountField chinese = registry.fundAccountById(QStringLiteral("C"));
    QCOMPARE(QString::fromUtf8(chinese.loginMessage), message.left(85));

    registry.setFundAccountLoginStatus(QStringLiteral("nobody"), true, QStringLiteral("x"));
    QVERIFY(!registry.isExistFundAccount(QStringLiteral("nobody")));
}

void tst_FundAccountRegistry::replacingAnAccountResetsItsState()
{
    FundAccountRegistry registry;
    registry.addFundAccount(account("A", "0"));
    registry.setFundAccountLoginStatus(QStringLiteral("A"), true, QStringLiteral("ok"));
    registry.setFundAccountInfo(QStringLiteral("A"), 5);
    registry.setFundAccountProp(QStringLiteral("A"), 3);
    int prop = 1;
    QVERIFY(registry.fundAccountProp(QStringLiteral("A"), &prop));
    QCOMPARE(prop, 3);

    registry.addFundAccount(account("A", "0"));
    const TSFundAccountField stored = registry.fundAccountById(QStringLiteral("A"));
    QVERIFY(!stored.loginStatus);
    QCOMPARE(int(stored.counterType), 0);
    QCOMPARE(+stored.fundAccountProp, 0);

    prop = 1;
    QVERIFY(!registry.fundAccountProp(QStringLiteral("B"), &prop));
    QCOMPARE(prop, 1);
    const TSFundAccountField missing = registry.fundAccountById(QStringLiteral("B"));
    QCOMPARE(missing.FundAccount[0], '\0');
}

void tst_FundAccountRegistry::stockAccounts()
{
    FundAccountRegistry registry;
    TSStockAccountField accounts[] = { stockAccount("SH1", "", 101), stockAccount("SZ1", "", 102) };
    registry.addStockAccounts(QStringLiteral("A"), accounts, 2);
    registry.addStockAccounts(QStringLiteral("A"), nullptr, 2);
    registry.addStockAccounts(QStringLiteral("A"), accounts, 0);

    QList<TSStockAccountField> both = registry.stockAccounts(QStringLiteral("A"), -1);
    QCOMPARE(both.size(), 2);
    QCOMPARE(QString::fromUtf8(both.at(0).StockAccount), QStringLiteral("SH1"));
    QCOMPARE(QString::fromUtf8(both.at(0).FundAccount), QString()); // stored as received
    QCOMPARE(registry.stockAccounts(QStringLiteral("A"), 102).size(), 1);
    QVERIFY(registry.stockAccounts(QStringLiteral("A"), 103).isEmpty());

    // The same stock account under two fund accounts: the key that sorts first answers.
    TSStockAccountField shared[] = { stockAccount("X", "B", 102), stockAccount("X", "C", 101) };
    registry.addStockAccounts(QStringLiteral("ignored"), shared, 2);
    QCOMPARE(registry.stockAccountMarket(QStringLiteral("X")), 102);
    QCOMPARE(registry.stockAccountMarket(QStringLiteral("none")), -1);
}

void tst_FundAccountRegistry::clearKeepsUserAndStockAccounts()
{
    FundAccountRegistry registry;
    TSTradingUserInfoField user {};
    setText(user.UserName, "trader");
    registry.setLoginAccount(user);
    registry.addFundAccount(account("A", "0"));
    TSStockAccountField stock[] = { stockAccount("SH1", "A", 101) };
    registry.addStockAccounts(QStringLiteral("A"), stock, 1);
    TSFuncField func {};
    func.FuncId = 260;
    registry.setUserFuncs({ func });
    registry.setUserFuncList({ func, func });

    registry.clear();
    QVERIFY(registry.allFundAccounts().isEmpty());
    QList<TSFuncField> funcs { func };
    registry.userFuncs(funcs);
    QVERIFY(funcs.isEmpty());
    registry.userFuncList(funcs);
    QCOMPARE(funcs.size(), 2);
    QCOMPARE(QString::fromUtf8(registry.loginAccount().UserName), QStringLiteral("trader"));
    QCOMPARE(registry.stockAccounts(QStringLiteral("A"), 101).size(), 1);
}

void tst_FundAccountRegistry::concurrentLoginRepliesAndReaders()
{
    // Login replies write while pages list and look accounts up; the sanitizers watch the maps.
    FundAccountRegistry registry;
    std::atomic<bool> done { false };
    std::thread writer([&] {
        for (int i = 0; i < 500; ++i) {
            const QByteArray id = numberedId("A", i % 50);
            registry.addFundAccount(account(id, i % 2 ? "7" : "0"));
            registry.setFundAccountLoginStatus(QString::fromLatin1(id), true, QStringLiteral("ok"));
            registry.setFundAccountInfo(QString::fromLatin1(id), i % 11);
            TSStockAccountField stock[] = { stockAccount("S", id, 101) };
            registry.addStockAccounts(QString::fromLatin1(id), stock, 1);
        }
        done = true;
    });
    int reads = 0;
    while (!done || reads == 0) {
        for (const QString &id : registry.allFundAccounts()) {
            registry.fundAccountById(id);
            registry.fundAccountType(id);
            registry.stockAccounts(id, -1);
        }
        registry.ipoFundAccounts();
        ++reads;
    }
    writer.join();
    QCOMPARE(registry.allFundAccounts().size(), 50);
}

QTEST_GUILESS_MAIN(tst_FundAccountRegistry)
#include "tst_fundaccountregistry.moc"
