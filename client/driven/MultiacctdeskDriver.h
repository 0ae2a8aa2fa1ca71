#pragma once

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>

class DriverEndpoint;
class QLineEdit;
class QTimer;
class QWidget;

// Opt-in driving of the multi-account desk for unattended runs (pictures, checks of the whole program), handed
// the desk automation's plan once the desk is on the screen: it types the security into the buy panel, ticks the
// first three accounts of the split table, types the total quantity (and the price when one is planned), presses
// Return and commits the confirmation only when it lists exactly the orders the typed total splits into. Widgets
// are found by their object names, as a trader finds them by sight. Milestones:
//   multi-security CODE            the panel took the code; multi-quote PRICE: its price from the first quote
//   multi-split ACCOUNT:QTY,...    the split table's allocation of the typed total
//   order-confirmed N x QTY@PRICE  the confirmation listed the typed orders and was committed;
//                                  order-confirmation-refused ...: anything else, cancelled
//   order-sent ENTRUST_NO          per order the gateway took; order-refused CODE TEXT per refusal
//   order-resting ENTRUST_NO STATUS QTY    per order taken and still working at the market 5 s after its answer:
//                                  the run counts it as done (as on the quick order desk)
//   order-filled ENTRUST_NO QTY    per order fully filled; order-ended ENTRUST_NO STATUS QTY: another final state
//   overview-followed N            the account overview's available funds moved for N of the ordered accounts
//   multi-desk-not-found, multi-no-quote, multi-not-split, order-not-typed    a step failed
//   order-no-reply R of N, order-not-final ENTRUST_NOS    fewer answers than orders, or an order neither final nor
//                                  working in time
// Those, order-confirmation-refused, order-refused and an order-ended in status 9 (refused at the market) are
// failures of the run (RunOutcome).
class MultiacctdeskDriver : public QObject
{
    Q_OBJECT

public:
    struct Plan
    {
        QString security; // six digits
        QString price; // empty: the price the panel fills from the quote
        int quantity = 0; // 0: only the security
        int accounts = 3; // the split table's first accounts the total is split over
    };
    using Report = std::function<void(const char *milestone, const QString &detail)>;
    MultiacctdeskDriver(QWidget *desk, const Plan &plan, Report report, QObject *parent = nullptr);
    ~MultiacctdeskDriver() override;

    void start(int pollMs = 100, int waitMs = 20000);

signals:
    void settled();

private slots:
    void step();
    void onOrderReply(const QVariantMap &reply);
    void onOrderUpdate(const QVariantMap &update);
    void tellResting(const QString &entrustNo);

private:
    enum class Stage { TypeSecurity, WaitQuote, Tick, TypeQuantity, WaitSplit, WaitConfirmation, WaitOrders, Done };

    QWidget *buyPanel() const;
    QLineEdit *field(const char *name) const;
    QStringList splitRows(bool tickedOnly) const;
    QString overviewFunds(const QString &account) const;
    bool confirmationIsTyped(QWidget *confirmation, QString *shown) const;
    void typeInto(QLineEdit *field, const QString &text, bool thenReturn);
    void checkOverview();
    void finish();

    QPointer<QWidget> desk;
    Plan plan;
    Report report;
    QTimer *timer = nullptr;
    std::unique_ptr<DriverEndpoint> endpoint;
    Stage stage = Stage::TypeSecurity;
    int waitedMs = 0;
    int typedMs = 0;
    int waitMs = 20000;
    QStringList accounts; // the ticked accounts, as the split table lists them
    QMap<QString, QString> fundsBefore; // account -> the overview's available funds before the order
    QMap<QString, QString> entrustNos; // sent, not final: entrust number -> fund account
    QSet<QString> resting; // of those, the ones told resting at the market
    int replies = 0;
    int finals = 0;
    bool settledOnce = false;
};
