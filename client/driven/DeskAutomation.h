#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class QLineEdit;
class QTimer;
class QWidget;

// Opt-in driving of the quick order desk for unattended runs (pictures, checks of the whole program): after an
// unattended login it types a security into the main window's first desk and, when asked, a price and a quantity
// followed by Return, so that the order goes out exactly as a trader's would. It reports what follows as
// milestones:
//   desk-security CODE        the desk took the typed code (typed again while its look-up was not ready)
//   desk-quote PRICE          the desk's buy price was filled from the first quote
//   desk-no-quote CODE (WHY)  no quote filled the price in time (no order is typed without a price)
//   desk-not-found, desk-security-not-taken CODE (WHY)    the desk, or its taking the code (one it does not
//                             know is never taken), did not come in time
// Those three, order-refused, order-refused-by-desk, order-confirmation-refused, order-no-reply, order-not-typed
// and an order-ended in status 9 (refused at the market) are failures of the run (RunOutcome).
//   order-confirmed QTY@PRICE the desk asked for a confirmation of the typed order and got a Return; a
//                             confirmation of anything else gets Escape: order-confirmation-refused QTY@PRICE
//   order-sent ENTRUST_NO     the gateway took the order (order-no-reply: no answer in time)
//   order-refused CODE TEXT   the gateway refused it
//   order-refused-by-desk TEXT    the desk refused it itself (its toast's text) and sent nothing
//   order-resting ENTRUST_NO STATUS QTY    taken and still working at the market 5 s after the answer (a
//                             limit away from the quotes): the run counts it as done; a final state after it is
//                             still reported
//   order-not-typed           the quantity field did not take the focus or the quantity in time
//   order-filled ENTRUST_NO QTY    fully filled, QTY as stored; any other final state:
//                                  order-ended ENTRUST_NO STATUS QTY
//   link-lost trade|quote     a link dropped; with "--place-order-while-down" the same order is then typed
//                             once more while the trade link is down, and its answer reported as above
//   relogin                   the trade session logged in again on the renewed link
//   quote-after-relogin KEY   the first snapshot of the desk's security after the quote link came back
// On the multi-account desk MultiacctdeskDriver takes the plan over, with milestones of its own.
// Only the program of unattended runs builds it (DrivenRun), after an unattended login with a security.
class DeskAutomation : public QObject
{
    Q_OBJECT

public:
    struct Plan
    {
        QString security; // six digits
        QString price; // empty: the price the desk fills from the quote
        int quantity = 0; // 0: no order
        bool againWhileDown = false; // the order typed once more when the trade link drops
    };
    // The plan of "--desk-security CODE", "--order-price PRICE" and "--place-order QTY".
    // Nothing without a security. A malformed value drops the whole plan, with the reason in `error`: a code is
    // six digits, a price a positive decimal with at most three decimals, a quantity a positive whole number
    // below ten million; a price or quantity without a security is refused too.
    static std::optional<Plan> planFrom(const QStringList &arguments, QString *error);
    // Whether an order status is final: filled, rejected, cancelled, partly filled and the rest cancelled, refused.
    static bool isFinalStatus(int status);
    // How long an order the gateway took may stay working before a run counts it as resting at the market.
    static constexpr int kRestingMs = 5000;
    // Types digits and points into the field as key presses, over what it held, and then Return to that field.
    static void typeInto(QLineEdit *field, const QString &text, bool thenReturn);
    // The value after an option ("--place-order 100"), or an empty text; `present` says whether it was given.
    static QString optionValue(const QStringList &arguments, const QString &option, bool *present = nullptr);

    using Report = std::function<void(const char *milestone, const QString &detail)>;

    // What every desk's driver tells of an order the gateway took, the filled quantity as the store holds it (the
    // check that exactly the typed order went out).
    struct StoredOrder
    {
        bool found = false;
        int status = -1;
        QString filled; // "?" when the store holds no such order
    };
    static StoredOrder storedOrder(const QString &fundAccount, const QString &no, bool credit);
    // A final state: order-filled NO QTY, any other order-ended NO STATUS QTY; one refused at the market after the
    // gateway took it (status 9) is a failure of the run.
    static void reportFinal(
        const Report &report, const QString &fundAccount, const QString &no, int status, bool credit);
    // An order still working at the market: order-resting NO STATUS QTY, which counts as done. False, and nothing
    // told, when the store holds it ended already: its update, on its way, tells how.
    static bool reportResting(const Report &report, const QString &fundAccount, const QString &no, bool credit);

    DeskAutomation(QWidget *window, const Plan &plan, Report report, QObject *parent = nullptr);
    ~DeskAutomation() override;

    // Starts looking for the desk; gives up waiting for the desk or its first quote after waitMs.
    void start(int pollMs = 100, int waitMs = 20000);

signals:
    // The planned steps are done (the order final or refused, or only the security was asked for) or cannot be
    // done: a picture may be taken now.
    void settled();

private slots:
    void step();
    void onOrderReply(const QVariantMap &reply);
    void onOrderUpdate(const QVariantMap &update);
    void onQuote(const QString &key);
    void onTradeLink(const QVariantMap &state);
    void onQuoteLink(const QVariantMap &state);
    void onTradeLoggedInAgain();

private:
    enum class Stage { FindDesk, WaitQuote, WaitProposal, PressReturn, WaitReply, WaitFinal, Delegated, Done };
    class Endpoint;

    void finish();
    // Whether the desk refused the typed order itself (a toast, nothing sent); reported as a failure.
    bool deskRefused();
    void tellResting(const QString &no);

    QPointer<QWidget> window;
    Plan plan;
    Report report;
    Stage stage = Stage::FindDesk;
    QTimer *timer = nullptr;
    int waitedMs = 0;
    int typedMs = 0;
    bool securityTaken = false;
    bool confirmed = false;
    int waitMs = 20000;
    QString entrustNo;
    QString orderFundAccount;
    bool orderCredit = false;
    bool restingTold = false;
    QPointer<QWidget> panel; // the desk's order panel the order was typed into
    bool tradeDown = false;
    bool quoteDown = false;
    bool quoteBack = false;
    bool typedWhileDown = false;
    std::unique_ptr<Endpoint> endpoint;
};
