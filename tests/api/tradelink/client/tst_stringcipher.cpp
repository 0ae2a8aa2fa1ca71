/*
 * Checks StringCipher against fixed AES-128-CBC answers in both directions, then its handling of
 * odd input, its error for short text and its use of a caller's key. Each _data slot fills rows
 * that Qt Test feeds, one at a time, to the slot of the same name without the suffix. The fixed
 * rows use a default-constructed cipher, so they hold only while its built-in key and initial
 * block stay the ones the rows were made with.
 */
#include "StringCipher.h"

#include <QtTest>

// Known answers made once with: printf '%s' TEXT | openssl enc -aes-128-cbc -K <key hex> -iv <iv hex> -base64 -A
// (key "9F07C5E3B1D86A24", initial chain block "5B3D7F19E2C4A680"; the lenient rows were made with -nopad from
// one raw block: "0123456789abcdef", "abcdefghijklmno\xff" and "abc" followed by thirteen tabs).
class tst_StringCipher : public QObject
{
    Q_OBJECT

private slots:
    void knownAnswers_data()
    {
        QTest::addColumn<QByteArray>("plain");
        QTest::addColumn<QByteArray>("cipher");
        QTest::newRow("empty text is one padding block") << QByteArray() << QByteArray("tBz1qPxJdOIoECo+vSp23A==");
        QTest::newRow("one byte") << QByteArray("a") << QByteArray("T2oSgkrSixBLxjdHvYU8Qg==");
        QTest::newRow("six digits") << QByteArray("123456") << QByteArray("8Wk4+00z3T3rauBFptErpQ==");
        QTest::newRow("15 bytes stay one block")
            << QByteArray("abcdefghijklmno") << QByteArray("LIru4dx+EfiFT7Rnru5GkA==");
        // Padding adds at least one byte, so a full block gains a whole block: 16 bytes become 32,
        // which Base64 writes as 44 characters.
        QTest::newRow("16 bytes take two blocks")
            << QByteArray("abcdefghijklmnop") << QByteArray("7HAPfApgZq7AMwkSzs7ZETK9Q7tHU8WJDWWUz0ynyqQ=");
        QTest::newRow("32 bytes take three blocks")
            << QByteArray("abcdefghijklmnopqrstuvwxyz012345")
            << QByteArray("7HAPfApgZq7AMwkSzs7ZESKeFeUQJDmSH8zeOxmQBRpgGOSKIJ7TFS8ctf+58AIV");
        QTest::newRow("utf-8 bytes") << QByteArray("密码Pass!") << QByteArray("SXEe9aBkuy++qRXjyYohfw==");
    }
    void knownAnswers()
    {
        QFETCH(QByteArray, plain);
        QFETCH(QByteArray, cipher);
        const StringCipher c;
        QCOMPARE(c.encryptText(plain), cipher);
        QCOMPARE(c.encryptText(plain), cipher); // no chain carried from one call to the next
        QCOMPARE(c.decryptText(cipher), plain);
    }

    void lenientDecoding_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("plain");
        // Raw blocks enciphered without padding: their last byte is not a padding count.
        QTest::newRow("last byte above the length keeps all")
            << QByteArray("vPFz9r79KlI9pR3yRc7yyA==") << QByteArray("0123456789abcdef");
        // Read as a signed char this byte is -1, read as unsigned it is 255; either way all 16
        // bytes must stay.
        QTest::newRow("last byte 0xff keeps all")
            << QByteArray("vZ5gh4wUu14bMzEtBQko+Q==") << QByteArray("abcdefghijklmno\xff");
        // A tab is 9, so nine of the 16 bytes go and seven stay: "abc" and four tabs.
        QTest::newRow("only the last byte is read as padding")
            << QByteArray("alQC6Z9vnqFZB1y/z6KImw==") << QByteArray("abc\t\t\t\t");
        QTest::newRow("a line break ends the text")
            << QByteArray("8Wk4+00z3T3rauBFptErpQ==\nT2oS") << QByteArray("123456");
        // 16 + 4 = 20 bytes, of which the first 16 are deciphered.
        QTest::newRow("bytes past the last whole block are ignored")
            << (QByteArray::fromBase64("8Wk4+00z3T3rauBFptErpQ==") + "XXXX").toBase64() << QByteArray("123456");
    }
    void lenientDecoding()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, plain);
        QCOMPARE(StringCipher().decryptText(text), plain);
    }

    void shortTextsFail_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("empty") << QByteArray();
        // 21 characters carry 126 bits, which is 15 whole bytes and one short of a block.
        QTest::newRow("21 characters") << QByteArray("8Wk4+00z3T3rauBFptErp");
        QTest::newRow("stops at a space") << QByteArray("8Wk4 +00z3T3rauBFptErpQ==");
    }
    void shortTextsFail()
    {
        QFETCH(QByteArray, text);
        try {
            // The result is unused because the call must throw; if it returns, QFAIL ends the row
            // as failed.
            StringCipher().decryptText(text);
            QFAIL("no error");
        } catch (const std::runtime_error &e) {
            QCOMPARE(QByteArray(e.what()), QByteArray("Data not multiple of Block Size"));
        }
    }

    void otherKeyFromSettings()
    {
        const StringCipher other(QByteArray("0123456789ABCDEF"), QByteArray("FEDCBA9876543210"));
        const QByteArray text = other.encryptText("secret");
        // Equal texts here would mean that the constructor arguments had been ignored.
        QVERIFY(text != StringCipher().encryptText("secret"));
        QCOMPARE(other.decryptText(text), QByteArray("secret"));
        QVERIFY_EXCEPTION_THROWN(
            StringCipher(QByteArray("short"), QByteArray("FEDCBA9876543210")), std::invalid_argument);
    }
};

QTEST_GUILESS_MAIN(tst_StringCipher)
#include "tst_stringcipher.moc"
