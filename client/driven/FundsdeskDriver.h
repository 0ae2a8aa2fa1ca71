#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class DriverEndpoint;
class QWidget;

// Opt-in driving of the fund transfer desk for unattended runs (pictures, checks of the whole program): after an
// unattended login on the desk it moves money from the bank into a fund account and then from the centralised
// to the fast counter, through the desk's own pages, as a trader would: it types into the fields, presses the
// buttons and confirms the question only when it asks for what was typed. The bank password comes from the
// owner-only auto-login file ("bank_password=" line), never from the command line or the environment.
// Milestones:
//   funds-desk-ready ACCOUNT           the bank transfer page offers the account and its banks
//   transfer-answered CODE             the gateway answered the transfer (0: done); transfer-no-reply: none in time;
//                                      transfer-refused CODE TEXT: it refused it (the run ends there)
//   transfer-cash BEFORE AFTER         the centralised counter's available cash before and after
//   allocation-answered CODE           the gateway answered the allocation; allocation-no-reply: none in time;
//                                      allocation-refused CODE TEXT: it refused it; allocation-refused-by-desk
//                                      TEXT: the page would not send it (its reason under the amount)
//   allocation-cash BEFORE AFTER       the fast counter's available cash before and after
//   funds-desk-not-found, funds-desk-not-ready, transfer-not-confirmed    a step could not be done (the last:
//                                      a box that did not ask for what was typed, answered "cancel")
// The refusals, the missing replies and the desk not found or not ready are failures of the run (RunOutcome).
class FundsdeskDriver : public QObject
{
    Q_OBJECT

public:
    struct Plan
    {
        QString account; // the fund account
        QString transfer; // yuan from the bank; empty: none
        QString allocation; // yuan from the centralised to the fast counter; empty: none
    };
    // "--bank-transfer AMOUNT", "--allocate-funds AMOUNT" and "--funds-account ACCOUNT" (the
    // desk's first account by default). Nothing without an amount; an amount is a positive decimal with at most two
    // decimals, else the whole plan is dropped with the reason in `error`.
    static std::optional<Plan> planFrom(const QStringList &arguments, QString *error);

    using Report = std::function<void(const char *milestone, const QString &detail)>;
    FundsdeskDriver(
        QWidget *window, const Plan &plan, const QString &bankPassword, Report report, QObject *parent = nullptr);
    ~FundsdeskDriver() override;

    void start(int pollMs = 100, int waitMs = 20000);

signals:
    // The planned steps are done or cannot be done: a picture may be taken now.
    void settled();

private slots:
    void step();
    void onTransferReply(const QVariantMap &reply);
    void onAllocationReply(const QVariantMap &reply);

private:
    enum class Stage {
        FindDesk,
        Transfer,
        WaitTransfer,
        TransferCash,
        OpenAllocation,
        Allocate,
        WaitAllocation,
        AllocationCash,
        Done
    };

    bool stepTransfer();
    bool stepAllocation();
    void confirmQuestion();
    void typeInto(QWidget *field, const QString &text);
    void finish();
    void fail(const char *milestone);
    static double counterCash(const QString &account, int system);

    QPointer<QWidget> window;
    Plan plan;
    QString bankPassword;
    Report report;
    std::unique_ptr<DriverEndpoint> endpoint;
    QPointer<QWidget> bankPage;
    QPointer<QWidget> allocationPage;
    Stage stage = Stage::FindDesk;
    int pollMs = 100;
    int waitMs = 20000;
    int waited = 0;
    double cashBefore = 0;
    QString question;
    bool answered = false;
};
