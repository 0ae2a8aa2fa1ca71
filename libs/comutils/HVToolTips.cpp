/*
 * Shows small notification windows that slide in, count down, fade out and tell their owner how
 * they were closed. The popup1 and popup2 overloads fill in defaults and hand a task to
 * HVToolTipsThread, while a toast built directly joins that queue through showToolTips. Once
 * display() has put a toast on screen, the flags animating, hovered and closing decide whether its
 * countdown runs. Button presses, timeout and forced close meet in startClose, which starts the
 * fade and emits the signal; the end of the fade takes the toast out of the queue.
 */
#include "HVToolTips.h"

#include "HVToolTipsThread.h"
#include "VexComUtils.h"

#include <QEasingCurve>
#include <QEvent>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstdlib>

namespace {

// One value shared by all toasts. init takes the tick interval from it once, while display and the
// closing slots read it each time they run.
HVToolTipsTiming currentTiming;

// Light under any skin: the toast sets the backgrounds of all its parts, or the application's sheet (a dark
// skin paints every widget dark) would show through under its dark text.
const char toastStyleSheet[] = R"(* { font-family: "微软雅黑"; color: black; }
#HVToolTips QWidget { background: transparent; }
#HVToolTips QPushButton#btnLookup, #HVToolTips QPushButton#btnIgnore { background-color: white; }
#HVToolTips QFrame#frameTitle { border-top: 1px solid #979797; border-left: 1px solid #979797; border-right: 1px solid #979797; border-top-left-radius: 10px; border-top-right-radius: 10px; background: qlineargradient(spread:pad, x1:0, y1:0, x2:0, y2:1, stop:0 #F3F3F3, stop:1 #E0E0E0); }
#HVToolTips QFrame#frameContent { border-bottom: 1px solid #979797; border-left: 1px solid #979797; border-right: 1px solid #979797; border-bottom-left-radius: 10px; border-bottom-right-radius: 10px; background: white; padding: 0px; margin: 0px; }
#HVToolTips QLabel#labelTitle { color: #3B3B3B; }
#HVToolTips QPushButton#btnLookup,QPushButton#btnIgnore { border: 2px solid #E01322; border-radius: 13px; }
#HVToolTips QPushButton#btnLookup::hover,QPushButton#btnIgnore::hover { background-color: rgba(220, 12, 27, 100); color: white; }
#HVToolTips QPushButton#btnLookup::pressed,QPushButton#btnIgnore::pressed { background-color: #DC0C1B; color: white; }
#HVToolTips QPushButton#btnLookup::focus,QPushButton#btnIgnore::focus { background-color: #DC0C1B; color: white; }
#HVToolTips #labelContent { background-color: white; border: none; padding: 0px; margin: 0px; }
#HVToolTips QScrollBar:vertical { background-color: #F0F0F0; width: 8px; border: none; margin: 0px; }
#HVToolTips QScrollBar::handle:vertical { background-color: #B5B5B5; min-height: 12px; border-radius: 3px; margin: 1px; }
#HVToolTips QScrollBar::handle:vertical:hover { background-color: #979797; }
#HVToolTips QScrollBar::add-line:vertical, #HVToolTips QScrollBar::sub-line:vertical { width: 0px; height: 0px; border: none; background: none; }
#HVToolTips QScrollBar::add-page:vertical, #HVToolTips QScrollBar::sub-page:vertical { background: none; }
)";

// The weight is on Qt 5's scale from 0 to 99, where 50 is normal and smaller values are lighter.
QFont yaheiFont(int pointSize, int weight)
{
    QFont font(QStringLiteral("微软雅黑"));
    font.setPointSize(pointSize);
    font.setItalic(false);
    font.setWeight(weight);
    return font;
}

} // namespace

namespace Ui {
// The object names given here are the ones toastStyleSheet selects by, so a rename needs both
// places. The class owns nothing; the widgets are deleted with the toast.
class HVToolTips
{
public:
    QVBoxLayout *verticalLayout;
    QFrame *frameTitle;
    QHBoxLayout *horizontalLayout;
    QLabel *labelIcon;
    QLabel *labelTitle;
    QToolButton *btnClose;
    QFrame *frameContent;
    QVBoxLayout *verticalLayout_2;
    QTextBrowser *labelContent;
    QHBoxLayout *horizontalLayout_2;
    QWidget *widget;
    QHBoxLayout *horizontalLayout_4;
    QPushButton *btnLookup;
    QPushButton *btnIgnore;

    void setupUi(QWidget *form)
    {
        if (form->objectName().isEmpty())
            form->setObjectName(QStringLiteral("HVToolTips"));
        // Size, minimum and maximum all pin the toast to 300 x 120, so a long text cannot change
        // the room it takes on screen.
        form->resize(300, 120);
        form->setMinimumSize(300, 120);
        form->setMaximumSize(300, 120);
        form->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        form->setFont(QFont(QStringLiteral("微软雅黑")));
        form->setContextMenuPolicy(Qt::NoContextMenu);
        form->setStyleSheet(QString::fromUtf8(toastStyleSheet));
        form->setWindowTitle(QStringLiteral("Form"));

        verticalLayout = new QVBoxLayout(form);
        verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
        verticalLayout->setSpacing(0);
        verticalLayout->setContentsMargins(4, 4, 4, 4);

        frameTitle = new QFrame(form);
        frameTitle->setObjectName(QStringLiteral("frameTitle"));
        frameTitle->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        frameTitle->setFrameShape(QFrame::StyledPanel);
        frameTitle->setFrameShadow(QFrame::Raised);
        horizontalLayout = new QHBoxLayout(frameTitle);
        horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
        horizontalLayout->setSpacing(5);
        horizontalLayout->setContentsMargins(5, 5, 5, 5);
        labelIcon = new QLabel(frameTitle);
        labelIcon->setObjectName(QStringLiteral("labelIcon"));
        labelIcon->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        labelIcon->setMinimumSize(24, 24);
        labelIcon->setMaximumSize(24, 24);
        labelIcon->setFrameShape(QFrame::NoFrame);
        labelIcon->setPixmap(QPixmap(QStringLiteral(":/image/information.png")));
        // Fits the picture to the fixed 24 x 24 label, whatever its own size.
        labelIcon->setScaledContents(true);
        labelIcon->setAlignment(Qt::AlignCenter);
        horizontalLayout->addWidget(labelIcon);
        // Titles and contents may carry gateway text: plain text only, and no link is ever followed.
        labelTitle = new QLabel(frameTitle);
        labelTitle->setObjectName(QStringLiteral("labelTitle"));
        labelTitle->setFont(yaheiFont(9, 9));
        labelTitle->setContextMenuPolicy(Qt::NoContextMenu);
        // A font from a style sheet takes precedence over setFont, so this line decides how the
        // title looks.
        labelTitle->setStyleSheet(QStringLiteral("font: 75 9pt \"微软雅黑\";"));
        labelTitle->setTextFormat(Qt::PlainText);
        labelTitle->setOpenExternalLinks(false);
        horizontalLayout->addWidget(labelTitle);
        horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        btnClose = new QToolButton(frameTitle);
        btnClose->setObjectName(QStringLiteral("btnClose"));
        btnClose->setMinimumSize(20, 20);
        btnClose->setMaximumSize(20, 20);
        btnClose->setContextMenuPolicy(Qt::NoContextMenu);
        btnClose->setIcon(QIcon(QStringLiteral(":/image/close.png")));
        horizontalLayout->addWidget(btnClose);
        verticalLayout->addWidget(frameTitle);

        frameContent = new QFrame(form);
        frameContent->setObjectName(QStringLiteral("frameContent"));
        frameContent->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        // The font reaches the children too and so sets that of the buttons; labelContent gets a
        // sheet of its own below.
        frameContent->setStyleSheet(QStringLiteral("font: 75 8pt \"微软雅黑\";"));
        frameContent->setFrameShape(QFrame::StyledPanel);
        frameContent->setFrameShadow(QFrame::Raised);
        verticalLayout_2 = new QVBoxLayout(frameContent);
        verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
        verticalLayout_2->setSpacing(5);
        verticalLayout_2->setContentsMargins(5, 5, 5, 6);
        labelContent = new QTextBrowser(frameContent);
        labelContent->setObjectName(QStringLiteral("labelContent"));
        labelContent->setMinimumSize(0, 0);
        labelContent->setFont(yaheiFont(8, 50));
        labelContent->setContextMenuPolicy(Qt::NoContextMenu);
        labelContent->setStyleSheet(QStringLiteral("font: 8pt \"微软雅黑\";"));
        // The box keeps its size: a text longer than it (a gateway's reason on a third line) scrolls instead of
        // being cut. Under the mouse the toast does not close, so the trader can scroll to the end.
        labelContent->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        // No sideways scrolling is needed, because WidgetWidth wraps the text at the browser's
        // edge.
        labelContent->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        labelContent->setLineWrapMode(QTextEdit::WidgetWidth);
        labelContent->setOverwriteMode(false);
        // A QTextBrowser follows a clicked link by itself unless told otherwise, which would
        // replace the message with the link's target.
        labelContent->setOpenLinks(false);
        labelContent->setOpenExternalLinks(false);
        labelContent->setAcceptRichText(false);
        verticalLayout_2->addWidget(labelContent);

        horizontalLayout_2 = new QHBoxLayout();
        horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
        horizontalLayout_2->setSpacing(10);
        // Takes up the free width, so the buttons sit at the right.
        horizontalLayout_2->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        widget = new QWidget(frameContent);
        widget->setObjectName(QStringLiteral("widget"));
        horizontalLayout_4 = new QHBoxLayout(widget);
        horizontalLayout_4->setObjectName(QStringLiteral("horizontalLayout_4"));
        horizontalLayout_4->setSpacing(10);
        horizontalLayout_4->setContentsMargins(0, 0, 0, 0);
        btnLookup = makeButton(widget, QStringLiteral("btnLookup"), QStringLiteral("立即处理"));
        horizontalLayout_4->addWidget(btnLookup);
        btnIgnore = makeButton(widget, QStringLiteral("btnIgnore"), QStringLiteral("稍后再说"));
        horizontalLayout_4->addWidget(btnIgnore);
        horizontalLayout_2->addWidget(widget);
        verticalLayout_2->addLayout(horizontalLayout_2);
        verticalLayout->addWidget(frameContent);
    }

private:
    // The fixed height of 26 goes with the sheet's border radius of 13, half of it, which gives
    // the buttons round ends.
    static QPushButton *makeButton(QWidget *parent, const QString &name, const QString &text)
    {
        auto *button = new QPushButton(parent);
        button->setObjectName(name);
        button->setMinimumSize(80, 26);
        button->setMaximumSize(80, 26);
        button->setFont(yaheiFont(8, 9));
        button->setContextMenuPolicy(Qt::NoContextMenu);
        button->setText(text);
        return button;
    }
};
} // namespace Ui

// btn1 labels the left button, which reports close code 4, and btn2 the right one, which reports
// 3.
HVToolTips::HVToolTips(const QString &msgId, QWidget *parent, const QString &moduleName, const QString &title,
    const QString &content, const char *method, int showtime, const QString &btn1, const QString &btn2,
    const QVariantMap &userData)
    : QWidget(parent)
    , ui(new Ui::HVToolTips)
{
    init(msgId, moduleName, title, content, method, showtime, btn1, btn2, true, userData);
}

// The single text goes to btnIgnore and btnLookup is hidden, so pressing the only button reports
// code 3, not 4.
HVToolTips::HVToolTips(const QString &msgId, QWidget *parent, const QString &moduleName, const QString &title,
    const QString &content, const char *method, int showtime, const QString &btn, const QVariantMap &userData)
    : QWidget(parent)
    , ui(new Ui::HVToolTips)
{
    init(msgId, moduleName, title, content, method, showtime, QString(), btn, false, userData);
}

// The last argument, kind, is passed on as init's showtime: it is the number of seconds until the
// toast closes by itself, and 0 or less turns that off. No owner slot is connected.
HVToolTips::HVToolTips(
    QWidget *parent, const QString &heading, const QString &message, const QString &buttonText, int kind)
    : QWidget(parent)
    , ui(new Ui::HVToolTips)
{
    init(newMessageId(), QString(), heading, message, nullptr, kind, QString(), buttonText, false, QVariantMap());
}

// Common body of the constructors. The order counts: the widgets must exist before setTexts fills
// them, and moduleName must be set by then, as it becomes the prefix of the title.
void HVToolTips::init(const QString &id, const QString &module, const QString &title, const QString &content,
    const char *slot, int showtime, const QString &btn1, const QString &btn2, bool twoButtons,
    const QVariantMap &userData)
{
    ui->setupUi(this);
    hovered = false;
    animating = false;
    closing = false;
    // Qt::ToolTip makes the toast a window of its own even with a parent, so the pos that the
    // animations move is in screen coordinates. The parent owns the toast and receives its signal,
    // but does not contain it.
    setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_TranslucentBackground);
    // Asks Qt for the hover events from which event() keeps the hovered flag.
    setAttribute(Qt::WA_Hover);
    hide();

    moduleName = module;
    msgId = id;
    // This map is what the owner receives at the end: the user data sits under USERDATA, and
    // startClose adds the code under CLOSEFLAG.
    tipsData.insert(USERDATA, userData);
    setTexts(title, content);

    if (twoButtons) {
        ui->btnLookup->setText(btn1);
    } else {
        ui->btnLookup->hide();
    }
    ui->btnIgnore->setText(btn2);

    // showTime is in seconds but elapsed in milliseconds; slotTimeoutAutoClose multiplies by 1000
    // to compare them.
    showTime = showtime;
    elapsed = 0;

    const HVToolTipsTiming timing = currentTiming;
    opacityEffect = new QGraphicsOpacityEffect(this);
    opacityEffect->setOpacity(1.0);
    setGraphicsEffect(opacityEffect);
    // This animation and descendAnimation both move pos but end differently: the first leaves the
    // toast standing, the second closes it. Separate objects let each have its own finished slot.
    displayAnimation = new QPropertyAnimation(this, "pos", this);
    fadeAnimation = new QPropertyAnimation(opacityEffect, "opacity", this);
    descendAnimation = new QPropertyAnimation(this, "pos", this);
    // Starting values only; display, fadeout and descend set the duration again before they start
    // an animation.
    for (QPropertyAnimation *animation : { displayAnimation, fadeAnimation, descendAnimation })
        animation->setDuration(timing.slideMsPerSlot);
    connect(displayAnimation, &QPropertyAnimation::finished, this, &HVToolTips::slotDisplayAnimationFinished);
    connect(fadeAnimation, &QPropertyAnimation::finished, this, &HVToolTips::slotCloseAnimationFinished);
    connect(descendAnimation, &QPropertyAnimation::finished, this, &HVToolTips::slotCloseAnimationFinished);
    connect(ui->btnClose, &QToolButton::clicked, this, &HVToolTips::slotBtnCloseClicked);
    connect(ui->btnLookup, &QPushButton::clicked, this, &HVToolTips::slotBtnLookupClicked);
    connect(ui->btnIgnore, &QPushButton::clicked, this, &HVToolTips::slotBtnIgnoreClicked);

    // Created even for a toast without a time limit, so startClose and resetTooltips can stop it
    // without a check; it is started only when showTime is above 0.
    autoCloseTimer = new QTimer(this);
    if (showTime > 0)
        autoCloseTimer->setInterval(timing.tickMs);
    connect(autoCloseTimer, &QTimer::timeout, this, &HVToolTips::slotTimeoutAutoClose);

    // The slot is the text made by SLOT() and is matched at run time: a misspelt one compiles, and
    // Qt merely prints a warning. It may take a QVariantMap or no argument.
    if (slot) {
        method = QString::fromUtf8(slot);
        // Without a parent there is nobody to tell; the toast works on without owner connection.
        if (parentWidget())
            connect(this, SIGNAL(toolTipsClosed(QVariantMap)), parentWidget(), slot);
    }
}

// existingInstance() can give null, in which case there is no queue to tell. The last argument is
// true only here; slotCloseAnimationFinished passes false, as the object still exists then.
HVToolTips::~HVToolTips()
{
    // The queue must forget this toast without deleting it again; a toast that was replaced asks in vain.
    if (HVToolTipsThread *queue = HVToolTipsThread::existingInstance())
        queue->removeTask(msgId, addTaskId, true);
    delete ui;
}

// Module Orders and title Filled give Orders-Filled; without a module the title stands alone. The
// arg() call with two strings fills both places in one pass, so a %2 inside the module name is not
// replaced.
void HVToolTips::setTexts(const QString &title, const QString &content)
{
    ui->labelTitle->setText(moduleName.isEmpty() ? title : QStringLiteral("%1%2").arg(moduleName + "-", title));
    ui->labelContent->setPlainText(content);
}

// The way in for a toast made with a constructor instead of popup1 or popup2. Any slideIn other
// than 0 counts as true.
void HVToolTips::showToolTips(int slideIn)
{
    HVToolTipsThread::instance()->adoptToast(this, slideIn != 0);
}

// flag chooses between sliding in from startPos and appearing at endPos. A further call for a
// toast already on screen does not reset elapsed, so being moved does not give it its full time
// again.
void HVToolTips::display(QPoint startPos, QPoint endPos, bool flag)
{
    if (flag) {
        // Moved before it is shown, so that the window does not appear for a moment at its old
        // place.
        move(startPos);
        show();
        if (!closing)
            opacityEffect->setOpacity(1.0);
        // start() is ignored on an animation that is still running, so a slide under way must be
        // stopped before it can take the new end points.
        displayAnimation->stop();
        displayAnimation->setStartValue(startPos);
        displayAnimation->setEndValue(endPos);
        displayAnimation->setEasingCurve(QEasingCurve::InOutCubic);
        // The time grows with the distance, which keeps the speed even: three slot heights take 3
        // * slideMsPerSlot. std::abs allows a slide up or down. With equal points the duration is
        // 0.
        displayAnimation->setDuration(
            std::abs(endPos.y() - startPos.y()) / HVToolTipsThread::kSlotHeight * currentTiming.slideMsPerSlot);
        // Set before start(), because a slide of duration 0 finishes inside that call. Set
        // afterwards, the flag would stay true and hold up the countdown.
        animating = true;
        // Later calls reuse this animation and slideTarget reads it, so it must not delete itself
        // at the end.
        displayAnimation->start(QAbstractAnimation::KeepWhenStopped);
    } else {
        move(endPos);
        show();
        // While closing, opacity and animating belong to the fade and are left alone. Otherwise
        // the toast counts as at rest at once, and its countdown can run.
        if (!closing) {
            opacityEffect->setOpacity(1.0);
            animating = false;
        }
    }
    // A closing toast that is moved down the stack must not count toward a second close.
    if (showTime > 0 && !closing)
        autoCloseTimer->start();
}

// time is in milliseconds. The end of the fade calls slotCloseAnimationFinished, which takes the
// window away.
void HVToolTips::fadeout(int time)
{
    opacityEffect->setOpacity(1.0);
    fadeAnimation->stop();
    fadeAnimation->setDuration(time);
    fadeAnimation->setStartValue(1.0);
    fadeAnimation->setEndValue(0.0);
    fadeAnimation->setEasingCurve(QEasingCurve::InOutCubic);
    fadeAnimation->start();
}

// Its end runs the same slot as that of a fade, so a toast sent down this way is closed on
// arrival. It sends the owner nothing, since the signal is emitted by startClose alone.
void HVToolTips::descend(QPoint startPos, QPoint endPos, int time)
{
    opacityEffect->setOpacity(1.0);
    descendAnimation->stop();
    descendAnimation->setDuration(time);
    descendAnimation->setStartValue(startPos);
    descendAnimation->setEndValue(endPos);
    descendAnimation->setEasingCurve(QEasingCurve::InOutCubic);
    descendAnimation->start();
}

// Gives an open toast a new message and its full time again; the buttons, showTime and owner slot
// stay as built. A return of false means that it is already closing and nothing was changed, so
// the message needs another toast.
bool HVToolTips::resetTooltips(const QString &title, const QString &content, const QVariantMap &userData)
{
    if (closing)
        return false;
    autoCloseTimer->stop();
    elapsed = 0;
    setTexts(title, content);
    // Replaces the earlier user data as a whole: keys that the new map lacks are gone.
    tipsData.insert(USERDATA, userData);
    if (showTime > 0)
        autoCloseTimer->start();
    return true;
}

QString HVToolTips::getTooltipsMsgId() const
{
    return msgId;
}

QString HVToolTips::getAddTaskId() const
{
    return addTaskId;
}

// The toast hands this id to removeTask together with msgId, so it has to be set before the toast
// closes.
void HVToolTips::setAddTaskId(const QString &id)
{
    addTaskId = id;
}

// value is written only when the key is found; on false it keeps what the caller put there.
bool HVToolTips::getTooltipsUserData(const QString &key, QVariant &value)
{
    // A named copy, because the iterator below points into it and must not outlive it.
    const QVariantMap userData = tipsData.value(USERDATA).toMap();
    // Searching by iterator keeps a missing key apart from one stored with an invalid value;
    // value() would give the same result for both.
    const auto it = userData.constFind(key);
    if (it == userData.constEnd())
        return false;
    value = it.value();
    return true;
}

// True during the slide-in and from the start of a close to the end of its fade, false while the
// toast stands still.
bool HVToolTips::animationRunning()
{
    return animating;
}

// Gives the place the toast is heading for. In mid-slide pos() is only a point on the way, and
// positions worked out from it would be off.
QPoint HVToolTips::slideTarget() const
{
    if (displayAnimation->state() == QAbstractAnimation::Running)
        return displayAnimation->endValue().toPoint();
    return pos();
}

// A slide or fade already running keeps its duration; the next one to start takes the new numbers.
void HVToolTips::setTiming(const HVToolTipsTiming &timing)
{
    currentTiming = timing;
}

HVToolTipsTiming HVToolTips::timing()
{
    return currentTiming;
}

// Only watches the events: every one is passed on to QWidget, whose own handling must still take
// place. Without a time limit hovered is not kept, since the auto-close tick is all that reads it.
bool HVToolTips::event(QEvent *event)
{
    if (showTime > 0) {
        switch (event->type()) {
        case QEvent::HoverEnter:
            hovered = true;
            break;
        // Either event clears the flag, so one of them is enough to let the countdown go on.
        case QEvent::Leave:
        case QEvent::HoverLeave:
            hovered = false;
            break;
        default:
            break;
        }
    }
    return QWidget::event(event);
}

// code tells the owner how the toast was closed: 0 close button, 1 timeout, 2 forced, 3 the right
// or only button, 4 the left button. fadeTime is in milliseconds.
void HVToolTips::startClose(int code, int fadeTime)
{
    // The owner hears of a toast's close once: a second button press or a late tick during the fade is ignored.
    if (closing)
        return;
    animating = true;
    // Set before the signal goes out: a directly connected slot runs inside the emit, and a call
    // from there back into this toast must already find it closing.
    closing = true;
    autoCloseTimer->stop();
    fadeout(fadeTime);
    // Must come before the emit, which hands out the map as it stands. The owner hears of the
    // close as the fade begins, not when it ends.
    tipsData.insert(CLOSEFLAG, code);
    emit toolTipsClosed(tipsData);
}

void HVToolTips::slotDisplayAnimationFinished()
{
    // A close begun during the slide keeps animating true; the end of the fade clears it.
    if (!closing)
        animating = false;
}

// Runs at the end of a fade or a descend. The signal comes from an animation the toast owns, so a
// plain delete here would destroy the sender in the middle of its call; deleteLater waits for the
// event loop.
void HVToolTips::slotCloseAnimationFinished()
{
    animating = false;
    HVToolTipsThread *queue = HVToolTipsThread::existingInstance();
    const bool queued = queue && queue->removeTask(msgId, addTaskId, false);
    // init does not ask for deletion on close, so this only hides the window and the object stays
    // until it is deleted.
    close();
    // A toast the queue does not hold (or no longer holds) disposes of itself.
    if (!queued)
        deleteLater();
}

// Code 0 lets the owner tell a dismissed toast from one answered with a button.
void HVToolTips::slotBtnCloseClicked()
{
    startClose(0, currentTiming.fadeMs);
}

// Code 4 comes from toasts with two buttons, as this button is hidden in the others.
void HVToolTips::slotBtnLookupClicked()
{
    startClose(4, currentTiming.fadeMs);
}

void HVToolTips::slotBtnIgnoreClicked()
{
    startClose(3, currentTiming.fadeMs);
}

void HVToolTips::slotTimeoutAutoClose()
{
    // Ticks during a slide or under the mouse are not counted: the countdown pauses and later goes
    // on from where it was, instead of starting over.
    if (animating || hovered)
        return;
    // A tick counts as 100 whatever tickMs is. A showTime of 5 needs 5 * 1000 / 100 = 50 counted
    // ticks, which last 50 * tickMs in real time.
    elapsed += 100;
    if (elapsed < showTime * 1000)
        return;
    startClose(1, currentTiming.fadeMs);
}

// Closes the toast from outside, with forceFadeMs in place of fadeMs. On a toast already fading it
// does nothing, so the owner does not get code 2 after another code.
void HVToolTips::slotUserForceClose()
{
    startClose(2, currentTiming.forceFadeMs);
}

// Serves callers that give no msgId. popup1 and popup2 return nothing, so such a caller does not
// learn the id and cannot name the toast by it later.
QString HVToolTips::newMessageId()
{
    return QString::number(VexComUtils::GetInstance()->GetClientSeqID());
}

QString HVToolTips::defaultButtonText()
{
    return QStringLiteral("知道了");
}

// setupUi puts the same text on btnLookup, but init overwrites it in a toast with two buttons, so
// a new default belongs here.
QString HVToolTips::defaultLookupText()
{
    return QStringLiteral("立即处理");
}

QString HVToolTips::defaultIgnoreText()
{
    return QStringLiteral("稍后再说");
}

// Every popup1 ends here. The single button text before userData selects the addTask overload for
// one button.
void HVToolTips::queueOneButton(const QString &msgId, QWidget *parent, const QString &moduleName, const QString &title,
    const QString &content, const char *method, int showtime, const QString &btn, const QVariantMap &userData)
{
    HVToolTipsThread::instance()->addTask(msgId, parent, moduleName, title, content, method, showtime, btn, userData);
}

// Every popup2 ends here. The two texts stay in their order on screen, btn1 at the left and btn2
// at the right.
void HVToolTips::queueTwoButtons(const QString &msgId, QWidget *parent, const QString &moduleName, const QString &title,
    const QString &content, const char *method, int showtime, const QString &btn1, const QString &btn2,
    const QVariantMap &userData)
{
    HVToolTipsThread::instance()->addTask(
        msgId, parent, moduleName, title, content, method, showtime, btn1, btn2, userData);
}

// The popup1 family covers every mix of the optional arguments, in the fixed order method,
// showtime, btn, userData; what is left out gets a default. Each mix comes in two forms, with
// msgId first or with parent first and a generated id.
void HVToolTips::popup1(
    const QString &msgId, QWidget *parent, const QString &moduleName, const QString &title, const QString &content)
{
    queueOneButton(
        msgId, parent, moduleName, title, content, nullptr, kDefaultShowTime, defaultButtonText(), QVariantMap());
}

void HVToolTips::popup1(QWidget *parent, const QString &moduleName, const QString &title, const QString &content)
{
    queueOneButton(newMessageId(), parent, moduleName, title, content, nullptr, kDefaultShowTime, defaultButtonText(),
        QVariantMap());
}

// With no method, no owner slot is named to receive this map; on the toast itself
// getTooltipsUserData reads it.
void HVToolTips::popup1(const QString &msgId, QWidget *parent, const QString &moduleName, const QString &title,
    const QString &content, const QVariantMap &userData)
{
    queueOneButton(msgId, parent, moduleName, title, content, nullptr, kDefaultShowTime, defaultButtonText(), userData);
}

void HVToolTips::popup1(QWidget *parent, const QString &moduleName, const QString &title, const QString &content,
    const QVariantMap &userData)
{
    queueOneButton(
        newMessageId(), parent, moduleName, title, content, nullptr, kDefaultShowTime, defaultButtonText(), userData);
}

// btn has to be a QString already. A bare string literal fits the const char *method overload
// better, and the label would be taken for the name of a slot.
void HVToolTips::popup1(const QString &msgId, QWidget *parent, const QString &moduleName, const QString &title,
    const QString &content, const QString &btn)
{
    queueOneButton(msgId, parent, moduleName, title, content, nullptr, kDefaultShowTime, btn, QVariantMap());
}

// The form with msgId and no options also takes five arguments; the position of the parent pointer
// tells the two apart.
void HVToolTips::popup1(
    QWidget *parent, const QString &moduleName, const QString &title, const QString &content, const QString &btn)
{
    queueOneButton(newMessageId(), parent, moduleName, title, content, nullptr, kDefaultShowTime, btn, QVariantMap());
}

// A literal passed as btn ends up as method here too, because an overload with method and userData
// has the same number of arguments.
void HVToolTips::popup1(const QString &msgId, QWidget *parent, const QString &moduleName, const QString &title,
    const QString &content, const QString &btn, const QVariantMap &userData)
{
    queueOneButton(msgId, parent, moduleName, title, content, nullptr, kDefaultShowTime, btn, userData);
}

void HVToolTips::popup1(QWidget *parent, const QString &moduleName, const QString &title, const QString &content,
    const QString &btn, const QVariantMap &userData)
{
    queueOneButton(newMessageId(), parent, moduleName, title, content, nullptr, kDefaultShowTime, btn, userData);
}

// showtime counts seconds. With 0 or less a toast never starts its timer and stays until a button
// or slotUserForceClose closes it.
void HVToolTips::popup1(const QString &msgId, QWidget *parent, const QString &moduleName, const QString &title,
    const QString &content, int showtime)
{
    queueOneButton(msgId, parent, moduleName, title, content, nullptr, showtime, defaultButtonText(), QVariantMap());
}

void HVToolTips::popup1(
    QWidget *parent, const QString &moduleName, const QString &title, const QString &content, int showtime)
{
    queueOneButton(
        newMessageId(), parent, moduleName, title, content, nullptr, showtime, defaultButtonText(), QVariantMap());
}

void HVToolTips::popup1(const QString &msgId, QWidget *parent, const QString &moduleName, const QString &title,
    const QString &content, int showtime, const QVariantMap &userData)
{
    queueOneButton(msgId, parent, moduleName, title, content, nullptr, showtime, defaultButtonText(), userData);
}

void HVToolTips::popup1(QWidget *parent, const QString &moduleName, const QString &title, const QString &content,
    int showtime, const QVariantMap &userData)
{
    queueOneButton(
        newMessageId(), parent, moduleName, title, content, nullptr, showtime, defaultButtonText(), userData);
}

// After showtime no overload takes a const char *, so here a string literal for btn does become
// the label.
void HVToolTips::popup1(const QString &msgId, QWidget *parent, const QString &moduleName, const QString &title,
    const QString &content, int showtime, const QString &btn)
{
    queueOneButton(msgId, parent, moduleName, title, content, nullptr, showtime, btn, QVariantMap());
}

void HVToolTips::popup1(QWidget *parent, const QString &moduleName, const QString &title, const QString &content,
    int showtime, const QString &btn)
{
    queueOneButton(newMessageId(), parent, moduleName, title, content, nullptr, showtime, btn, QVariantMap());
}

// The fullest form without a method: everything but the owner's slot is up to the caller.
void HVToolTips::popup1(const QString &msgId, QWidget *parent, const QString &moduleName, const QString &title,
    const QString &content, int showtime, const QString &btn, const QVariantMap &userData)
{
    queueOneButton(msgId, parent, moduleName, title, content, nullptr, showtime, btn, userData);
}

void HVToolTips::popup1(QWidget *parent, const QString &moduleName, const QString &title, const QString &content,
    int showtime, const QString &btn, const QVariantMap &userData)
{
    queueOneButton(newMessageId(), parent, moduleName, title, content, nullptr, showtime, btn, userData);
}

// method is the SLOT() text of a slot in parent, not in the calling object, because init connects
// the signal to parentWidget().
void HVToolTips::popup1(const QString &msgId, QWidget *parent, const QString &moduleName, const QString &title,
    const QString &content, const char *method)
{
    queueOneButton(
        msgId, parent, moduleName, title, content, method, kDefaultShowTime, defaultButtonText(), QVariantMap());
}

// The map sent to the slot holds the close code and the user data but no message id. With the
// empty user data used here, it does not say which toast was closed.
void HVToolTips::popup1(
    QWidget *parent, const QString &moduleName, const QString &title, const QString &content, const char *method)
{
    queueOneButton(newMessageId(), parent, moduleName, title, content, method, kDefaultShowTime, defaultButtonText(),
        QVariantMap());
}

void HVToolTips::popup1(const QString &msgId, QWidget *parent, const QString &moduleName, const QString &title,
    const QString &content, const char *method, const QVariantMap &userData)
{
    queueOneButton(msgId, parent, moduleName, title, content, method, kDefaultShowTime, defaultButtonText(), userData);
}

// userData comes back to the slot unchanged, which makes it the place for a key such as a record
// number.
void HVToolTips::popup1(QWidget *parent, const QString &moduleName, const QString &title, const QString &content,
    const char *method, const QVariantMap &userData)
{
    queueOneButton(
        newMessageId(), parent, moduleName, title, content, method, kDefaultShowTime, defaultButtonText(), userData);
}

// The first of the two strings is the slot and the second the label. The compiler does not notice
// two literals given in the wrong order.
void HVToolTips::popup1(const QString &msgId, QWidget *parent, const QString &moduleName, const QString &title,
    const QString &content, const char *method, const QString &btn)
{
    queueOneButton(msgId, parent, moduleName, title, content, method, kDefaultShowTime, btn, QVariantMap());
}

void HVToolTips::popup1(QWidget *parent, const QString &moduleName, const QString &title, const QString &content,
    const char *method, const QString &btn)
{
    queueOneButton(newMessageId(), parent, moduleName, title, content, method, kDefaultShowTime, btn, QVariantMap());
}

void HVToolTips::popup1(const QString &msgId, QWidget *parent, const QString &moduleName, const QString &title,
    const QString &content, const char *method, const QString &btn, const QVariantMap &userData)
{
    queueOneButton(msgId, parent, moduleName, title, content, method, kDefaultShowTime, btn, userData);
}

void HVToolTips::popup1(QWidget *parent, const QString &moduleName, const QString &title, const QString &content,
    const char *method, const QString &btn, const QVariantMap &userData)
{
    queueOneButton(newMessageId(), parent, moduleName, title, content, method, kDefaultShowTime, btn, userData);
}

// When showtime runs out the slot is called as well, with code 1, so it must not take every call
// for a button press.
void HVToolTips::popup1(const QString &msgId, QWidget *parent, const QString &moduleName, const QString &title,
    const QString &content, const char *method, int showtime)
{
    queueOneButton(msgId, parent, moduleName, title, content, method, showtime, defaultButtonText(), QVariantMap());
}

void HVToolTips::popup1(QWidget *parent, const QString &moduleName, const QString &title, const QString &content,
    const char *method, int showtime)
{
    queueOneButton(
        newMessageId(), parent, moduleName, title, content, method, showtime, defaultButtonText(), QVariantMap());
}

void HVToolTips::popup1(const QString &msgId, QWidget *parent, const QString &moduleName, const QString &title,
    const QString &content, const char *method, int showtime, const QVariantMap &userData)
{
    queueOneButton(msgId, parent, moduleName, title, content, method, showtime, defaultButtonText(), userData);
}

void HVToolTips::popup1(QWidget *parent, const QString &moduleName, const QString &title, const QString &content,
    const char *method, int showtime, const QVariantMap &userData)
{
    queueOneButton(newMessageId(), parent, moduleName, title, content, method, showtime, defaultButtonText(), userData);
}

void HVToolTips::popup1(const QString &msgId, QWidget *parent, const QString &moduleName, const QString &title,
    const QString &content, const char *method, int showtime, const QString &btn)
{
    queueOneButton(msgId, parent, moduleName, title, content, method, showtime, btn, QVariantMap());
}

void HVToolTips::popup1(QWidget *parent, const QString &moduleName, const QString &title, const QString &content,
    const char *method, int showtime, const QString &btn)
{
    queueOneButton(newMessageId(), parent, moduleName, title, content, method, showtime, btn, QVariantMap());
}

// The other popup1 forms that take msgId and method are shorter ways to make this call.
void HVToolTips::popup1(const QString &msgId, QWidget *parent, const QString &moduleName, const QString &title,
    const QString &content, const char *method, int showtime, const QString &btn, const QVariantMap &userData)
{
    queueOneButton(msgId, parent, moduleName, title, content, method, showtime, btn, userData);
}

void HVToolTips::popup1(QWidget *parent, const QString &moduleName, const QString &title, const QString &content,
    const char *method, int showtime, const QString &btn, const QVariantMap &userData)
{
    queueOneButton(newMessageId(), parent, moduleName, title, content, method, showtime, btn, userData);
}

// Every popup2 takes a method, through which the owner learns the choice. The slot reads it under
// CLOSEFLAG: 4 for the left button, 3 for the right.
void HVToolTips::popup2(const QString &msgId, QWidget *parent, const QString &moduleName, const QString &title,
    const QString &content, const char *method)
{
    queueTwoButtons(msgId, parent, moduleName, title, content, method, kDefaultShowTime, defaultLookupText(),
        defaultIgnoreText(), QVariantMap());
}

void HVToolTips::popup2(
    QWidget *parent, const QString &moduleName, const QString &title, const QString &content, const char *method)
{
    queueTwoButtons(newMessageId(), parent, moduleName, title, content, method, kDefaultShowTime, defaultLookupText(),
        defaultIgnoreText(), QVariantMap());
}

// With userData one slot can serve questions about several items, since each answer brings its own
// map back.
void HVToolTips::popup2(const QString &msgId, QWidget *parent, const QString &moduleName, const QString &title,
    const QString &content, const char *method, const QVariantMap &userData)
{
    queueTwoButtons(msgId, parent, moduleName, title, content, method, kDefaultShowTime, defaultLookupText(),
        defaultIgnoreText(), userData);
}

void HVToolTips::popup2(QWidget *parent, const QString &moduleName, const QString &title, const QString &content,
    const char *method, const QVariantMap &userData)
{
    queueTwoButtons(newMessageId(), parent, moduleName, title, content, method, kDefaultShowTime, defaultLookupText(),
        defaultIgnoreText(), userData);
}

// The texts come as a pair: no overload replaces one and keeps the default of the other.
void HVToolTips::popup2(const QString &msgId, QWidget *parent, const QString &moduleName, const QString &title,
    const QString &content, const char *method, const QString &btn1, const QString &btn2)
{
    queueTwoButtons(msgId, parent, moduleName, title, content, method, kDefaultShowTime, btn1, btn2, QVariantMap());
}

void HVToolTips::popup2(QWidget *parent, const QString &moduleName, const QString &title, const QString &content,
    const char *method, const QString &btn1, const QString &btn2)
{
    queueTwoButtons(
        newMessageId(), parent, moduleName, title, content, method, kDefaultShowTime, btn1, btn2, QVariantMap());
}

// The codes follow the position and not the wording: a btn1 that says no still reports 4.
void HVToolTips::popup2(const QString &msgId, QWidget *parent, const QString &moduleName, const QString &title,
    const QString &content, const char *method, const QString &btn1, const QString &btn2, const QVariantMap &userData)
{
    queueTwoButtons(msgId, parent, moduleName, title, content, method, kDefaultShowTime, btn1, btn2, userData);
}

void HVToolTips::popup2(QWidget *parent, const QString &moduleName, const QString &title, const QString &content,
    const char *method, const QString &btn1, const QString &btn2, const QVariantMap &userData)
{
    queueTwoButtons(newMessageId(), parent, moduleName, title, content, method, kDefaultShowTime, btn1, btn2, userData);
}

// A question left unanswered gives code 1 when the time is up, so the slot can tell it from the
// right button's 3.
void HVToolTips::popup2(const QString &msgId, QWidget *parent, const QString &moduleName, const QString &title,
    const QString &content, const char *method, int showtime)
{
    queueTwoButtons(msgId, parent, moduleName, title, content, method, showtime, defaultLookupText(),
        defaultIgnoreText(), QVariantMap());
}

void HVToolTips::popup2(QWidget *parent, const QString &moduleName, const QString &title, const QString &content,
    const char *method, int showtime)
{
    queueTwoButtons(newMessageId(), parent, moduleName, title, content, method, showtime, defaultLookupText(),
        defaultIgnoreText(), QVariantMap());
}

void HVToolTips::popup2(const QString &msgId, QWidget *parent, const QString &moduleName, const QString &title,
    const QString &content, const char *method, int showtime, const QVariantMap &userData)
{
    queueTwoButtons(msgId, parent, moduleName, title, content, method, showtime, defaultLookupText(),
        defaultIgnoreText(), userData);
}

void HVToolTips::popup2(QWidget *parent, const QString &moduleName, const QString &title, const QString &content,
    const char *method, int showtime, const QVariantMap &userData)
{
    queueTwoButtons(newMessageId(), parent, moduleName, title, content, method, showtime, defaultLookupText(),
        defaultIgnoreText(), userData);
}

// A showtime of 0 suits a question that must wait for its answer, as the toast then has no time
// limit.
void HVToolTips::popup2(const QString &msgId, QWidget *parent, const QString &moduleName, const QString &title,
    const QString &content, const char *method, int showtime, const QString &btn1, const QString &btn2)
{
    queueTwoButtons(msgId, parent, moduleName, title, content, method, showtime, btn1, btn2, QVariantMap());
}

void HVToolTips::popup2(QWidget *parent, const QString &moduleName, const QString &title, const QString &content,
    const char *method, int showtime, const QString &btn1, const QString &btn2)
{
    queueTwoButtons(newMessageId(), parent, moduleName, title, content, method, showtime, btn1, btn2, QVariantMap());
}

// The other popup2 forms with msgId are shorter ways to make this call.
void HVToolTips::popup2(const QString &msgId, QWidget *parent, const QString &moduleName, const QString &title,
    const QString &content, const char *method, int showtime, const QString &btn1, const QString &btn2,
    const QVariantMap &userData)
{
    queueTwoButtons(msgId, parent, moduleName, title, content, method, showtime, btn1, btn2, userData);
}

// Everything but the id is up to the caller. The id is drawn anew at each call, so a message that
// has to be named again later needs the form with msgId.
void HVToolTips::popup2(QWidget *parent, const QString &moduleName, const QString &title, const QString &content,
    const char *method, int showtime, const QString &btn1, const QString &btn2, const QVariantMap &userData)
{
    queueTwoButtons(newMessageId(), parent, moduleName, title, content, method, showtime, btn1, btn2, userData);
}
