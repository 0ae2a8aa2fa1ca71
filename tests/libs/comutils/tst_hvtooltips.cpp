#include "HVToolTips.h"
#include "HVToolTipsThread.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QTextBrowser>
#include <QTextCursor>
#include <QThread>
#include <QToolButton>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// The page that asked for toasts; records the maps its toasts report on closing.
class Page : public QWidget
{
    Q_OBJECT
public:
    QList<QVariantMap> closes;
public slots:
    void onClosed(QVariantMap data) { closes.append(data); }
};

const char *const ownerSlot = SLOT(onClosed(QVariantMap));

HVToolTipsThread *queue()
{
    return HVToolTipsThread::instance();
}

QSize area()
{
    return QGuiApplication::primaryScreen()->availableGeometry().size();
}

QPoint slotPos(int slot)
{
    return QPoint(area().width() - 300, area().height() - 120 * (slot + 1));
}

bool settledAt(HVToolTips *toast, int slot)
{
    return toast && toast->isVisible() && toast->pos() == slotPos(slot) && !toast->animationRunning();
}

QString titleOf(HVToolTips *toast)
{
    return toast->findChild<QLabel *>("labelTitle")->text();
}

QString contentOf(HVToolTips *toast)
{
    return toast->findChild<QTextBrowser *>("labelContent")->toPlainText();
}

QPushButton *button(HVToolTips *toast, const char *name)
{
    return toast->findChild<QPushButton *>(name);
}

// Holds the queue back so that several requests wait together; releasing lets it tick fast again.
struct HeldQueue
{
    HeldQueue() { queue()->setTickInterval(3600 * 1000); }
    ~HeldQueue() { queue()->setTickInterval(1); }
};

HVToolTipsTiming fastTiming()
{
    HVToolTipsTiming timing;
    timing.slideMsPerSlot = 20;
    timing.fadeMs = 20;
    timing.forceFadeMs = 1;
    timing.tickMs = 1;
    return timing;
}

} // namespace

using Trigger = std::function<void(HVToolTips *)>;
using Raise = std::function<void(QWidget *)>;
Q_DECLARE_METATYPE(Trigger)
Q_DECLARE_METATYPE(Raise)

class tst_HVToolTips : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();

    void firstCallFromWorkerThread();
    void popupForms_data();
    void popupForms();
    void closeCodes_data();
    void closeCodes();
    void collapseIdenticalRequests();
    void refreshInPlace();
    void replacementWhileFading();
    void restackAfterMiddleCloses();
    void hoverPausesCount();
    void parentDestroyedWhileQueued();
    void toastDestroyedWithPage();
    void removalKeyedToItsToast();
    void gatewayTextIsPlain_data();
    void gatewayTextIsPlain();
    void olderFormDisposesOfItself();
    void everyPopupFormQueues();
    void readableUnderBothSkins_data();
    void readableUnderBothSkins();
    void longTextReadableInTheBox_data();
    void longTextReadableInTheBox();
};

void tst_HVToolTips::initTestCase()
{
    HVToolTips::setTiming(fastTiming());
    QVERIFY(!HVToolTipsThread::existingInstance());
}

void tst_HVToolTips::cleanup()
{
    HVToolTips::setTiming(fastTiming());
    queue()->setTickInterval(1);
    // Requests still queued keep arriving: close whatever is on screen until nothing is left.
    auto drained = [] {
        for (HVToolTips *toast : queue()->stackedToasts()) {
            if (toast)
                toast->slotUserForceClose();
        }
        return queue()->stackedToasts().isEmpty() && queue()->pendingCommands() == 0;
    };
    QTRY_VERIFY(drained());
    // A request taken off the queue last may still be on its way to the GUI thread.
    QCoreApplication::processEvents();
    QTRY_VERIFY(drained());
}

void tst_HVToolTips::cleanupTestCase()
{
    queue()->stop();
}

void tst_HVToolTips::firstCallFromWorkerThread()
{
    Page page;
    std::unique_ptr<QThread> worker(
        QThread::create([&page] { HVToolTips::popup1(QStringLiteral("worker"), &page, "模块", "标题", "内容", 0); }));
    worker->start();
    QVERIFY(worker->wait(vextest::waitBound()));
    worker.reset();

    // The worker thread is gone; the queue still delivers on the GUI thread.
    QCOMPARE(HVToolTipsThread::existingInstance()->thread(), QCoreApplication::instance()->thread());
    QTRY_VERIFY(settledAt(queue()->toastFor("worker"), 0));
    QCOMPARE(queue()->toastFor("worker")->parentWidget(), &page);
    queue()->setTickInterval(1);
}

void tst_HVToolTips::popupForms_data()
{
    QTest::addColumn<Raise>("raise"); // given the page as parent
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("lookup"); // empty: btnLookup hidden
    QTest::addColumn<QString>("ignore");

    QTest::newRow("popup1 without id: bare title, 知道了")
        << Raise([](QWidget *page) { HVToolTips::popup1(page, "", "提示", "内容"); }) << "提示"
        << ""
        << "知道了";
    QTest::newRow("popup1 with id and button text") << Raise([](QWidget *page) {
        HVToolTips::popup1("id-1", page, "现货交易", "提示", "内容", 0, QStringLiteral("好的"));
    }) << "现货交易-提示"
                                                    << ""
                                                    << "好的";
    QTest::newRow("popup2 defaults: 立即处理 and 稍后再说")
        << Raise([](QWidget *page) { HVToolTips::popup2(page, "算法交易", "结果", "内容", ownerSlot); })
        << "算法交易-结果"
        << "立即处理"
        << "稍后再说";
    QTest::newRow("popup2 with both buttons and user data") << Raise([](QWidget *page) {
        HVToolTips::popup2("id-2", page, "", "结果", "内容", ownerSlot, 3, QStringLiteral("看"), QStringLiteral("不看"),
            QVariantMap { { "k", 1 } });
    }) << "结果"
                                                            << "看"
                                                            << "不看";
}

void tst_HVToolTips::popupForms()
{
    QFETCH(Raise, raise);
    QFETCH(QString, title);
    QFETCH(QString, lookup);
    QFETCH(QString, ignore);

    Page page;
    raise(&page);
    QTRY_COMPARE(queue()->stackedToasts().size(), 1);
    HVToolTips *toast = queue()->stackedToasts().first();
    QTRY_VERIFY(settledAt(toast, 0));
    QCOMPARE(titleOf(toast), title);
    QCOMPARE(button(toast, "btnLookup")->isVisible(), !lookup.isEmpty());
    if (!lookup.isEmpty())
        QCOMPARE(button(toast, "btnLookup")->text(), lookup);
    QCOMPARE(button(toast, "btnIgnore")->text(), ignore);
    QCOMPARE(toast->parentWidget(), &page);
}

void tst_HVToolTips::closeCodes_data()
{
    QTest::addColumn<int>("showtime");
    QTest::addColumn<Trigger>("close");
    QTest::addColumn<int>("code");

    QTest::newRow("close button gives 0") << 0 << Trigger([](HVToolTips *t) {
        QTest::mouseClick(t->findChild<QToolButton *>("btnClose"), Qt::LeftButton);
    }) << 0;
    QTest::newRow("show time running out gives 1") << 1 << Trigger([](HVToolTips *) {}) << 1;
    QTest::newRow("forced close gives 2") << 0 << Trigger([](HVToolTips *t) { t->slotUserForceClose(); }) << 2;
    QTest::newRow("btnIgnore gives 3") << 0 << Trigger([](HVToolTips *t) {
        QTest::mouseClick(button(t, "btnIgnore"), Qt::LeftButton);
    }) << 3;
    QTest::newRow("btnLookup gives 4") << 0 << Trigger([](HVToolTips *t) {
        QTest::mouseClick(button(t, "btnLookup"), Qt::LeftButton);
    }) << 4;
    QTest::newRow("a second press during the fade is not reported") << 0 << Trigger([](HVToolTips *t) {
        QTest::mouseClick(button(t, "btnLookup"), Qt::LeftButton);
        QTest::mouseClick(button(t, "btnIgnore"), Qt::LeftButton);
    }) << 4;
}

void tst_HVToolTips::closeCodes()
{
    QFETCH(int, showtime);
    QFETCH(Trigger, close);
    QFETCH(int, code);

    Page page;
    const QVariantMap userData { { "order", "A1" } };
    HVToolTips::popup2("codes", &page, "", "标题", "内容", ownerSlot, showtime, QStringLiteral("处理"),
        QStringLiteral("忽略"), userData);
    QTRY_VERIFY(settledAt(queue()->toastFor("codes"), 0));
    QPointer<HVToolTips> toast = queue()->toastFor("codes");
    close(toast);

    QTRY_COMPARE(page.closes.size(), 1);
    QCOMPARE(page.closes.first().value(CLOSEFLAG).toInt(), code);
    QCOMPARE(page.closes.first().value(USERDATA).toMap(), userData);
    // After the fade the queue removes and deletes it, and nothing more is reported.
    QTRY_VERIFY(toast.isNull());
    QVERIFY(queue()->stackedToasts().isEmpty());
    QCOMPARE(page.closes.size(), 1);
}

void tst_HVToolTips::collapseIdenticalRequests()
{
    Page page;
    {
        HeldQueue held;
        HVToolTips::popup1("same", &page, "", "标题", "第一", 0);
        HVToolTips::popup1("same", &page, "", "标题", "第二", 0);
        QCOMPARE(queue()->pendingCommands(), 2);
    }
    QTRY_VERIFY(settledAt(queue()->toastFor("same"), 0));
    QTRY_COMPARE(queue()->pendingCommands(), 0);
    QCOMPARE(contentOf(queue()->toastFor("same")), QStringLiteral("第二"));
    QCOMPARE(page.findChildren<HVToolTips *>().size(), 1);

    // Requests without message id never collapse: each gives its own toast.
    HVToolTips::popup1(&page, "", "标题", "同");
    HVToolTips::popup1(&page, "", "标题", "同");
    QTRY_COMPARE(queue()->stackedToasts().size(), 3);
}

void tst_HVToolTips::refreshInPlace()
{
    Page page;
    HVToolTips::popup1("upper", &page, "", "标题", "上", 0);
    QTRY_VERIFY(settledAt(queue()->toastFor("upper"), 0));
    HVToolTips::popup1("x", &page, "", "标题", "旧", ownerSlot, 0, QVariantMap { { "v", 1 } });
    QTRY_VERIFY(settledAt(queue()->toastFor("x"), 0) && settledAt(queue()->toastFor("upper"), 1));
    HVToolTips *toast = queue()->toastFor("x");

    HVToolTips::popup1("x", &page, "", "新标题", "新", ownerSlot, 0, QVariantMap { { "v", 2 } });
    QTRY_COMPARE(contentOf(toast), QStringLiteral("新"));
    QCOMPARE(queue()->toastFor("x"), toast);
    QCOMPARE(titleOf(toast), QStringLiteral("新标题"));
    QVERIFY(settledAt(toast, 0));
    QVERIFY(settledAt(queue()->toastFor("upper"), 1));
    QCOMPARE(queue()->stackedToasts().size(), 2);

    toast->slotUserForceClose();
    QTRY_COMPARE(page.closes.size(), 1);
    QCOMPARE(page.closes.first().value(USERDATA).toMap().value("v").toInt(), 2);
}

void tst_HVToolTips::replacementWhileFading()
{
    Page page;
    HVToolTips::popup1("x", &page, "", "标题", "旧", 0);
    QTRY_VERIFY(settledAt(queue()->toastFor("x"), 0));
    HVToolTips::popup1("y", &page, "", "标题", "y", 0);
    QTRY_VERIFY(settledAt(queue()->toastFor("y"), 0) && settledAt(queue()->toastFor("x"), 1));

    // A long fade, so that the new request arrives while the old toast is still fading.
    HVToolTipsTiming slowFade = fastTiming();
    slowFade.fadeMs = 60 * 1000;
    HVToolTips::setTiming(slowFade);
    QPointer<HVToolTips> fading = queue()->toastFor("x");
    fading->slotUserForceClose();
    QVERIFY(!fading->resetTooltips("t", "c", {}));
    QMetaObject::invokeMethod(fading, "slotBtnCloseClicked"); // a close during the fade changes nothing
    HVToolTips::setTiming(fastTiming());

    HVToolTips::popup1("x", &page, "", "标题", "新", 0);
    QTRY_VERIFY(fading.isNull());
    HVToolTips *successor = queue()->toastFor("x");
    QVERIFY(successor && successor != fading);
    // The new toast enters at the bottom; the gap left by the old one is closed.
    QTRY_VERIFY(settledAt(successor, 0) && settledAt(queue()->toastFor("y"), 1));
    QTRY_COMPARE(queue()->pendingCommands(), 0);
    // The old toast's removal must not have taken its successor with it.
    QCOMPARE(queue()->toastFor("x"), successor);
    QCOMPARE(queue()->stackedToasts().size(), 2);
    QCOMPARE(contentOf(successor), QStringLiteral("新"));
}

void tst_HVToolTips::restackAfterMiddleCloses()
{
    Page page;
    for (const char *id : { "top", "middle", "bottom" }) {
        HVToolTips::popup1(id, &page, "", "标题", id, 0);
        QTRY_VERIFY(settledAt(queue()->toastFor(id), 0));
    }
    QTRY_VERIFY(settledAt(queue()->toastFor("top"), 2) && settledAt(queue()->toastFor("middle"), 1));
    HVToolTips *top = queue()->toastFor("top");
    HVToolTips *bottom = queue()->toastFor("bottom");
    QPointer<HVToolTips> middle = queue()->toastFor("middle");

    int bottomMoves = 0;
    struct MoveCounter : QObject
    {
        int *moves;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Move)
                ++*moves;
            return false;
        }
    } filter;
    filter.moves = &bottomMoves;
    bottom->installEventFilter(&filter);

    QTest::mouseClick(middle->findChild<QToolButton *>("btnClose"), Qt::LeftButton);
    QTRY_VERIFY(middle.isNull());
    QTRY_VERIFY(settledAt(top, 1));
    QVERIFY(settledAt(bottom, 0));
    QCOMPARE(bottomMoves, 0);
    QCOMPARE(queue()->stackedToasts(), (QList<HVToolTips *> { bottom, top }));
    bottom->removeEventFilter(&filter);
}

void tst_HVToolTips::hoverPausesCount()
{
    // The timer never fires by itself here; the test ticks it.
    HVToolTipsTiming manual = fastTiming();
    manual.tickMs = 3600 * 1000;
    HVToolTips::setTiming(manual);

    Page page;
    HVToolTips::popup1("hover", &page, "", "标题", "内容", ownerSlot, 1);
    QTRY_VERIFY(settledAt(queue()->toastFor("hover"), 0));
    HVToolTips *toast = queue()->toastFor("hover");
    auto tick = [toast](int times) {
        for (int i = 0; i < times; ++i)
            QMetaObject::invokeMethod(toast, "slotTimeoutAutoClose");
    };

    tick(5);
    QEvent enter(QEvent::HoverEnter);
    QApplication::sendEvent(toast, &enter);
    tick(100); // hovered: the count pauses
    QEvent leave(QEvent::HoverLeave);
    QApplication::sendEvent(toast, &leave);
    tick(4);
    QVERIFY(page.closes.isEmpty());
    tick(1); // the tenth counted tick ends one second of show time
    QCOMPARE(page.closes.size(), 1);
    QCOMPARE(page.closes.first().value(CLOSEFLAG).toInt(), 1);
}

void tst_HVToolTips::parentDestroyedWhileQueued()
{
    auto *page = new Page;
    {
        HeldQueue held;
        HVToolTips::popup1("orphan", page, "模块", "标题", "内容", ownerSlot, 0);
        delete page;
    }
    // The request is still shown, without an owner to tell.
    QTRY_VERIFY(settledAt(queue()->toastFor("orphan"), 0));
    QVERIFY(!queue()->toastFor("orphan")->parentWidget());
    QMetaObject::invokeMethod(queue()->toastFor("orphan"), "slotBtnLookupClicked");
    QTRY_VERIFY(!queue()->toastFor("orphan"));
}

void tst_HVToolTips::toastDestroyedWithPage()
{
    Page keeper;
    auto *doomed = new Page;
    HVToolTips::popup1("kept", &keeper, "", "标题", "内容", 0);
    QTRY_VERIFY(settledAt(queue()->toastFor("kept"), 0));
    HVToolTips::popup1("doomed", doomed, "", "标题", "内容", 0);
    QTRY_VERIFY(settledAt(queue()->toastFor("doomed"), 0) && settledAt(queue()->toastFor("kept"), 1));
    HVToolTips *kept = queue()->toastFor("kept");

    {
        HeldQueue held;
        // A restack runs while the destroyed toast still holds its slot; it must not be touched.
        HVToolTips::popup1("late", &keeper, "", "标题", "内容", 0);
        delete doomed;
        QCOMPARE(queue()->stackedToasts().at(0), nullptr);
    }
    QTRY_COMPARE(queue()->pendingCommands(), 0);
    QTRY_VERIFY(settledAt(queue()->toastFor("late"), 0) && settledAt(kept, 1));
    QCOMPARE(queue()->stackedToasts().size(), 2);
}

void tst_HVToolTips::removalKeyedToItsToast()
{
    Page page;
    HVToolTips::popup1("keyed", &page, "", "标题", "内容", 0);
    QTRY_VERIFY(settledAt(queue()->toastFor("keyed"), 0));
    HVToolTips *toast = queue()->toastFor("keyed");

    QVERIFY(!queue()->removeTask("unknown", false));
    QVERIFY(!queue()->removeTask("keyed", "not-its-task", false));
    QCOMPARE(queue()->pendingCommands(), 0);
    QVERIFY(queue()->removeTask("keyed", toast->getAddTaskId(), false));
    QTRY_VERIFY(!queue()->toastFor("keyed"));
}

void tst_HVToolTips::gatewayTextIsPlain_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("link") << "<a href=\"file:///etc/passwd\">点此</a>";
    QTest::newRow("remote image") << "<img src=\"http://127.0.0.1:1/x.png\">拒绝";
    QTest::newRow("markup with line break") << "<b>资金账号:1</b>\n失败";
}

void tst_HVToolTips::gatewayTextIsPlain()
{
    QFETCH(QString, text);

    Page page;
    HVToolTips::popup1("plain", &page, text, text, text, 0);
    QTRY_VERIFY(settledAt(queue()->toastFor("plain"), 0));
    HVToolTips *toast = queue()->toastFor("plain");
    auto *browser = toast->findChild<QTextBrowser *>("labelContent");
    QCOMPARE(browser->toPlainText(), text);
    QVERIFY(!browser->openLinks() && !browser->openExternalLinks());
    auto *title = toast->findChild<QLabel *>("labelTitle");
    QCOMPARE(title->textFormat(), Qt::PlainText);
    QCOMPARE(title->text(), text + "-" + text);
}

void tst_HVToolTips::olderFormDisposesOfItself()
{
    Page page;
    QPointer<HVToolTips> toast = new HVToolTips(&page, "导出成功！", "已导出5条数据！", "知道了", 5);
    toast->showToolTips(1);
    QTRY_VERIFY(settledAt(toast, 0));
    QCOMPARE(titleOf(toast), QStringLiteral("导出成功！"));
    QCOMPARE(button(toast, "btnIgnore")->text(), QStringLiteral("知道了"));
    QVERIFY(!button(toast, "btnLookup")->isVisible());
    // Five seconds of show time at the shortened tick.
    QTRY_VERIFY(toast.isNull());
    QVERIFY(queue()->stackedToasts().isEmpty());
}

void tst_HVToolTips::everyPopupFormQueues()
{
    // Pages call these overloads by their argument lists; each must resolve and queue one request.
    Page page;
    const QVariantMap userData { { "k", 1 } };
    HeldQueue held;
    HVToolTips::popup1(QString("form0"), &page, "模块", "标题", "内容");
    HVToolTips::popup1(&page, "模块", "标题", "内容");
    HVToolTips::popup1(QString("form2"), &page, "模块", "标题", "内容", userData);
    HVToolTips::popup1(&page, "模块", "标题", "内容", userData);
    HVToolTips::popup1(QString("form4"), &page, "模块", "标题", "内容", QStringLiteral("按钮"));
    HVToolTips::popup1(&page, "模块", "标题", "内容", QStringLiteral("按钮"));
    HVToolTips::popup1(QString("form6"), &page, "模块", "标题", "内容", QStringLiteral("按钮"), userData);
    HVToolTips::popup1(&page, "模块", "标题", "内容", QStringLiteral("按钮"), userData);
    HVToolTips::popup1(QString("form8"), &page, "模块", "标题", "内容", 0);
    HVToolTips::popup1(&page, "模块", "标题", "内容", 0);
    HVToolTips::popup1(QString("form10"), &page, "模块", "标题", "内容", 0, userData);
    HVToolTips::popup1(&page, "模块", "标题", "内容", 0, userData);
    HVToolTips::popup1(QString("form12"), &page, "模块", "标题", "内容", 0, QStringLiteral("按钮"));
    HVToolTips::popup1(&page, "模块", "标题", "内容", 0, QStringLiteral("按钮"));
    HVToolTips::popup1(QString("form14"), &page, "模块", "标题", "内容", 0, QStringLiteral("按钮"), userData);
    HVToolTips::popup1(&page, "模块", "标题", "内容", 0, QStringLiteral("按钮"), userData);
    HVToolTips::popup1(QString("form16"), &page, "模块", "标题", "内容", ownerSlot);
    HVToolTips::popup1(&page, "模块", "标题", "内容", ownerSlot);
    HVToolTips::popup1(QString("form18"), &page, "模块", "标题", "内容", ownerSlot, userData);
    HVToolTips::popup1(&page, "模块", "标题", "内容", ownerSlot, userData);
    HVToolTips::popup1(QString("form20"), &page, "模块", "标题", "内容", ownerSlot, QStringLiteral("按钮"));
    HVToolTips::popup1(&page, "模块", "标题", "内容", ownerSlot, QStringLiteral("按钮"));
    HVToolTips::popup1(QString("form22"), &page, "模块", "标题", "内容", ownerSlot, QStringLiteral("按钮"), userData);
    HVToolTips::popup1(&page, "模块", "标题", "内容", ownerSlot, QStringLiteral("按钮"), userData);
    HVToolTips::popup1(QString("form24"), &page, "模块", "标题", "内容", ownerSlot, 0);
    HVToolTips::popup1(&page, "模块", "标题", "内容", ownerSlot, 0);
    HVToolTips::popup1(QString("form26"), &page, "模块", "标题", "内容", ownerSlot, 0, userData);
    HVToolTips::popup1(&page, "模块", "标题", "内容", ownerSlot, 0, userData);
    HVToolTips::popup1(QString("form28"), &page, "模块", "标题", "内容", ownerSlot, 0, QStringLiteral("按钮"));
    HVToolTips::popup1(&page, "模块", "标题", "内容", ownerSlot, 0, QStringLiteral("按钮"));
    HVToolTips::popup1(
        QString("form30"), &page, "模块", "标题", "内容", ownerSlot, 0, QStringLiteral("按钮"), userData);
    HVToolTips::popup1(&page, "模块", "标题", "内容", ownerSlot, 0, QStringLiteral("按钮"), userData);
    HVToolTips::popup2(QString("form32"), &page, "模块", "标题", "内容", ownerSlot);
    HVToolTips::popup2(&page, "模块", "标题", "内容", ownerSlot);
    HVToolTips::popup2(QString("form34"), &page, "模块", "标题", "内容", ownerSlot, userData);
    HVToolTips::popup2(&page, "模块", "标题", "内容", ownerSlot, userData);
    HVToolTips::popup2(
        QString("form36"), &page, "模块", "标题", "内容", ownerSlot, QStringLiteral("是"), QStringLiteral("否"));
    HVToolTips::popup2(&page, "模块", "标题", "内容", ownerSlot, QStringLiteral("是"), QStringLiteral("否"));
    HVToolTips::popup2(QString("form38"), &page, "模块", "标题", "内容", ownerSlot, QStringLiteral("是"),
        QStringLiteral("否"), userData);
    HVToolTips::popup2(&page, "模块", "标题", "内容", ownerSlot, QStringLiteral("是"), QStringLiteral("否"), userData);
    HVToolTips::popup2(QString("form40"), &page, "模块", "标题", "内容", ownerSlot, 0);
    HVToolTips::popup2(&page, "模块", "标题", "内容", ownerSlot, 0);
    HVToolTips::popup2(QString("form42"), &page, "模块", "标题", "内容", ownerSlot, 0, userData);
    HVToolTips::popup2(&page, "模块", "标题", "内容", ownerSlot, 0, userData);
    HVToolTips::popup2(
        QString("form44"), &page, "模块", "标题", "内容", ownerSlot, 0, QStringLiteral("是"), QStringLiteral("否"));
    HVToolTips::popup2(&page, "模块", "标题", "内容", ownerSlot, 0, QStringLiteral("是"), QStringLiteral("否"));
    HVToolTips::popup2(QString("form46"), &page, "模块", "标题", "内容", ownerSlot, 0, QStringLiteral("是"),
        QStringLiteral("否"), userData);
    HVToolTips::popup2(
        &page, "模块", "标题", "内容", ownerSlot, 0, QStringLiteral("是"), QStringLiteral("否"), userData);
    QCOMPARE(queue()->pendingCommands(), 48);
}

void tst_HVToolTips::readableUnderBothSkins_data()
{
    QTest::addColumn<QString>("skin");
    QTest::newRow("light skin") << QStringLiteral("QWidget { color: #333333; background-color: #FFFFFF; }");
    QTest::newRow("dark skin") << QStringLiteral("QWidget { color: #F2F2F2; background-color: #23252D; }");
}

// The toast's dark title and button texts stay on its light parts whatever the application's skin paints with.
void tst_HVToolTips::readableUnderBothSkins()
{
    QFETCH(QString, skin);
    qApp->setStyleSheet(skin);
    const auto restore = qScopeGuard([] { qApp->setStyleSheet(QString()); });
    Page page;
    HVToolTips::popup1(&page, "", "提示", "委托数量必须为100的整数倍");
    QTRY_COMPARE(queue()->stackedToasts().size(), 1);
    HVToolTips *toast = queue()->stackedToasts().first();
    QTRY_VERIFY(settledAt(toast, 0));
    const QImage picture = toast->grab().toImage();
    const QByteArray pictures = qgetenv("VEX_TEST_PICTURES");
    if (!pictures.isEmpty())
        picture.save(QStringLiteral("%1/toast-%2.png").arg(QString::fromLocal8Bit(pictures), QTest::currentDataTag()));
    for (const char *name : { "labelTitle", "btnIgnore", "labelContent" }) {
        auto *part = toast->findChild<QWidget *>(QLatin1String(name));
        QVERIFY2(part, name);
        const QPoint at = part->mapTo(toast, QPoint(part->width() / 2, 3));
        QVERIFY2(QColor(picture.pixel(at)).lightness() > 200,
            qPrintable(QStringLiteral("%1 at %2,%3 is %4")
                           .arg(QLatin1String(name))
                           .arg(at.x())
                           .arg(at.y())
                           .arg(QColor(picture.pixel(at)).name())));
    }
}

void tst_HVToolTips::longTextReadableInTheBox_data()
{
    // The skins' own scroll bar rules: the dark one paints its bars dark, the light one leaves them to the style.
    const QString dark = QStringLiteral("QWidget { color: #F2F2F2; background-color: #23252D; }"
                                        "QScrollBar:vertical { background-color: #1D1F26; width: 10px; border: none; }"
                                        "QScrollBar::handle:vertical { background-color: #3A3E4D; min-height: 24px; }");
    const QString light = QStringLiteral("QWidget { color: #333333; background-color: #FFFFFF; }");
    const QString refusal = QStringLiteral("客户订单号：1766990000123\n委托编号：\n融券额度不足：账户98800003可融券数量"
                                           "0股，委托数量1000股，请调整委托数量或先归还融券后再下单");
    const QString unknown = QStringLiteral("资金账号:10880001\n状态未知：交易网关断链，无法确认柜台是否收到该银证转账，"
                                           "请查询核实，不会自动重发");
    QTest::addColumn<QString>("skin");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("content");
    QTest::addColumn<bool>("scrolls");
    QTest::newRow("a short text shows whole without a scroll bar")
        << light << QStringLiteral("撤销") << QStringLiteral("已发送撤单请求！") << false;
    QTest::newRow("a margin refusal's reason scrolls into view, light skin")
        << light << QStringLiteral("无效订单！") << refusal << true;
    QTest::newRow("a margin refusal's reason scrolls into view, dark skin")
        << dark << QStringLiteral("无效订单！") << refusal << true;
    QTest::newRow("the fund desk's unknown outcome scrolls into view, light skin")
        << light << QStringLiteral("结果未知") << unknown << true;
    QTest::newRow("the fund desk's unknown outcome scrolls into view, dark skin")
        << dark << QStringLiteral("结果未知") << unknown << true;
}

// The box keeps its size and fonts; what does not fit scrolls, so every line of a reason can be read in it.
void tst_HVToolTips::longTextReadableInTheBox()
{
    QFETCH(QString, skin);
    QFETCH(QString, title);
    QFETCH(QString, content);
    QFETCH(bool, scrolls);
    qApp->setStyleSheet(skin);
    const auto restore = qScopeGuard([] { qApp->setStyleSheet(QString()); });
    Page page;
    HVToolTips::popup1(&page, "信用交易", title, content, 0);
    QTRY_COMPARE(queue()->stackedToasts().size(), 1);
    HVToolTips *toast = queue()->stackedToasts().first();
    QTRY_VERIFY(settledAt(toast, 0));
    QCOMPARE(toast->size(), QSize(300, 120));
    auto *browser = toast->findChild<QTextBrowser *>("labelContent");
    QCOMPARE(browser->font().pointSize(), 8);
    QCOMPARE(browser->toPlainText(), content);
    QScrollBar *bar = browser->verticalScrollBar();
    QCOMPARE(bar->isVisible(), scrolls);
    QCOMPARE(browser->horizontalScrollBar()->isVisible(), false);

    // Top and bottom: the first line shows at the top, the last after scrolling to the end, both whole.
    const auto lineShown = [browser](bool last) {
        QTextCursor cursor(browser->document());
        cursor.movePosition(last ? QTextCursor::End : QTextCursor::Start);
        const QRect line = browser->cursorRect(cursor);
        return line.top() >= 0 && line.bottom() <= browser->viewport()->height();
    };
    QVERIFY(lineShown(false));
    QCOMPARE(lineShown(true), !scrolls);
    bar->setValue(bar->maximum());
    QVERIFY(lineShown(true));
    // Nothing is wider than the box.
    QVERIFY(browser->document()->size().width() <= browser->viewport()->width() + 1);

    const QByteArray pictures = qgetenv("VEX_TEST_PICTURES");
    if (!pictures.isEmpty()) {
        bar->setValue(0);
        const QString name = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'));
        toast->grab().save(QStringLiteral("%1/toast-long-%2-top.png").arg(QString::fromLocal8Bit(pictures), name));
        bar->setValue(bar->maximum());
        toast->grab().save(QStringLiteral("%1/toast-long-%2-end.png").arg(QString::fromLocal8Bit(pictures), name));
    }
}

QTEST_MAIN(tst_HVToolTips)
#include "tst_hvtooltips.moc"
