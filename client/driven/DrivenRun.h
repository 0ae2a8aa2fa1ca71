#pragma once

#include "AlgodeskDriver.h"
#include "AutoLogin.h"
#include "CancelDriver.h"
#include "DeskAutomation.h"
#include "FundsdeskDriver.h"
#include "MargindeskDriver.h"
#include "NewShareDriver.h"

#include "startup/ClientMain.h"

#include <QString>

#include <memory>
#include <optional>

class ScreenLockDialog;

// The hooks of the program of unattended runs, HalvaneKalDriven (pictures for the documentation, checks of the
// whole program), which is never shipped:
//   HALVANEKAL_AUTOLOGIN_FILE=FILE   logs in by itself from an owner-only file (see AutoLogin)
//   --screenshot FILE                a picture of the login window, or with the unattended login of the main
//                                    window once its desk has done what was asked; then the run ends
//   --screenshot-login FILE          with the unattended login: the login window, filled in, as the login is sent
//   --screenshot-lock FILE           a picture of the unlock dialog; then the run ends
// and after the unattended login the plans of the desk drivers, each given to the desk the main window opens on:
//   --desk-security CODE, --order-price PRICE, --place-order QTY   the quick order and multi-account desks
//                                    (DeskAutomation), the margin desk with --margin-page NAME (MargindeskDriver)
//   --bank-transfer YUAN, --allocate-funds YUAN, --funds-account ACCOUNT   the fund transfer desk
//   --place-algo-basket PERCENT, --algo-minutes N, --algo-account ACCOUNT  the algo desk
//   --subscribe-while-down           the multi-account desk's new-share page, once the trade link is down
//                                    (NewShareDriver); the picture is of the whole screen, its summary box included
//   --subscribe-new-shares FILE, --look-at-new-shares [orders]   the same page, subscribed once FILE exists, or
//                                    only looked at: its rows and its subscription orders (NewShareDriver)
//   --cancel-orders twice|while-down  a cancel on the order page of the desk (CancelDriver)
// Without an unattended login nothing is typed. A run with a picture ends with 0 once it is saved; with 3 when a
// driver could not do what it was asked, a value it was given was refused, or the run timed out before its desk
// settled (RunOutcome names why, on the standard error too), its picture taken all the same; with 1 when no picture
// could be saved.
class DrivenRun : public ClientHooks
{
public:
    DrivenRun();
    ~DrivenRun() override;

    bool prepare(const QStringList &arguments) override;
    void loginWindowShown(UserLoginView *view) override;
    void loggedIn(MainWindow *window) override;
    void finished() override;

private:
    bool quitAfterStartup = false;
    QString screenshot;
    QString lockScreenshot;
    QString loginScreenshot;
    std::optional<AutoLogin> autoLogin;
    // A plan asked for whose values were refused: the run cannot do what it was asked (named at the end).
    QString deskPlanError;
    QString fundsPlanError;
    QString algoPlanError;
    QString cancelPlanError;
    std::optional<DeskAutomation::Plan> deskPlan;
    std::optional<FundsdeskDriver::Plan> fundsPlan;
    std::optional<MargindeskDriver::Plan> marginPlan;
    QString marginPlanError;
    std::optional<AlgodeskDriver::Plan> algoPlan;
    std::optional<NewShareDriver::Plan> newSharePlan;
    std::optional<CancelDriver::Mode> cancelPlan;
    // The bank password of an unattended transfer lives until the fund desk's driver has it.
    QString bankPassword;
    std::unique_ptr<ScreenLockDialog> lockPreview;
};
