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

// Opt-in driving of the multi-account desk's new-share page for unattended runs ("--subscribe-while-down"): it
// opens the page from the desk's guide, waits until new issues are offered with a quantity, then until the trade
// link is down (whoever takes it down), presses 申购 with the rows the page ticked, confirms its question and
// reads the summary the page then shows, which it leaves on the screen. Milestones:
//   newshare-offered N             the page offers N issues, at least one with a quantity
//   newshare-link-down             the trade link went down; the subscription is sent now
//   newshare-summary MS TEXT       the summary, MS milliseconds after the confirmation (its lines joined by " ")
//   newshare-desk-not-found, newshare-no-offer, newshare-link-stayed-up, newshare-not-confirmed,
//   newshare-no-summary            a step could not be done
class NewShareDriver : public QObject
{
    Q_OBJECT

public:
    struct Plan
    {
    };
    static std::optional<Plan> planFrom(const QStringList &arguments);

    using Report = std::function<void(const char *milestone, const QString &detail)>;
    NewShareDriver(QWidget *window, Report report, QObject *parent = nullptr);

    // waitMs bounds each wait but the one for the link to go down (linkWaitMs).
    void start(int pollMs = 100, int waitMs = 20000, int linkWaitMs = 60000);

signals:
    // The summary is on the screen, or a step could not be done: a picture may be taken now.
    void settled();

private slots:
    void step();

private:
    enum class Stage { FindDesk, WaitOffer, WaitLinkDown, WaitQuestion, WaitSummary, Done };

    QAbstractItemModel *offers() const;
    void fail(const char *milestone);
    void finish();

    QPointer<QWidget> window;
    QPointer<QWidget> page;
    Report report;
    Stage stage = Stage::FindDesk;
    int pollMs = 100;
    int waitMs = 20000;
    int linkWaitMs = 60000;
    int waited = 0;
    QElapsedTimer sinceConfirmed;
};
