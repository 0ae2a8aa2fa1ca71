/*
 * Polls a window's widget tree until the upload tab's button reads as running, then reports a
 * start-up milestone with the request directory; renewed logins are reported through a connection
 * of their own.
 */
#include "FilebasketWatch.h"

#include "startup/StartupReport.h"
#include "session/TCReconnectService.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <memory>

namespace {

constexpr int kPollMs = 200;
constexpr int kGiveUpMs = 120000;

} // namespace

void startupMilestoneWhenFilebasketStarted(QWidget *window)
{
    if (window == nullptr || !startupReportActive())
        return;
    // Runs of the file desk lose the trade link on purpose; the login on the renewed link is theirs to wait for.
    QObject::connect(
        TCReconnectService::GetInstance(), &TCReconnectService::sigTradeGateLoggedInAgain, window,
        [] { startupMilestone("relogin"); }, Qt::QueuedConnection);
    auto *timer = new QTimer(window);
    // Shared with the lambda because the count must outlive this call; it goes when the timer and
    // its connection do.
    auto waited = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, window, [window, timer, waited] {
        *waited += kPollMs;
        QWidget *upload = window->findChild<QWidget *>(QStringLiteral("tab_fileUpload"));
        auto *start = upload ? upload->findChild<QPushButton *>(QStringLiteral("btnCommon1")) : nullptr;
        if (start && start->text() == QStringLiteral("停止")) {
            auto *dir = upload->findChild<QLineEdit *>(QStringLiteral("lineEdit_requestBillDir"));
            startupMilestone("filebasket-started", dir ? dir->text() : QString());
            timer->deleteLater();
        } else if (*waited >= kGiveUpMs) {
            // 120000 ms at 200 ms a tick is 600 looks. Only the timer goes: the relogin connection
            // lives as long as the window.
            timer->deleteLater();
        }
    });
    timer->start(kPollMs);
}
