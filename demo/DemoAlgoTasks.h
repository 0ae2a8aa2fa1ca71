#pragma once

// The demo's algo service: it takes algo tasks of the demo user's accounts and works each one against the demo
// market in slices, as a broker's algo engine would, so that the algo desk shows tasks that run, fill and end.
//
// A task waits until its start time, then sends at most `slices` child orders, one per tick (the server ticks
// every `sliceMs`), each for an even share of what is left in whole lots. A slice that goes out when the window
// has less than one tick left, or the last of the slices, takes everything left; a task whose window has closed
// already when it is created is refused, rather than sending all of it in one slice. Market tasks slice with orders
// that take up to five levels and drop their rest; limit tasks slice with limit orders at the task's price, whose
// rest is cancelled at the next tick. A task ends FILLED when it has its quantity, EXPIRED when its last slice is
// done short of it, CANCELED when stopped. A pause sends no more slices until resumed: the task is then SUSPEND (19)
// with its working child left in the market (its fills still count; the next slice after the resume cancels its
// rest), or SUSPEND_WITH_CHILD (20) after a pause with its child orders (operation 6), which cancels the child.
//
// Every child order carries the task number. Prices are thousandths of a yuan, times milliseconds since the epoch
// (the window itself comes in seconds, as on the wire; an end of 0 leaves the slices alone to end the task).
// Child orders meet the market's own checks (cash, holdings, credit sides); one that is refused counts as a slice
// and its reason shows in the task's remark.
//
// The tasks live in the market's kept state (DemoMarket::keepAlgoTask), written with every change: a service made
// over a restored market goes on with the tasks it finds, a running one from the slice it was at. Not
// thread-safe: the trade server calls it under its order lock, which a save of the state also takes.

#include "DemoMarket.h"

#include <QString>
#include <QStringList>
#include <QVector>

namespace demo {

struct AlgoStrategy
{
    QString code;
    QString name;
    QString params; // the parameter definitions, as the JSON array the client reads
};

class DemoAlgoTasks
{
public:
    struct Options
    {
        int sliceMs = 15000;
        int slices = 12;
        // The first task number; 0: 100,000,000 plus the milliseconds of the day, so that a gateway started again
        // never gives a client that still shows the day's earlier tasks one of their numbers.
        int firstTaskNo = 0;
    };

    DemoAlgoTasks(DemoMarket &market, const Options &options);

    // The two strategies on offer, with their parameters.
    static QVector<AlgoStrategy> strategies();

    struct Result
    {
        bool accepted = false;
        QString errorText;
        AlgoTask task;
        Changes changes; // of the child orders the call touched
    };
    Result create(const AlgoTaskRequest &request, qint64 nowMs);
    // Pause (5 or 6), resume (4) or stop (2) a task of the account.
    Result operate(const QString &fundAccount, int taskNo, int operation, qint64 nowMs);

    // The account's tasks (all when `taskNo` is 0), oldest first.
    QVector<AlgoTask> tasks(const QString &fundAccount, int taskNo = 0) const;

    // One tick: cancels what the last slice left working, books fills, sends the slices that are due and ends the
    // tasks that are done. Returns the child orders' changes and the tasks that changed, in that order.
    struct Worked
    {
        Changes changes;
        QVector<AlgoTask> tasks;
    };
    Worked tick(qint64 nowMs);

    int sliceMs() const { return m_options.sliceMs; }

private:
    void settleChild(AlgoTask &task, Changes &changes);
    void sendSlice(AlgoTask &task, qint64 nowMs, Changes &changes);
    void refreshFills(AlgoTask &task) const;

    DemoMarket &m_market;
    Options m_options;
    int m_nextTask = 0;
};

} // namespace demo
