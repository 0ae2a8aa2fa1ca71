#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class DriverEndpoint;
class QTableView;
class QTimeEdit;
class QWidget;

// Opt-in driving of the algo desk for unattended runs (pictures, checks of the whole program): after an unattended
// login on the desk it takes a basket into the order panel, sets a share of its quantities as buys with the first
// algorithm in a window from now, presses the one-key order and confirms the confirmation only when it lists what
// the panel built; then it follows the tasks to their end. Message boxes on the way are answered "cancel" and
// reported. Milestones:
//   algo-desk-ready ACCOUNT            the panel took the fund account
//   algo-rows N                        the rows editor holds the basket at the share, N rows with a quantity
//   algo-times-typed BEGIN END         the window, typed digit by digit after a click on each time's hours, as the
//                                      two time edits show it; algo-times-not-typed SHOWN: they show something else
//   algo-confirmed N                   the confirmation listed exactly those rows and was committed
//   algo-confirmation-refused TEXT     it listed something else (cancelled)
//   algo-task-created TASKNO CODE      the gateway took one task; algo-task-refused CODE TEXT: it refused one
//   algo-task-final TASKNO STATUS QTY  a task ended, with its filled quantity as stored
//   algo-tasks-running                 every task was answered and one of them filled something
//   algo-tasks-in-view SHOWN OWN OTHERS    the task table scrolled to this run's tasks (it keeps its order, oldest
//                                      first): SHOWN of its OWN rows in full view, beside OTHERS rows of earlier
//                                      tasks; told again whenever that changes
//   algo-box TEXT                      a message box came up (answered "cancel")
//   algo-desk-not-found, algo-desk-not-ready WHAT, algo-no-reply    a step could not be done in time
class AlgodeskDriver : public QObject
{
    Q_OBJECT

public:
    struct Plan
    {
        int percent = 0; // of each basket row's quantity
        int minutes = 10; // the algorithm's window, from now
        QString account; // empty: the first ordinary account
        QString basket = QStringLiteral("演示组合");
    };
    // "--place-algo-basket PERCENT" (1 to 100), "--algo-minutes N" (1 to 240) and
    // "--algo-account ACCOUNT". Nothing without the percentage; a malformed value drops the plan with the
    // reason in `error`.
    static std::optional<Plan> planFrom(const QStringList &arguments, QString *error);

    using Report = std::function<void(const char *milestone, const QString &detail)>;
    AlgodeskDriver(QWidget *window, const Plan &plan, Report report, QObject *parent = nullptr);
    ~AlgodeskDriver() override;

    void start(int pollMs = 100, int waitMs = 30000);

signals:
    // Every task answered and one filling: a picture shows them running.
    void running();
    // Every task ended, or a step cannot be done.
    void settled();

private slots:
    void step();
    void onTaskReply(const QVariantMap &reply);
    void onTaskUpdate(const QVariantMap &update);

private:
    enum class Stage { FindDesk, ChooseBasket, WaitRows, Order, Confirm, Follow, Done };

    bool stepDesk();
    bool stepRows();
    void stepConfirm();
    void answerBoxes();
    void clickHours(QTimeEdit *edit);
    void checkTask(const QString &taskNo);
    void showOwnTasks();
    void fail(const char *milestone, const QString &detail = QString());
    void finish();

    QPointer<QWidget> window;
    QPointer<QWidget> panel;
    Plan plan;
    Report report;
    std::unique_ptr<DriverEndpoint> endpoint;
    Stage stage = Stage::FindDesk;
    int pollMs = 100;
    int waitMs = 30000;
    int waited = 0;
    QString missing; // what the step waits for, named when it waits too long
    QStringList built; // "CODE QTY" of every row with a quantity
    int answered = 0;
    QSet<QString> tasks; // numbers of the tasks the gateway took
    QSet<QString> ended;
    bool filling = false;
    bool runningSent = false;
    QTime typedBegin; // the window as typed
    QTime typedEnd;
    QPointer<QTableView> taskTable;
    QString lastShown; // the last algo-tasks-in-view told
    int timeStep = 4; // of typing the window: a click and the digits, start and end
};
