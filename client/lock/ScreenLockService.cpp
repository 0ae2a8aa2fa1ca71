#include "ScreenLockService.h"

#include "PasswordService.h"
#include "ScreenLockDialog.h"
#include "login/UserLoginView.h"

#include <QCoreApplication>
#include <QDebug>
#include <QTimer>
#include <QtConcurrent>

namespace {
constexpr int kIdleMilliseconds = 300000;
}

ScreenLockService *ScreenLockService::GetInstance()
{
    static ScreenLockService instance;
    return &instance;
}

ScreenLockService::ScreenLockService()
    : timer(new QTimer(this))
{
    timer->setInterval(kIdleMilliseconds);
    connect(timer, &QTimer::timeout, this, &ScreenLockService::onTimeout);
    connect(&check, &QFutureWatcher<bool>::finished, this, &ScreenLockService::onPasswordChecked);
    timer->start();
    // The instance outlives the application object; its dialog must not.
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] { dropDialog(false); });
}

ScreenLockService::~ScreenLockService()
{
    check.waitForFinished();
    if (QCoreApplication::instance())
        dropDialog(false);
}

void ScreenLockService::setLoginView(UserLoginView *view)
{
    QPointer<UserLoginView> guard(view);
    loggedIn = [guard] { return guard && guard->isLoggedIn(); };
}

void ScreenLockService::setLoggedInCheck(std::function<bool()> check)
{
    loggedIn = std::move(check);
}

void ScreenLockService::setIdleInterval(int milliseconds)
{
    timer->setInterval(qMax(1, milliseconds));
    if (timer->isActive())
        timer->start();
}

int ScreenLockService::idleInterval() const
{
    return timer->interval();
}

void ScreenLockService::restartTimer()
{
    timer->start();
}

void ScreenLockService::setLockScreen(bool on)
{
    lockScreen = on;
    // Switched on again after a kick-off: the countdown runs once more.
    if (on && !locked && !timer->isActive())
        timer->start();
}

void ScreenLockService::onTimeout()
{
    if (!lockScreen || !loggedIn || !loggedIn() || locked)
        return;
    timer->stop();
    locked = true;
    dialog = new ScreenLockDialog(nullptr);
    connect(dialog, &ScreenLockDialog::sigPassword, this, &ScreenLockService::onCheckPassword);
    dialog->show();
    dialog->activateWindow();
    dialog->setFocus(Qt::ActiveWindowFocusReason);
    emit sigLocked();
}

void ScreenLockService::onCheckPassword(QString strPassword)
{
    if (!dialog || check.isRunning())
        return;
    dialog->setChecking(true);
    check.setFuture(QtConcurrent::run([password = std::move(strPassword)]() mutable {
        const bool ok = PasswordService::GetInstance()->checkPassword(password);
        wipeSecret(password);
        return ok;
    }));
}

void ScreenLockService::onPasswordChecked()
{
    const bool correct = check.future().result();
    if (!dialog || !locked)
        return; // the lock was stopped while the password was being checked
    dialog->setChecking(false);
    if (!correct) {
        qDebug() << "check password through MD5: error";
        dialog->showPasswordError();
        return;
    }
    qDebug() << "check password through MD5: correct";
    dialog->closeUnlocked();
    dialog->deleteLater();
    dialog = nullptr;
    locked = false;
    timer->start();
    emit sigUnlocked();
}

void ScreenLockService::stopLock()
{
    dropDialog(true);
    locked = false;
    lockScreen = false;
    timer->stop();
}

void ScreenLockService::dropDialog(bool later)
{
    if (!dialog)
        return;
    dialog->closeUnlocked();
    // At the end of the event loop a later deletion would never run.
    if (later)
        dialog->deleteLater();
    else
        delete dialog.data();
    dialog = nullptr;
}

void ScreenLockService::setVersionInfo(const QString &version, const QString &info)
{
    versions.insert(version, info);
}

void ScreenLockService::versionInfos(QMap<QString, QString> &out) const
{
    out = versions;
}

QString ScreenLockService::latestVersionKey() const
{
    return versions.isEmpty() ? QString() : versions.lastKey();
}

ScreenLockDialog *ScreenLockService::lockDialog() const
{
    return dialog;
}
