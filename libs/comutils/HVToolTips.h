#pragma once

#include <QPoint>
#include <QString>
#include <QVariantMap>
#include <QWidget>

class QGraphicsOpacityEffect;
class QPropertyAnimation;
class QTimer;

namespace Ui {
class HVToolTips;
}

// Keys of the map that a toast hands to its owner's slot when it closes.
const QString CLOSEFLAG = QStringLiteral("CLOSEFLAG");
const QString USERDATA = QStringLiteral("USERDATA");

// Durations of the toasts, fixed in production; tests shorten them to drive time.
struct HVToolTipsTiming
{
    int slideMsPerSlot = 500; // a slide of one 120-pixel slot
    int fadeMs = 500;
    int forceFadeMs = 5; // slotUserForceClose
    int tickMs = 100; // period of the auto-close timer; every tick counts 100 ms of show time
};

// A toast: a frameless 300 x 120 window stacked in the bottom-right corner by the toast queue
// (HVToolTipsThread). Pages raise toasts through popup1/popup2, from any thread.
// Close codes under CLOSEFLAG: 0 close button, 1 show time ran out, 2 slotUserForceClose, 3 btnIgnore, 4 btnLookup.
class HVToolTips : public QWidget
{
    Q_OBJECT
public:
    HVToolTips(const QString &msgId, QWidget *parent, const QString &moduleName, const QString &title,
        const QString &content, const char *method, int showtime, const QString &btn1, const QString &btn2,
        const QVariantMap &userData);
    HVToolTips(const QString &msgId, QWidget *parent, const QString &moduleName, const QString &title,
        const QString &content, const char *method, int showtime, const QString &btn, const QVariantMap &userData);
    // Older form of the list views: a one-button toast with `kind` seconds of show time, shown by showToolTips().
    HVToolTips(QWidget *parent, const QString &heading, const QString &message, const QString &buttonText, int kind);
    ~HVToolTips() override;

    // Hands a toast built with the older form to the queue; a non-zero argument slides it in from below.
    void showToolTips(int slideIn);

    bool resetTooltips(const QString &title, const QString &content, const QVariantMap &userData);
    QString getTooltipsMsgId() const;
    QString getAddTaskId() const;
    void setAddTaskId(const QString &id);
    bool getTooltipsUserData(const QString &key, QVariant &value);
    bool animationRunning();
    // Where the toast comes to rest: the end of a running slide, else its position.
    QPoint slideTarget() const;

    static void setTiming(const HVToolTipsTiming &timing);
    static HVToolTipsTiming timing();

    // popup1: one button (default "知道了"); popup2: two buttons (defaults "立即处理", "稍后再说").
    // The forms without msgId take a fresh client sequence id, so each call gives a new toast.
    // Defaults: method none, show time 5 seconds, user data empty.
    static void popup1(
        const QString &msgId, QWidget *parent, const QString &moduleName, const QString &title, const QString &content);
    static void popup1(QWidget *parent, const QString &moduleName, const QString &title, const QString &content);
    static void popup1(const QString &msgId, QWidget *parent, const QString &moduleName, const QString &title,
        const QString &content, const QVariantMap &userData);
    static void popup1(QWidget *parent, const QString &moduleName, const QString &title, const QString &content,
        const QVariantMap &userData);
    static void popup1(const QString &msgId, QWidget *parent, const QString &moduleName, const QString &title,
        const QString &content, const QString &btn);
    static void popup1(
        QWidget *parent, const QString &moduleName, const QString &title, const QString &content, const QString &btn);
    static void popup1(const QString &msgId, QWidget *parent, const QString &moduleName, const QString &title,
        const QString &content, const QString &btn, const QVariantMap &userData);
    static void popup1(QWidget *parent, const QString &moduleName, const QString &title, const QString &content,
        const QString &btn, const QVariantMap &userData);
    static void popup1(const QString &msgId, QWidget *parent, const QString &moduleName, const QString &title,
        const QString &content, int showtime);
    static void popup1(
        QWidget *parent, const QString &moduleName, const QString &title, const QString &content, int showtime);
    static void popup1(const QString &msgId, QWidget *parent, const QString &moduleName, const QString &title,
        const QString &content, int showtime, const QVariantMap &userData);
    static void popup1(QWidget *parent, const QString &moduleName, const QString &title, const QString &content,
        int showtime, const QVariantMap &userData);
    static void popup1(const QString &msgId, QWidget *parent, const QString &moduleName, const QString &title,
        const QString &content, int showtime, const QString &btn);
    static void popup1(QWidget *parent, const QString &moduleName, const QString &title, const QString &content,
        int showtime, const QString &btn);
    static void popup1(const QString &msgId, QWidget *parent, const QString &moduleName, const QString &title,
        const QString &content, int showtime, const QString &btn, const QVariantMap &userData);
    static void popup1(QWidget *parent, const QString &moduleName, const QString &title, const QString &content,
        int showtime, const QString &btn, const QVariantMap &userData);
    static void popup1(const QString &msgId, QWidget *parent, const QString &moduleName, const QString &title,
        const QString &content, const char *method);
    static void popup1(
        QWidget *parent, const QString &moduleName, const QString &title, const QString &content, const char *method);
    static void popup1(const QString &msgId, QWidget *parent, const QString &moduleName, const QString &title,
        const QString &content, const char *method, const QVariantMap &userData);
    static void popup1(QWidget *parent, const QString &moduleName, const QString &title, const QString &content,
        const char *method, const QVariantMap &userData);
    static void popup1(const QString &msgId, QWidget *parent, const QString &moduleName, const QString &title,
        const QString &content, const char *method, const QString &btn);
    static void popup1(QWidget *parent, const QString &moduleName, const QString &title, const QString &content,
        const char *method, const QString &btn);
    static void popup1(const QString &msgId, QWidget *parent, const QString &moduleName, const QString &title,
        const QString &content, const char *method, const QString &btn, const QVariantMap &userData);
    static void popup1(QWidget *parent, const QString &moduleName, const QString &title, const QString &content,
        const char *method, const QString &btn, const QVariantMap &userData);
    static void popup1(const QString &msgId, QWidget *parent, const QString &moduleName, const QString &title,
        const QString &content, const char *method, int showtime);
    static void popup1(QWidget *parent, const QString &moduleName, const QString &title, const QString &content,
        const char *method, int showtime);
    static void popup1(const QString &msgId, QWidget *parent, const QString &moduleName, const QString &title,
        const QString &content, const char *method, int showtime, const QVariantMap &userData);
    static void popup1(QWidget *parent, const QString &moduleName, const QString &title, const QString &content,
        const char *method, int showtime, const QVariantMap &userData);
    static void popup1(const QString &msgId, QWidget *parent, const QString &moduleName, const QString &title,
        const QString &content, const char *method, int showtime, const QString &btn);
    static void popup1(QWidget *parent, const QString &moduleName, const QString &title, const QString &content,
        const char *method, int showtime, const QString &btn);
    static void popup1(const QString &msgId, QWidget *parent, const QString &moduleName, const QString &title,
        const QString &content, const char *method, int showtime, const QString &btn, const QVariantMap &userData);
    static void popup1(QWidget *parent, const QString &moduleName, const QString &title, const QString &content,
        const char *method, int showtime, const QString &btn, const QVariantMap &userData);
    static void popup2(const QString &msgId, QWidget *parent, const QString &moduleName, const QString &title,
        const QString &content, const char *method);
    static void popup2(
        QWidget *parent, const QString &moduleName, const QString &title, const QString &content, const char *method);
    static void popup2(const QString &msgId, QWidget *parent, const QString &moduleName, const QString &title,
        const QString &content, const char *method, const QVariantMap &userData);
    static void popup2(QWidget *parent, const QString &moduleName, const QString &title, const QString &content,
        const char *method, const QVariantMap &userData);
    static void popup2(const QString &msgId, QWidget *parent, const QString &moduleName, const QString &title,
        const QString &content, const char *method, const QString &btn1, const QString &btn2);
    static void popup2(QWidget *parent, const QString &moduleName, const QString &title, const QString &content,
        const char *method, const QString &btn1, const QString &btn2);
    static void popup2(const QString &msgId, QWidget *parent, const QString &moduleName, const QString &title,
        const QString &content, const char *method, const QString &btn1, const QString &btn2,
        const QVariantMap &userData);
    static void popup2(QWidget *parent, const QString &moduleName, const QString &title, const QString &content,
        const char *method, const QString &btn1, const QString &btn2, const QVariantMap &userData);
    static void popup2(const QString &msgId, QWidget *parent, const QString &moduleName, const QString &title,
        const QString &content, const char *method, int showtime);
    static void popup2(QWidget *parent, const QString &moduleName, const QString &title, const QString &content,
        const char *method, int showtime);
    static void popup2(const QString &msgId, QWidget *parent, const QString &moduleName, const QString &title,
        const QString &content, const char *method, int showtime, const QVariantMap &userData);
    static void popup2(QWidget *parent, const QString &moduleName, const QString &title, const QString &content,
        const char *method, int showtime, const QVariantMap &userData);
    static void popup2(const QString &msgId, QWidget *parent, const QString &moduleName, const QString &title,
        const QString &content, const char *method, int showtime, const QString &btn1, const QString &btn2);
    static void popup2(QWidget *parent, const QString &moduleName, const QString &title, const QString &content,
        const char *method, int showtime, const QString &btn1, const QString &btn2);
    static void popup2(const QString &msgId, QWidget *parent, const QString &moduleName, const QString &title,
        const QString &content, const char *method, int showtime, const QString &btn1, const QString &btn2,
        const QVariantMap &userData);
    static void popup2(QWidget *parent, const QString &moduleName, const QString &title, const QString &content,
        const char *method, int showtime, const QString &btn1, const QString &btn2, const QVariantMap &userData);

signals:
    void toolTipsClosed(QVariantMap data);

private slots:
    void slotDisplayAnimationFinished();
    void slotCloseAnimationFinished();
    void slotBtnCloseClicked();
    void slotBtnLookupClicked();
    void slotBtnIgnoreClicked();
    void slotTimeoutAutoClose();

public slots:
    void slotUserForceClose();
    void display(QPoint startPos, QPoint endPos, bool flag);
    void fadeout(int time);
    void descend(QPoint startPos, QPoint endPos, int time);

protected:
    bool event(QEvent *event) override;

private:
    void init(const QString &msgId, const QString &moduleName, const QString &title, const QString &content,
        const char *method, int showtime, const QString &btn1, const QString &btn2, bool twoButtons,
        const QVariantMap &userData);
    void setTexts(const QString &title, const QString &content);
    void startClose(int code, int fadeTime);

    static QString newMessageId();
    static QString defaultButtonText();
    static QString defaultLookupText();
    static QString defaultIgnoreText();
    static constexpr int kDefaultShowTime = 5;
    static void queueOneButton(const QString &msgId, QWidget *parent, const QString &moduleName, const QString &title,
        const QString &content, const char *method, int showtime, const QString &btn, const QVariantMap &userData);
    static void queueTwoButtons(const QString &msgId, QWidget *parent, const QString &moduleName, const QString &title,
        const QString &content, const char *method, int showtime, const QString &btn1, const QString &btn2,
        const QVariantMap &userData);

    Ui::HVToolTips *ui;
    QPropertyAnimation *displayAnimation = nullptr;
    QPropertyAnimation *fadeAnimation = nullptr;
    QPropertyAnimation *descendAnimation = nullptr;
    QGraphicsOpacityEffect *opacityEffect = nullptr;
    QTimer *autoCloseTimer = nullptr;
    int showTime = 0;
    int elapsed = 0;
    bool hovered = false;
    QVariantMap tipsData;
    QString method;
    QString moduleName;
    QString msgId;
    bool animating = false;
    bool closing = false;
    QString addTaskId;
};
