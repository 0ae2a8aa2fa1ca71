#pragma once

#include <QFutureWatcher>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QTimer;
class ScreenLockDialog;
class UserLoginView;

// The idle screen lock: after the idle period without user input (five minutes) a logged-in client is covered by
// an application-modal unlock dialog until the login password is typed again. The password is checked locally
// against the password service's digest, on a pool thread so that the slow derivation never stalls the GUI.
// Also holds the login flags that other windows read and the installed version texts. GUI thread only.
class ScreenLockService : public QObject
{
    Q_OBJECT

public:
    static ScreenLockService *GetInstance();
    ~ScreenLockService() override;

    // Locks only once this window reports a logged-in user.
    void setLoginView(UserLoginView *view);
    // The same question asked another way (tests, and any window that takes over the login).
    void setLoggedInCheck(std::function<bool()> loggedIn);

    void restartTimer();
    void stopLock();

    // Idle period; tests shorten it.
    void setIdleInterval(int milliseconds);
    int idleInterval() const;
    bool isLocked() const { return locked; }
    ScreenLockDialog *lockDialog() const;

    bool isLockScreen() const { return lockScreen; }
    void setLockScreen(bool on);
    bool isLynxe() const { return lynxe; }
    void setLynxe(bool on) { lynxe = on; }
    bool isQuote() const { return quote; }
    void setQuote(bool on) { quote = on; }
    bool isPrf() const { return prf; }
    void setPrf(bool on) { prf = on; }

    void setVersionInfo(const QString &version, const QString &info);
    void versionInfos(QMap<QString, QString> &out) const;
    // The greatest key in text order (not version order); empty when there is none.
    QString latestVersionKey() const;

public slots:
    void onTimeout();
    void onCheckPassword(QString strPassword);

signals:
    void sigLocked();
    void sigUnlocked();

private:
    ScreenLockService();
    void onPasswordChecked();
    void dropDialog(bool later);

    bool locked = false;
    std::function<bool()> loggedIn;
    QPointer<ScreenLockDialog> dialog;
    QTimer *timer = nullptr;
    QFutureWatcher<bool> check;
    bool lockScreen = true;
    bool lynxe = false;
    bool quote = false;
    bool prf = false;
    QMap<QString, QString> versions;
};
