#include "mainwindow/ScrollLineEdit.h"

#include <QtTest>

// The ticker line, stepped by hand instead of by its 200 ms timer.
class tst_ScrollLineEdit : public QObject
{
    Q_OBJECT

private slots:
    void fitsOrScrolls_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("scrolling");
        QTest::newRow("empty text stands still") << QString() << false;
        QTest::newRow("a short text stands still") << "行情" << false;
        QTest::newRow("a long text scrolls") << QString(40, QLatin1Char('W')) << true;
    }
    void fitsOrScrolls()
    {
        QFETCH(QString, text);
        QFETCH(bool, scrolling);
        ScrollLineEdit line;
        line.resize(200, 24);
        line.setScrollText(text);
        QCOMPARE(line.isScrolling(), scrolling);
        QCOMPARE(line.isTimerActive(), scrolling);
        QCOMPARE(line.text(), QString());
        QCOMPARE(line.scrollText(), text);
    }

    void theHeadReentersAndTheCycleRestarts()
    {
        ScrollLineEdit line;
        line.resize(200, 24);
        const QString text = QStringLiteral("Lynxo 600000 浦发银行 盘中异动，涨幅 3.2%        ");
        line.setScrollText(text);
        QVERIFY(line.isScrolling());
        int steps = 0;
        while (line.headLength() == 0 && steps < 500) {
            line.updateIndex();
            ++steps;
        }
        QVERIFY(line.headLength() > 0);
        QVERIFY(line.scrollOffset() > 0);
        // The offset stops at the end while the head keeps growing, until the head fills the line.
        bool reset = false;
        for (int i = 0; i < 500 && !reset; ++i) {
            const int before = line.scrollOffset();
            line.updateIndex();
            QVERIFY(line.scrollOffset() <= text.length());
            reset = line.scrollOffset() == 0 && line.headLength() == 0 && before > 0;
        }
        QVERIFY(reset);

        // The same text again restarts from its first character.
        line.updateIndex();
        line.updateIndex();
        line.setScrollText(text);
        QCOMPARE(line.scrollOffset(), 0);
        QCOMPARE(line.headLength(), 0);

        // A text that fits stops the ticker.
        line.setScrollText(QStringLiteral("短"));
        QVERIFY(!line.isTimerActive());
        QCOMPARE(line.scrollOffset(), 0);
    }
};

QTEST_MAIN(tst_ScrollLineEdit)
#include "tst_scrolllineedit.moc"
