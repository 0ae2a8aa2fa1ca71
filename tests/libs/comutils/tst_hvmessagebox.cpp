/*
 * Checks HVMessageBox through its child widgets: the result of each way to close it, button texts,
 * icons, plain text, size bounds, dragging and colours. A modal box blocks its caller, so
 * whenBoxShows is armed first; its timer then fires inside the box's own event loop and passes the
 * box to act, which clicks or presses a key. Children are found by object name, so renaming one in
 * the box breaks the tests that look it up. Two tests also save pictures when VEX_TEST_PICTURES
 * names a folder.
 */
#include "HVMessageBox.h"

#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <functional>

namespace {

enum Action { ClickLeft, ClickRight, ClickClose, PressEscape };
enum StaticOp { Question, Information, Warnig, Critical };

// Acts on the modal box as soon as exec() shows it.
void whenBoxShows(std::function<void(HVMessageBox *)> action)
{
    // On the heap because it must outlive this call: it starts ticking only when an event loop
    // runs, normally the one inside exec(). Arm it once per box; if no box follows, it keeps
    // polling and would act on a later one.
    auto *timer = new QTimer;
    timer->setInterval(2);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        auto *box = qobject_cast<HVMessageBox *>(QApplication::activeModalWidget());
        // Not shown yet, or another kind of modal widget: try again at the next tick.
        if (!box || !box->isVisible())
            return;
        // Stopped before the action, which may run events itself and would otherwise be entered
        // again. deleteLater() is needed because this lambda belongs to the timer and is still
        // running.
        timer->stop();
        timer->deleteLater();
        action(box);
    });
    timer->start();
}

void act(HVMessageBox *box, Action action)
{
    switch (action) {
    case ClickLeft:
        QTest::mouseClick(box->findChild<QPushButton *>("btnLeft"), Qt::LeftButton);
        break;
    case ClickRight:
        QTest::mouseClick(box->findChild<QPushButton *>("btnRight"), Qt::LeftButton);
        break;
    case ClickClose:
        QTest::mouseClick(box->findChild<QToolButton *>("closeBtn"), Qt::LeftButton);
        break;
    case PressEscape:
        // Sent to the box itself, not to a child.
        QTest::keyClick(box, Qt::Key_Escape);
        break;
    }
}

// Delivers the event straight to the target, without the real pointer. The local position is
// worked out anew at each call, because the box may have moved since the last one. Qt expects a
// move event to name no button of its own; the held buttons go in buttons.
void sendMouse(QWidget *target, QEvent::Type type, QPoint global, Qt::MouseButtons buttons)
{
    const QPoint local = target->mapFromGlobal(global);
    QMouseEvent event(
        type, local, global, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

} // namespace

// The application sheets of the two skins, as far as they reach a box: every widget painted in the skin's colours.
const char *const kLightSkin = "QWidget { color: #333333; background-color: #FFFFFF; }";
const char *const kDarkSkin = "QWidget { color: #F2F2F2; background-color: #23252D; }";

class tst_HVMessageBox : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs each function with its _data function by name, so the two have to be renamed
    // together.
    void staticResults_data();
    void staticResults();
    void buttonKinds_data();
    void buttonKinds();
    void icons_data();
    void icons();
    void resultSignalMatchesExec();
    void unclosableBoxStillEndsWithEscape();
    void placeholderBoxClosesWithZero();
    void gatewayTextIsPlain();
    void longTextKeepsSizeBounds_data();
    void longTextKeepsSizeBounds();
    void drag_data();
    void drag();
    void readableUnderBothSkins_data();
    void readableUnderBothSkins();
};

void tst_HVMessageBox::staticResults_data()
{
    QTest::addColumn<int>("op");
    QTest::addColumn<int>("btn1");
    QTest::addColumn<int>("btn2");
    // Actions and operations travel as int, which spares registering the enums as meta types.
    QTest::addColumn<int>("action");
    QTest::addColumn<int>("expected");

    // The expected result is the kind of the clicked button, whichever side it is on, and 0 for
    // the close button or Esc. In the critical rows the left kind is 0, so the click goes to the
    // right button.
    QTest::newRow("question: 确认 gives 1") << int(Question) << 1 << 2 << int(ClickLeft) << 1;
    QTest::newRow("question: 取消 gives 2") << int(Question) << 1 << 2 << int(ClickRight) << 2;
    QTest::newRow("question: close button gives 0") << int(Question) << 1 << 2 << int(ClickClose) << 0;
    QTest::newRow("question: Esc gives 0") << int(Question) << 1 << 2 << int(PressEscape) << 0;
    QTest::newRow("warnig: lone 确定 gives 3") << int(Warnig) << 3 << 0 << int(ClickLeft) << 3;
    QTest::newRow("information: lone 确定 gives 3") << int(Information) << 3 << 0 << int(ClickLeft) << 3;
    QTest::newRow("critical: right-hand 确定 gives 3") << int(Critical) << 0 << 3 << int(ClickRight) << 3;
    QTest::newRow("critical: Esc gives 0") << int(Critical) << 0 << 3 << int(PressEscape) << 0;
}

void tst_HVMessageBox::staticResults()
{
    QFETCH(int, op);
    QFETCH(int, btn1);
    QFETCH(int, btn2);
    QFETCH(int, action);
    QFETCH(int, expected);

    // Has to come before the static call, which does not return until the box is closed.
    whenBoxShows([action](HVMessageBox *box) { act(box, Action(action)); });
    // No row expects -1, so an operation missing from the switch would fail the comparison.
    int result = -1;
    switch (StaticOp(op)) {
    case Question:
        result = HVMessageBox::question(nullptr, "标题", "内容", btn1, btn2);
        break;
    case Information:
        result = HVMessageBox::information(nullptr, "标题", "内容", btn1, btn2);
        break;
    case Warnig:
        result = HVMessageBox::warnig(nullptr, "标题", "内容", btn1, btn2);
        break;
    case Critical:
        result = HVMessageBox::critical(nullptr, "标题", "内容", btn1, btn2);
        break;
    }
    QCOMPARE(result, expected);
    // No box may stay modal, or the next row's timer would find the old one.
    QVERIFY(!QApplication::activeModalWidget());
}

void tst_HVMessageBox::buttonKinds_data()
{
    QTest::addColumn<int>("btn1");
    QTest::addColumn<int>("btn2");
    QTest::addColumn<QString>("left"); // empty: hidden
    QTest::addColumn<QString>("right");

    QTest::newRow("1 and 2") << 1 << 2 << "确认"
                             << "取消";
    QTest::newRow("3 and 0: left alone") << 3 << 0 << "确定"
                                         << "";
    QTest::newRow("0 and 3: right alone") << 0 << 3 << ""
                                          << "确定";
    QTest::newRow("3 and 2") << 3 << 2 << "确定"
                             << "取消";
    // Both numbers lie outside the range, one above and one below it.
    QTest::newRow("kinds outside 1 to 3 hide both") << 4 << -1 << ""
                                                    << "";
}

void tst_HVMessageBox::buttonKinds()
{
    QFETCH(int, btn1);
    QFETCH(int, btn2);
    QFETCH(QString, left);
    QFETCH(QString, right);

    HVMessageBox box(HVMessageBox::Warning, "标题", "内容", btn1, btn2);
    // isVisible() is false for each child of a hidden window, so the box has to be shown before
    // the buttons are checked.
    box.show();
    auto *btnLeft = box.findChild<QPushButton *>("btnLeft");
    auto *btnRight = box.findChild<QPushButton *>("btnRight");
    QCOMPARE(btnLeft->isVisible(), !left.isEmpty());
    QCOMPARE(btnRight->isVisible(), !right.isEmpty());
    if (!left.isEmpty())
        QCOMPARE(btnLeft->text(), left);
    if (!right.isEmpty())
        QCOMPARE(btnRight->text(), right);
    // The value property keeps the number passed in even when the button is hidden: the last row
    // expects 4 and -1 here.
    QCOMPARE(btnLeft->property("value").toInt(), btn1);
    QCOMPARE(btnRight->property("value").toInt(), btn2);
}

void tst_HVMessageBox::icons_data()
{
    QTest::addColumn<int>("icon");
    QTest::addColumn<QSize>("size"); // empty: no picture

    QTest::newRow("question") << 0 << QSize(55, 55);
    QTest::newRow("information") << 1 << QSize(55, 55);
    QTest::newRow("warning") << 2 << QSize(55, 51);
    QTest::newRow("critical") << 3 << QSize(55, 55);
    // 7 is cast to Icon although the other rows use 0 to 3.
    QTest::newRow("unknown icon shows none") << 7 << QSize();
}

void tst_HVMessageBox::icons()
{
    QFETCH(int, icon);
    QFETCH(QSize, size);

    HVMessageBox box(HVMessageBox::Icon(icon), "标题", "内容", 3, 0);
    const QPixmap pixmap = box.findChild<QLabel *>("iconLabel")->pixmap(Qt::ReturnByValue);
    // A default QSize is -1 by -1 while a null pixmap reports 0 by 0, so the empty size is
    // translated before comparing.
    QCOMPARE(pixmap.size(), size.isEmpty() ? QSize(0, 0) : size);
}

void tst_HVMessageBox::resultSignalMatchesExec()
{
    HVMessageBox box(HVMessageBox::Question, "标题", "内容", 1, 2);
    QSignalSpy spy(&box, &HVMessageBox::resultBtn);
    // Filled while exec() is still running. It stays false if the signal comes before the box is
    // hidden, or not at all.
    bool hiddenAtSignal = false;
    connect(&box, &HVMessageBox::resultBtn, this, [&box, &hiddenAtSignal] { hiddenAtSignal = !box.isVisible(); });
    whenBoxShows([](HVMessageBox *shown) { act(shown, ClickRight); });
    const int result = box.exec();
    QCOMPARE(result, 2);
    // One click must give one signal, carrying the same number that exec() returns.
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), result);
    QVERIFY(hiddenAtSignal);
}

void tst_HVMessageBox::unclosableBoxStillEndsWithEscape()
{
    HVMessageBox box(HVMessageBox::Information, "升级", "内容", 3, 0);
    // Takes away the close button only; Esc must still end exec() with 0.
    box.setClosable(false);
    whenBoxShows([](HVMessageBox *shown) {
        QVERIFY(!shown->findChild<QToolButton *>("closeBtn")->isVisible());
        act(shown, PressEscape);
    });
    QCOMPARE(box.exec(), 0);
}

void tst_HVMessageBox::placeholderBoxClosesWithZero()
{
    HVMessageBox box;
    // The style comes from the bundled sheet, byte-order mark removed.
    QVERIFY(QFile::exists(":/qss/HVMessageBox.qss"));
    // A byte-order mark left in front of the sheet would make this fail.
    QVERIFY(box.styleSheet().startsWith("#HVMessageBox"));
    QVERIFY(box.styleSheet().contains("#titleLable"));
    QCOMPARE(box.findChild<QLabel *>("titleLable")->text(), QStringLiteral("标题"));
    QCOMPARE(box.findChild<QLabel *>("contentLabel")->text(), QStringLiteral("内容"));
    // The left button gives 0 here, unlike in a box built with a button kind such as 1 or 3.
    whenBoxShows([](HVMessageBox *shown) { act(shown, ClickLeft); });
    QCOMPARE(box.exec(), 0);
}

void tst_HVMessageBox::gatewayTextIsPlain()
{
    const QString hostile
        = QStringLiteral("<a href=\"file:///etc/passwd\">拒绝</a><img src=\"http://127.0.0.1/x.png\">");
    HVMessageBox box(HVMessageBox::Critical, hostile, hostile, 3, 0);
    for (const char *name : { "titleLable", "contentLabel" }) {
        auto *label = box.findChild<QLabel *>(name);
        // This is the check that counts: text() returns the stored string in any format, while
        // automatic detection would render these tags as a link and an image.
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QCOMPARE(label->text(), hostile);
        QVERIFY(!label->openExternalLinks());
    }
}

void tst_HVMessageBox::longTextKeepsSizeBounds_data()
{
    QTest::addColumn<QString>("text");
    QStringList numbers;
    // 5000 numbers, 2 to 5001, which join to 23895 characters with their commas.
    for (int line = 2; line <= 5001; ++line)
        numbers << QString::number(line);
    // 3000 times the same Chinese character; a line may break between any two of them.
    QTest::newRow("wrapping text") << QString(3000, QChar(0x6587));
    QTest::newRow("line numbers without a break")
        << QStringLiteral("文件 a.csv中，待导入证券条目5000条，此次正确导入0条。另有错误条目5000条(分别在%1行)。")
               .arg(numbers.join(QLatin1Char(',')));
}

// The box stays within its bounds and the whole text can be scrolled to: nothing is cut.
void tst_HVMessageBox::longTextKeepsSizeBounds()
{
    QFETCH(QString, text);
    HVMessageBox box(HVMessageBox::Warning, "标题", text, 3, 0);
    box.show();
    // Sizes are only meaningful once the window is on screen and laid out.
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    auto *label = box.findChild<QLabel *>("contentLabel");
    QVERIFY(label->wordWrap());
    QCOMPARE(label->text(), text);
    QVERIFY(box.width() >= 400 && box.width() <= 460);
    QVERIFY(box.height() >= 260 && box.height() <= 600);
    auto *scroll = box.findChild<QScrollArea *>("contentScroll");
    QVERIFY(scroll);
    // Retried because the layout may still be settling. heightForWidth() is the height the wrapped
    // text needs, so a smaller label would cut it.
    QTRY_VERIFY(label->height() >= label->heightForWidth(label->width()));
    // The text must overflow the viewport in at least one direction, or the test would say nothing
    // about scrolling.
    QVERIFY(label->height() > scroll->viewport()->height() || label->width() > scroll->viewport()->width());
    // The text ends above the buttons, never under them.
    QVERIFY(scroll->geometry().bottom() < box.findChild<QWidget *>("btnWidget")->geometry().top());
    const QByteArray pictures = qgetenv("VEX_TEST_PICTURES");
    if (!pictures.isEmpty())
        box.grab().save(
            QStringLiteral("%1/messagebox-%2.png")
                .arg(QString::fromLocal8Bit(pictures),
                    QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'))));
    // The longest run without a break fits the label's width.
    const QString longest = text.section(QChar(0x5728), 1).section(QChar(0x884C), 0, 0); // between 在 and 行
    // For the line numbers this is "2,3,...,5001". The other text has no 在, so the part after it
    // is empty and the check is skipped.
    if (!longest.isEmpty())
        QVERIFY(label->width() >= label->fontMetrics().horizontalAdvance(longest));
}

void tst_HVMessageBox::drag_data()
{
    QTest::addColumn<QString>("handle");
    QTest::addColumn<bool>("moves");

    QTest::newRow("title bar") << "titleWidget" << true;
    QTest::newRow("title text") << "titleLable" << true;
    QTest::newRow("content text") << "contentLabel" << true;
    QTest::newRow("icon") << "iconLabel" << true;
    // A press on a button belongs to the button and must not start a drag.
    QTest::newRow("button") << "btnLeft" << false;
}

void tst_HVMessageBox::drag()
{
    QFETCH(QString, handle);
    QFETCH(bool, moves);

    HVMessageBox box(HVMessageBox::Question, "标题", "内容", 1, 2);
    box.move(100, 80);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    // Read back after exposure, since the window system may not place the box exactly where it was
    // asked to.
    const QPoint start = box.pos();
    auto *target = box.findChild<QWidget *>(handle);
    QVERIFY(target);
    const QPoint grab = target->mapToGlobal(target->rect().center());
    const QPoint delta(60, 40);

    sendMouse(target, QEvent::MouseButtonPress, grab, Qt::LeftButton);
    // Two moves, so that a step added twice or measured from the wrong origin shows up. From (100,
    // 80) the box should pass (130, 100) and end at (160, 120). After the first move the target
    // lies elsewhere, which is why sendMouse maps the global point again.
    sendMouse(target, QEvent::MouseMove, grab + delta / 2, Qt::LeftButton);
    sendMouse(target, QEvent::MouseMove, grab + delta, Qt::LeftButton);
    // The held buttons are those left after the event, so a release passes none.
    sendMouse(target, QEvent::MouseButtonRelease, grab + delta, Qt::NoButton);

    QCOMPARE(box.pos(), moves ? start + delta : start);
}

void tst_HVMessageBox::readableUnderBothSkins_data()
{
    QTest::addColumn<QString>("skin");
    QTest::newRow("light skin") << QString::fromLatin1(kLightSkin);
    QTest::newRow("dark skin") << QString::fromLatin1(kDarkSkin);
}

// The box's dark text stays on its light body whatever the application's skin paints widgets with.
void tst_HVMessageBox::readableUnderBothSkins()
{
    QFETCH(QString, skin);
    qApp->setStyleSheet(skin);
    // Runs also when a QVERIFY returns early, so the skin does not leak into other tests. Declared
    // before the box, it takes effect after the box is destroyed.
    const auto restore = qScopeGuard([] { qApp->setStyleSheet(QString()); });
    HVMessageBox box(HVMessageBox::Question, QStringLiteral("提示"), QStringLiteral("确定要退出客户端吗？"), 1, 2);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    const QImage picture = box.grab().toImage();
    const QByteArray pictures = qgetenv("VEX_TEST_PICTURES");
    if (!pictures.isEmpty())
        picture.save(
            QStringLiteral("%1/messagebox-%2.png").arg(QString::fromLocal8Bit(pictures), QTest::currentDataTag()));
    for (const char *name : { "contentLabel", "titleLable", "btnRight" }) {
        auto *part = box.findChild<QWidget *>(QLatin1String(name));
        QVERIFY2(part, name);
        // Just inside the part's border, where no text is: the body shows through light.
        const QPoint at = part->mapTo(&box, QPoint(part->width() / 2, 4));
        // Lightness runs from 0 to 255. The dark skin's background #23252D has (45 + 35) / 2 = 40
        // and white has 255, so 200 tells them apart. On failure the message gives the part, the
        // point and the colour found.
        QVERIFY2(QColor(picture.pixel(at)).lightness() > 200,
            qPrintable(QStringLiteral("%1 at %2,%3 is %4")
                           .arg(QLatin1String(name))
                           .arg(at.x())
                           .arg(at.y())
                           .arg(QColor(picture.pixel(at)).name())));
    }
}

// Supplies main() with the application object the widgets need. The .moc include after it is
// required because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(tst_HVMessageBox)
#include "tst_hvmessagebox.moc"
