#include "login/CodeArea.h"

#include <QtTest>

class tst_CodeArea : public QObject
{
    Q_OBJECT

private slots:
    void checkCode_data();
    void checkCode();
    void codesComeFromThePool();
    void paintsWithoutLeakingGlyphs();
};

void tst_CodeArea::checkCode_data()
{
    QTest::addColumn<QString>("variant"); // how the typed text is made from the code
    QTest::addColumn<bool>("accepted");
    QTest::newRow("as shown") << "same" << true;
    QTest::newRow("other letter case") << "swapcase" << true;
    QTest::newRow("a character missing") << "chop" << false;
    QTest::newRow("trailing blank") << "blank" << false;
    QTest::newRow("empty") << "empty" << false;
}

void tst_CodeArea::checkCode()
{
    QFETCH(QString, variant);
    QFETCH(bool, accepted);
    CodeArea area;
    const QString code = area.currentCode();
    QCOMPARE(code.size(), 4);
    QString typed = code;
    if (variant == QLatin1String("swapcase")) {
        for (QChar &c : typed)
            c = c.isUpper() ? c.toLower() : c.toUpper();
    } else if (variant == QLatin1String("chop")) {
        typed.chop(1);
    } else if (variant == QLatin1String("blank")) {
        typed += QLatin1Char(' ');
    } else if (variant == QLatin1String("empty")) {
        typed.clear();
    }
    QCOMPARE(area.checkCode(typed), accepted);
}

void tst_CodeArea::codesComeFromThePool()
{
    CodeArea area;
    QCOMPARE(area.pool().size(), 57);
    for (const char *never : { "0", "1", "l", "I", "O" })
        QVERIFY(!area.pool().contains(QLatin1String(never)));
    QSet<QString> seen;
    for (int i = 0; i < 300; ++i) {
        area.refreshCode();
        const QString code = area.currentCode();
        QCOMPARE(code.size(), 4);
        for (const QChar c : code) {
            QVERIFY2(area.pool().contains(QString(c)), qPrintable(code));
            seen.insert(QString(c));
        }
        QTest::qWait(1); // a new millisecond of the day, a new seed
    }
    QVERIFY(seen.size() > 20);
}

void tst_CodeArea::paintsWithoutLeakingGlyphs()
{
    CodeArea area;
    area.setFixedSize(70, 25);
    for (int i = 0; i < 20; ++i) {
        area.refreshCode();
        QCOMPARE(area.glyphCount(), 4);
    }
    const QImage image = area.grab().toImage();
    QCOMPARE(image.pixelColor(0, 0), QColor(Qt::white));
    // Some glyph pixels are coloured.
    bool inked = false;
    for (int x = 0; x < image.width() && !inked; ++x)
        for (int y = 0; y < image.height() && !inked; ++y)
            inked = image.pixelColor(x, y) != QColor(Qt::white);
    QVERIFY(inked);
}

QTEST_MAIN(tst_CodeArea)
#include "tst_codearea.moc"
