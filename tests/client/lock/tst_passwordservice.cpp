#include "lock/Md5.h"
#include "lock/PasswordService.h"
#include "login/RememberedPassword.h"

#include <StringCipher.h>

#include <QCryptographicHash>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <thread>
#include <vector>

class tst_PasswordService : public QObject
{
    Q_OBJECT

private slots:
    void rfc1321Vectors_data();
    void rfc1321Vectors();
    void paddingBoundariesAndPieces();
    void digestLetsTheStreamGoOn();
    void sineTableIsTheRfcTable();
    void serviceKeepsOnlyASaltedDigest();
    void serviceFromSeveralThreads();
    void wipeSecretClearsTheLastHolder();
    void rememberedPassword();
    void malformedStoredPassword_data();
    void malformedStoredPassword();
    void gatewayAddress_data();
    void gatewayAddress();
};

void tst_PasswordService::rfc1321Vectors_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("digest");
    QTest::newRow("empty") << ""
                           << "d41d8cd98f00b204e9800998ecf8427e";
    QTest::newRow("a") << "a"
                       << "0cc175b9c0f1b6a831c399e269772661";
    QTest::newRow("abc") << "abc"
                         << "900150983cd24fb0d6963f7d28e17f72";
    QTest::newRow("message digest") << "message digest"
                                    << "f96b697d7cb7938d525a2f31aaf161d0";
    QTest::newRow("alphabet") << "abcdefghijklmnopqrstuvwxyz"
                              << "c3fcd3d76192e4007dfb496cca67e13b";
    QTest::newRow("alphanumeric") << "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
                                  << "d174ab98d277d9f5a5611c2c9f419d9f";
    QTest::newRow("eighty digits") << "12345678901234567890123456789012345678901234567890123456789012345678901234567890"
                                   << "57edf4a22be3c955ac49da2e2107b67a";
}

void tst_PasswordService::rfc1321Vectors()
{
    QFETCH(QString, input);
    QFETCH(QString, digest);
    Md5 md5;
    md5.update(input);
    QCOMPARE(md5.toString(), digest);
}

void tst_PasswordService::paddingBoundariesAndPieces()
{
    for (int length : { 55, 56, 57, 63, 64, 65, 119, 120, 128, 1000 }) {
        QByteArray data(length, Qt::Uninitialized);
        for (int i = 0; i < length; ++i)
            data[i] = static_cast<char>(i * 7 + 3);
        const QString expected = QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex());

        Md5 whole;
        whole.update(data.constData(), static_cast<unsigned int>(length));
        QCOMPARE(whole.toString(), expected);

        Md5 pieces; // uneven pieces across block borders
        int offset = 0;
        for (int step = 1; offset < length; step = step * 3 % 71 + 1) {
            const int n = qMin(step, length - offset);
            pieces.update(data.constData() + offset, static_cast<unsigned int>(n));
            offset += n;
        }
        QCOMPARE(pieces.toString(), expected);
    }
}

void tst_PasswordService::digestLetsTheStreamGoOn()
{
    Md5 md5;
    md5.update(QStringLiteral("message "));
    const QString first = md5.toString();
    QCOMPARE(md5.toString(), first);
    QCOMPARE(first, QString::fromLatin1(QCryptographicHash::hash("message ", QCryptographicHash::Md5).toHex()));
    md5.update(QStringLiteral("digest"));
    QCOMPARE(md5.toString(), QStringLiteral("f96b697d7cb7938d525a2f31aaf161d0"));
    md5.reset();
    QCOMPARE(md5.toString(), QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"));

    // Characters outside Latin-1 become "?": the login field admits ASCII only.
    Md5 a, b;
    a.update(QStringLiteral("密码1"));
    b.update(QStringLiteral("??1"));
    QCOMPARE(a.toString(), b.toString());
}

void tst_PasswordService::sineTableIsTheRfcTable()
{
    const uint32_t *table = Md5::sineTable();
    for (int i = 0; i < 64; ++i)
        QCOMPARE(table[i], static_cast<uint32_t>(std::floor(std::fabs(std::sin(i + 1.0)) * 4294967296.0)));
}

void tst_PasswordService::serviceKeepsOnlyASaltedDigest()
{
    PasswordService service;
    service.setIterations(1000);
    QVERIFY(!service.checkPassword(QString()));
    QVERIFY(!service.checkPassword(QStringLiteral("Secret#1")));

    service.setPassword(QStringLiteral("Secret#1"));
    QVERIFY(service.checkPassword(QStringLiteral("Secret#1")));
    QVERIFY(!service.checkPassword(QStringLiteral("secret#1")));
    QVERIFY(!service.checkPassword(QStringLiteral("Secret#1 ")));
    QVERIFY(!service.checkPassword(QString()));

    service.setPassword(QStringLiteral("Changed#2"));
    QVERIFY(!service.checkPassword(QStringLiteral("Secret#1")));
    QVERIFY(service.checkPassword(QStringLiteral("Changed#2")));
    service.clear();
    QVERIFY(!service.checkPassword(QStringLiteral("Changed#2")));

    QCOMPARE(PasswordService::GetInstance(), PasswordService::GetInstance());
}

void tst_PasswordService::serviceFromSeveralThreads()
{
    PasswordService service;
    service.setIterations(200);
    service.setPassword(QStringLiteral("a1"));
    QAtomicInt failures;
    std::vector<std::thread> threads;
    for (int round = 0; round < 8; ++round) {
        threads.emplace_back([&service, &failures, round] {
            if (round % 4 == 0)
                service.setPassword(QStringLiteral("a1"));
            if (!service.checkPassword(QStringLiteral("a1")) || service.checkPassword(QStringLiteral("b2")))
                failures.ref();
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    QCOMPARE(failures.loadRelaxed(), 0);
}

void tst_PasswordService::wipeSecretClearsTheLastHolder()
{
    QString typed = QStringLiteral("Secret#1");
    typed.detach();
    wipeSecret(typed);
    QVERIFY(typed.isEmpty());

    QString shared = QStringLiteral("abc");
    QString other = shared; // a second holder keeps its copy
    wipeSecret(shared);
    QVERIFY(shared.isEmpty());
    QCOMPARE(other, QStringLiteral("abc"));
}

void tst_PasswordService::rememberedPassword()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString config = dir.filePath(QStringLiteral("config.ini"));

    // Without settings the gateway's key: the gateway client reads the same text.
    const RememberedPassword byDefault(config);
    const QString stored = byDefault.encipher(QStringLiteral("Secret#1"));
    QVERIFY(!stored.contains(QLatin1String("Secret")));
    QCOMPARE(stored.toLatin1(), StringCipher().encryptText("Secret#1"));
    const RememberedPassword::Result back = byDefault.decipher(stored);
    QVERIFY(back.ok);
    QCOMPARE(back.password, QStringLiteral("Secret#1"));

    // A key of the settings file replaces it; a wrong-sized key is ignored.
    {
        QSettings settings(config, QSettings::IniFormat);
        settings.setValue("tradelink/cipherKey", "0123456789abcdef");
        settings.setValue("tradelink/cipherIv", "fedcba9876543210");
    }
    const RememberedPassword configured(config);
    QVERIFY(configured.encipher(QStringLiteral("Secret#1")) != stored);
    QCOMPARE(configured.decipher(configured.encipher(QStringLiteral("Secret#1"))).password, QStringLiteral("Secret#1"));
    QSettings(config, QSettings::IniFormat).setValue("tradelink/cipherKey", "short");
    QCOMPARE(RememberedPassword(config).encipher(QStringLiteral("Secret#1")), stored);
}

void tst_PasswordService::malformedStoredPassword_data()
{
    QTest::addColumn<QString>("stored");
    QTest::newRow("empty") << "";
    QTest::newRow("shorter than a block") << "YWJj";
    QTest::newRow("not base64") << "%%%%";
    QTest::newRow("edited by hand") << "plain password";
}

void tst_PasswordService::malformedStoredPassword()
{
    QFETCH(QString, stored);
    const RememberedPassword::Result result
        = RememberedPassword(StringCipher::defaultKey(), StringCipher::defaultIv()).decipher(stored);
    QVERIFY(!result.ok);
    QVERIFY(result.password.isEmpty());
    QVERIFY(!result.error.isEmpty());
}

void tst_PasswordService::gatewayAddress_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("port");
    QTest::addColumn<bool>("usable");
    QTest::newRow("host and port") << "gw.example"
                                   << "18092" << true;
    QTest::newRow("empty host") << ""
                                << "18092" << false;
    QTest::newRow("blank host") << "  "
                                << "18092" << false;
    QTest::newRow("empty port") << "gw.example"
                                << "" << false;
    QTest::newRow("port zero") << "gw.example"
                               << "0" << false;
    QTest::newRow("port too large") << "gw.example"
                                    << "65536" << false;
    QTest::newRow("port not a number") << "gw.example"
                                       << "80a" << false;
}

void tst_PasswordService::gatewayAddress()
{
    QFETCH(QString, host);
    QFETCH(QString, port);
    QFETCH(bool, usable);
    QCOMPARE(gatewayAddressProblem(QStringLiteral("交易服务器"), host, port).isEmpty(), usable);
}

QTEST_GUILESS_MAIN(tst_PasswordService)
#include "tst_passwordservice.moc"
