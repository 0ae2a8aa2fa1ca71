#include "driven/AutoLogin.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class tst_AutoLogin : public QObject
{
    Q_OBJECT

private slots:
    void autoLoginFile_data();
    void autoLoginFile();
};

void tst_AutoLogin::autoLoginFile_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("mode"); // octal permission bits; 0: no file at all
    QTest::addColumn<QString>("user"); // empty: refused
    QTest::addColumn<QString>("password");

    QTest::newRow("owner only") << QByteArray("user=demo\npassword=demo123\n") << 0600 << "demo"
                                << "demo123";
    QTest::newRow("CRLF, spaces kept in password")
        << QByteArray("# run\r\nuser= 演示 \r\npassword= p w \r\n") << 0400 << QStringLiteral("演示") << " p w ";
    QTest::newRow("with a bank password")
        << QByteArray("user=demo\npassword=demo123\nbank_password=73194628\n") << 0600 << "demo"
        << "demo123";
    QTest::newRow("group may read") << QByteArray("user=demo\npassword=x\n") << 0640 << ""
                                    << "";
    QTest::newRow("anyone may write") << QByteArray("user=demo\npassword=x\n") << 0602 << ""
                                      << "";
    QTest::newRow("no password line") << QByteArray("user=demo\n") << 0600 << ""
                                      << "";
    QTest::newRow("empty password") << QByteArray("user=demo\npassword=\n") << 0600 << ""
                                    << "";
    QTest::newRow("no user line") << QByteArray("password=x\n") << 0600 << ""
                                  << "";
    QTest::newRow("missing file") << QByteArray() << 0 << ""
                                  << "";
}

// The unattended login reads its password only from a file nobody else can read or replace.
void tst_AutoLogin::autoLoginFile()
{
    QFETCH(QByteArray, text);
    QFETCH(int, mode);
    QFETCH(QString, user);
    QFETCH(QString, password);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("login"));
    if (mode != 0) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
        file.close();
        QFile::Permissions permissions;
        const QList<QPair<int, QFile::Permission>> bits { { 0400, QFile::ReadOwner }, { 0200, QFile::WriteOwner },
            { 0040, QFile::ReadGroup }, { 0020, QFile::WriteGroup }, { 0004, QFile::ReadOther },
            { 0002, QFile::WriteOther } };
        for (const auto &bit : bits) {
            if (mode & bit.first)
                permissions |= bit.second;
        }
        QVERIFY(file.setPermissions(permissions));
    }

    QString error;
    const std::optional<AutoLogin> login = AutoLogin::read(path, &error);
    if (user.isEmpty()) {
        QVERIFY(!login);
        QVERIFY(!error.isEmpty());
    } else {
        QVERIFY2(login, qPrintable(error));
        QCOMPARE(login->userName, user);
        QCOMPARE(login->password, password);
        QCOMPARE(login->bankPassword, text.contains("bank_password=") ? QStringLiteral("73194628") : QString());
    }
}

QTEST_GUILESS_MAIN(tst_AutoLogin)
#include "tst_autologin.moc"
