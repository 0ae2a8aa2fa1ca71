#pragma once

#include "DeskAutomation.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class DriverEndpoint;
class QLineEdit;
class QTimer;
class QWidget;

// Opt-in driving of the margin desk for unattended runs (pictures, checks of the whole program): after an
// unattended login on the desk it opens a page of the desk's guide and places the planned order there as a
// trader would, typing into the page's fields and confirming the desk's question only when it lists exactly what
// was typed.
// - On 融资买入 or 融券卖出 ("margin-buy", "short-sell"; 融资买入 by default) it types the security, waits for the
//   page's first price, types the price (without one: the day's upper limit for a buy and the lower limit for a
//   sell, so that the order fills at the book's prices) and the quantity, waits until the page's split table
//   has allocated all of it over the ticked credit accounts and presses Return.
// - On 担保品划入 or 担保品划出 ("transfer-in", "transfer-out") it types the security, waits for the available
//   quantity, types the quantity and presses the page's transfer button: a collateral move of the page's first
//   credit account.
// Milestones:
//   desk-security CODE            the page took the code (typed again while its look-up was not ready)
//   desk-quote PRICE              the margin page's price was filled from the first quote
//   transfer-available QTY        the transfer page's available quantity
//   order-confirmed ACCOUNT QTY@PRICE   one row of the confirmation, which listed what was typed and was
//                                 confirmed; anything else is cancelled: order-confirmation-refused ROWS
//   order-sent ENTRUST_NO ACCOUNT QTY   the gateway took the order of that account
//   order-refused ACCOUNT CODE TEXT     the gateway refused it
//   order-resting ENTRUST_NO STATUS QTY   an order of a margin page taken and still working at the market 5 s after
//                                 its answer: the run counts it as done (as on the quick order desk); a final
//                                 state after it is still reported
//   order-filled ENTRUST_NO QTY   fully filled, QTY as stored; any other final state: order-ended ENTRUST_NO STATUS QTY
//   transfer-position BEFORE AFTER      the credit account's holding of the security before and after a move
//   order-no-reply ACCOUNTS, order-not-final ENTRUST_NOS   no answer, or neither final nor working, in time
//   margin-desk-not-found, margin-page-not-shown, desk-no-quote, transfer-nothing-available ACCOUNTS,
//   order-not-split ROWS, order-check-refused TEXT, order-no-confirmation
//                                 a step could not be done in time (the page's own check refused the order)
// Those, order-confirmation-refused, order-refused and an order-ended in status 9 (refused at the market) are
// failures of the run (RunOutcome).
// Once the orders of a margin page are final the desk's executions tab is shown.
class MargindeskDriver : public QObject
{
    Q_OBJECT

public:
    struct Plan
    {
        QString page; // the guide's leaf text
        DeskAutomation::Plan order;
    };
    // The plan of "--desk-security", "--order-price" and "--place-order" (as for the quick order
    // desk) and "--margin-page NAME" (a leaf text above or its English name). Nothing without a security; an
    // unknown page or a malformed value drops the whole plan, with the reason in `error`.
    static std::optional<Plan> planFrom(const QStringList &arguments, QString *error);

    using Report = std::function<void(const char *milestone, const QString &detail)>;
    MargindeskDriver(QWidget *window, const Plan &plan, Report report, QObject *parent = nullptr);
    ~MargindeskDriver() override;

    void start(int pollMs = 100, int waitMs = 20000);

signals:
    // The planned steps are done or cannot be done: a picture may be taken now.
    void settled();

private slots:
    void step();
    void onOrderReply(const QVariantMap &reply);
    void onOrderUpdate(const QVariantMap &update);
    void tellResting(const QString &fundAccount, const QString &entrustNo);

private:
    enum class Stage {
        FindDesk,
        OpenPage,
        TypeSecurity,
        WaitSecurity,
        TypeOrder,
        WaitSplit,
        WaitConfirmation,
        WaitOrders,
        WaitPosition,
        Done
    };
    struct Order
    {
        QString quantity;
        QString entrustNo;
        bool ended = false;
        bool resting = false; // told working at the market
    };

    bool transferPage() const;
    QWidget *page() const;
    bool clickGuide(const QString &text);
    void stepSecurity();
    void stepOrder();
    bool splitDone(QString *shown) const;
    void stepConfirmation();
    // Once every order ended or rests at the market: the executions tab, or the wait for a move's holding.
    void settleOnceAnswered();
    void fail(const char *milestone, const QString &detail = QString());
    void finish();
    double creditHolding() const;
    QString securityKey() const;

    QPointer<QWidget> window;
    Plan plan;
    Report report;
    std::unique_ptr<DriverEndpoint> endpoint;
    QTimer *timer = nullptr;
    QPointer<QWidget> desk;
    Stage stage = Stage::FindDesk;
    int waitMs = 20000;
    int waited = 0;
    int typed = 0;
    QString price; // as typed (margin page)
    std::map<QString, Order> orders; // by fund account, as confirmed
    QString creditAccount; // the transfer page's
    double holdingBefore = 0;
};
