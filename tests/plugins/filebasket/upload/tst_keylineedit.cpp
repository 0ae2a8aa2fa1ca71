// The hot-key field: F1 to F12 only, modifiers ignored, everything else refused with the warning box.

#include <HVMessageBox.h>
#include <upload/KeyLineEdit.h>

#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using namespace filebasket;

namespace {

// Closes the next warning box once it shows; counts the boxes seen.
void closeNextBox(int *seen)
{
    // The box is modal and boxes is compared right after the key click, so the click itself must
    // return only once the box is closed. Hence the timer is started beforehand and works from
    // inside the box's own event loop.
    auto *timer = new QTimer;
    timer->setInterval(2);
    QObject::connect(timer, &QTimer::timeout, [timer, seen] {
        auto *box = qobject_cast<HVMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        // Stopped before the click below, so a further tick cannot count the same box twice.
        timer->stop();
        timer->deleteLater();
        ++*seen;
        QTest::mouseClick(box->findChild<QToolButton *>("closeBtn"), Qt::LeftButton);
    });
    timer->start();
}

} // namespace

class tst_KeyLineEdit : public QObject
{
    Q_OBJECT

private slots:
    void functionKeysOnly_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("text");
        // The text column is what the field shows afterwards. As the test presses F1 first, "F1"
        // here means the key was refused and the old one kept.
        QTest::newRow("F5") << int(Qt::Key_F5) << 0 << "F5";
        QTest::newRow("Ctrl+F3 taken as F3") << int(Qt::Key_F3) << int(Qt::ControlModifier) << "F3";
        QTest::newRow("F12") << int(Qt::Key_F12) << 0 << "F12";
        QTest::newRow("A refused") << int(Qt::Key_A) << 0 << "F1";
        QTest::newRow("Escape refused") << int(Qt::Key_Escape) << 0 << "F1";
        QTest::newRow("Enter refused") << int(Qt::Key_Return) << 0 << "F1";
        QTest::newRow("F13 refused") << int(Qt::Key_F13) << 0 << "F1";
        QTest::newRow("Backspace deletes nothing") << int(Qt::Key_Backspace) << 0 << "F1";
    }
    void functionKeysOnly()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, text);
        KeyLineEdit edit;
        QCOMPARE(edit.text(), QStringLiteral("无"));
        edit.show();
        QTest::keyClick(&edit, Qt::Key_F1);
        // Made after the F1 press, so that first change is not counted: an accepted key gives one
        // signal, a refused one none.
        QSignalSpy changes(&edit, &KeyLineEdit::sigKeyChange);
        const bool refused = text == QLatin1String("F1");
        int boxes = 0;
        if (refused)
            closeNextBox(&boxes);
        QTest::keyClick(&edit, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(edit.text(), text);
        QCOMPARE(changes.count(), refused ? 0 : 1);
        QCOMPARE(boxes, refused ? 1 : 0);
        // key() must agree with the text: F3 pressed with Ctrl yields plain Key_F3, without the
        // modifier bits.
        QCOMPARE(edit.key(), refused ? int(Qt::Key_F1) : key);
    }

    void sameKeyTwiceSignalsTwice()
    {
        KeyLineEdit edit;
        QSignalSpy changes(&edit, &KeyLineEdit::sigKeyChange);
        QTest::keyClick(&edit, Qt::Key_F12);
        QTest::keyClick(&edit, Qt::Key_F12);
        // The signal follows each accepted press, not a change of value, so the second F12 is
        // reported too.
        QCOMPARE(changes.count(), 2);
        QCOMPARE(changes.at(1).at(0).toInt(), int(Qt::Key_F12));
    }
};

// Widgets need a QApplication, so the guiless main will not do here.
QTEST_MAIN(tst_KeyLineEdit)
#include "tst_keylineedit.moc"
