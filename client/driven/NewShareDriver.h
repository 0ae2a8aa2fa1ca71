#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QAbstractItemModel;
class QWidget;

// Opt-in driving of the multi-account desk's new-share page for unattended runs. It opens the page from the desk's
// guide and waits until new issues are offered with a quantity; then, by the plan:
//   --subscribe-while-down      waits until the trade link is down (whoever takes it down), presses 申购 with the
//                               rows the page ticked, confirms its question and reads the summary the page then
//                               shows, which it leaves on the screen;
//   --subscribe-new-shares FILE the same once FILE exists (whatever the link), then watches the page as below;
//   --look-at-new-shares [orders]  subscribes nothing and watches the page.
// Watching: the rows as they change; once a row shows a subscription (or after a while) the desk's 现货申购委托 (its
// order view of subscriptions) is opened, its rows counted, and the page shown again, or left open with "orders".
// Milestones:
//   newshare-offered N             the page offers N issues, at least one with a quantity
//   newshare-link-down             the trade link went down; the subscription is sent now
//   newshare-triggered             the file is there; the subscription is sent now
//   newshare-summary MS TEXT       the summary, MS milliseconds after the confirmation (its lines joined by " ")
//   newshare-rows ROWS             the page's rows, "ACCOUNT/CODE/TICKED/BOUGHT" joined by ",", on every change
//                                  (TICKED 1 or 0; BOUGHT the 已经申购 column)
//   newshare-subscription-orders N the rows 现货申购委托 lists, on every change while it is open
//   newshare-desk-not-found, newshare-no-offer, newshare-link-stayed-up, newshare-not-confirmed,
//   newshare-no-summary            a step could not be done
class NewShareDriver : public QObject
{
    Q_OBJECT

public:
    struct Plan
    {
        enum Mode { WhileDown, WhenTriggered, Look };
        Mode mode = WhileDown;
        QString trigger; // WhenTriggered: the file whose presence sends the subscription
        bool endOnOrders = false; // Look: leave 现货申购委托 open
    };
    static std::optional<Plan> planFrom(const QStringList &arguments);

    using Report = std::function<void(const char *milestone, const QString &detail)>;
    NewShareDriver(QWidget *window, const Plan &plan, Report report, QObject *parent = nullptr);

    // waitMs bounds each wait but the one for the link to go down (linkWaitMs) and the one for a row to show a
    // subscription after a summary (linkWaitMs too: the answers may only come back with a login again).
    void start(int pollMs = 100, int waitMs = 20000, int linkWaitMs = 60000);

signals:
    // The summary is on the screen (the page watched, as the plan asks), or a step could not be done: a picture may
    // be taken now.
    void settled();

private slots:
    void step();

private:
    enum class Stage {
        FindDesk,
        WaitOffer,
        WaitLinkDown,
        WaitTrigger,
        WaitQuestion,
        WaitSummary,
        WaitBought,
        ShowOrders,
        Watch,
        Done
    };

    QAbstractItemModel *offers() const;
    QAbstractItemModel *subscriptionOrders() const;
    bool openGuideItem(const QString &text);
    void press();
    void reportRows();
    void fail(const char *milestone);
    void settle();
    void finish();

    QPointer<QWidget> window;
    QPointer<QWidget> desk;
    QPointer<QWidget> page;
    Plan plan;
    Report report;
    Stage stage = Stage::FindDesk;
    int pollMs = 100;
    int waitMs = 20000;
    int linkWaitMs = 60000;
    int waited = 0;
    bool settledOnce = false;
    QString lastRows;
    int lastOrders = -1;
    QElapsedTimer sinceConfirmed;
};
