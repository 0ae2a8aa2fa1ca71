#include "login/LoginInputRules.h"

#include <QtTest>

using namespace LoginInputRules;

class TestLoginInputRules : public QObject
{
    Q_OBJECT

private slots:
    void userName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("valid");
        QTest::newRow("two characters are too few") << "ab" << false;
        QTest::newRow("three characters") << "abc" << true;
        QTest::newRow("fifteen characters") << "abcdefghij12345" << true;
        QTest::newRow("sixteen characters are too many") << "abcdefghij123456" << false;
        QTest::newRow("braces and underscore pass") << "{trader_01}" << true;
        QTest::newRow("every listed sign") << "#$%&()*+-/<=>@" << true;
        QTest::newRow("brackets, backslash, caret, bar, tilde") << "[\\]^|~" << true;
        QTest::newRow("exclamation mark is refused") << "trader!" << false;
        QTest::newRow("full stop is refused") << "trader.01" << false;
        QTest::newRow("blank is refused") << "trader 01" << false;
        QTest::newRow("Chinese is refused") << "交易员甲乙" << false;
        QTest::newRow("empty") << "" << false;
    }
    void userName()
    {
        QFETCH(QString, name);
        QFETCH(bool, valid);
        QCOMPARE(isUserNameValid(name), valid);
    }

    void password_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("valid");
        // ")-_" is a range: the signs between ")" and "_" in code order are accepted.
        QTest::newRow("comma and semicolon inside the range") << "ab1,c;9" << true;
        QTest::newRow("full stop, colon and question mark") << "abc.:?1" << true;
        QTest::newRow("five characters are too few") << "abc12" << false;
        QTest::newRow("six characters") << "abc123" << true;
        QTest::newRow("fifteen characters") << "abcdefghij12345" << true;
        QTest::newRow("sixteen characters are too many") << "abcdefghij123456" << false;
        QTest::newRow("blank is refused") << "abc 123" << false;
        QTest::newRow("brace is refused") << "abc{123" << false;
        QTest::newRow("quotation mark is refused") << "abc\"123" << false;
        QTest::newRow("grave accent lies outside the range") << "abc`123" << false;
    }
    void password()
    {
        QFETCH(QString, password);
        QFETCH(bool, valid);
        QCOMPARE(isPasswordValid(password), valid);
    }

    void loginTypeRule_data()
    {
        QTest::addColumn<bool>("fundAccountMode");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("prefixes");
        QTest::addColumn<int>("type");
        QTest::newRow("professional edition is always a user-name login") << false << "98812345"
                                                                          << "988" << 1;
        QTest::newRow("8 characters with a credit prefix") << true << "98812345"
                                                           << "988" << 3;
        QTest::newRow("8 characters without a credit prefix") << true << "12345678"
                                                              << "988" << 2;
        QTest::newRow("second of several prefixes") << true << "77712345"
                                                    << "988|777" << 3;
        QTest::newRow("prefix compared case-sensitively") << true << "ab123456"
                                                          << "AB" << 2;
        QTest::newRow("12 characters starting with 8") << true << "812345678901"
                                                       << "988" << 3;
        QTest::newRow("12 characters starting otherwise") << true << "123456789012"
                                                          << "988" << 2;
        QTest::newRow("7 characters") << true << "9881234"
                                      << "988" << 2;
        QTest::newRow("trailing bar matches every 8-character name") << true << "12345678"
                                                                     << "988|" << 3;
        QTest::newRow("empty prefixes match every 8-character name") << true << "12345678"
                                                                     << "" << 3;
        QTest::newRow("length counts blanks, untrimmed") << true << " 9881234"
                                                         << "988" << 2;
    }
    void loginTypeRule()
    {
        QFETCH(bool, fundAccountMode);
        QFETCH(QString, name);
        QFETCH(QString, prefixes);
        QFETCH(int, type);
        QCOMPARE(loginType(fundAccountMode, name, prefixes), type);
    }

    void loginRequest_data()
    {
        QTest::addColumn<qint64>("secs");
        QTest::addColumn<QByteArray>("connectionId");
        QTest::newRow("ordinary time") << qint64(1700000000) << QByteArray("1700000000");
        QTest::newRow("low 32 bits read as a signed number") << qint64(0x180000000LL) << QByteArray("-2147483648");
    }
    void loginRequest()
    {
        QFETCH(qint64, secs);
        QFETCH(QByteArray, connectionId);
        // 70 bytes of name: cut to 63 bytes without splitting a character.
        const QString longName = QString(23, QChar(0x4EA4)) + QStringLiteral("x");
        const TSLoginParamField param = loginParam(longName, QStringLiteral("pass,123"), 2, secs);
        QCOMPARE(QByteArray(param.UserName), QString(21, QChar(0x4EA4)).toUtf8());
        QCOMPARE(QByteArray(param.PassWord), QByteArray("pass,123"));
        QCOMPARE(QByteArray(param.TermiParam.ServerId), QByteArray("HalvaneKal"));
        QCOMPARE(QByteArray(param.TermiParam.ConnectionId), connectionId);
        QCOMPARE(param.TermiParam.ClientType, 1);
        QCOMPARE(param.LoginType, 2);
        QCOMPARE(QByteArray(param.TermiParam.MacAddress), QByteArray());
    }

    void quoteLoginRequest()
    {
        const SMDLoginReq req = quoteLoginReq(QStringLiteral("secret1"), QStringLiteral("trader01"));
        QCOMPARE(QByteArray(req.password), QByteArray("secret1"));
        QCOMPARE(QByteArray(req.userId), QByteArray());
        QCOMPARE(QByteArray(req.userName), QByteArray("trader01"));
    }
};

QTEST_GUILESS_MAIN(TestLoginInputRules)
#include "tst_logininputrules.moc"
