#pragma once

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QAbstractItemModel;
class QTimer;
class QWidget;

// Opt-in cancelling on a desk's order page for unattended runs (checks of the whole program), beside the desk's
// own driver: once the page lists an order that can be cancelled, it cancels it as a trader does, ticking its row
// and pressing 撤销, and reports what the page tells the trader about it.
// - "twice": the cancel is pressed twice in a row for the same order, so that the gateway takes the first and
//   refuses the second.
// - "while-down": it waits until the trade link is down (the check stops the gateway), then cancels once.
// Milestones:
//   cancel-ready ENTRUST_NO       the order page lists the order, cancellable
//   cancel-link-down              the trade link is down (while-down)
//   cancel-pressed ENTRUST_NO     撤销 was pressed for it
//   cancel-answer LINE            the answer the page put on top of its cancel toast
//   cancel-toast readable|cut TEXT    that toast on the screen, its text with " / " for line breaks: readable when
//                                 every line of it can be brought into its box, cut when some cannot
//   cancel-page-not-found, cancel-no-order, cancel-no-answer    a step could not be done in time
class CancelDriver : public QObject
{
    Q_OBJECT

public:
    enum class Mode { Twice, WhileDown };
    // The plan of "--cancel-orders twice|while-down"; nothing without the option, and an unknown mode drops it
    // with the reason in `error`.
    static std::optional<Mode> planFrom(const QStringList &arguments, QString *error);
    // Whether the whole text of a toast on the screen can be read inside it, scrolled if need be.
    static bool toastReadable(QWidget *toast);

    using Report = std::function<void(const char *milestone, const QString &detail)>;
    CancelDriver(QWidget *window, Mode mode, Report report, QObject *parent = nullptr);

    void start(int pollMs = 100, int waitMs = 40000);

private slots:
    void step();
    void onToast(const QString &title, const QString &content);

private:
    enum class Stage { FindPage, FindOrder, WaitLinkDown, Pick, Press, WaitAnswers, WaitToasts, Done };

    QAbstractItemModel *orderModel() const;
    int rowOf(const QString &entrustNo) const;
    bool pick();
    void press();
    void lookForToasts();
    void fail(const char *milestone, const QString &detail = QString());

    QPointer<QWidget> window;
    Mode mode;
    Report report;
    QTimer *timer = nullptr;
    QPointer<QWidget> page; // the desk's order page
    Stage stage = Stage::FindPage;
    int waitMs = 40000;
    int waited = 0;
    QString entrustNo;
    QStringList answers;
    QSet<QString> toastsSeen;
};
