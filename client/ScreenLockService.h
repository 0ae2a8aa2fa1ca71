#pragma once

#include <QMap>
#include <QObject>
#include <QString>

// The login flags that the main window and the settings dialog read and set while the client runs (idle lock,
// Lynxo pop-ups, constructed quotes, edition) and the version texts of the update description. The idle lock
// itself belongs to the login window's side of the client. GUI thread only.
class ScreenLockService : public QObject
{
    Q_OBJECT

public:
    static ScreenLockService *GetInstance();

    // Turns the idle lock off (the server ended the session).
    void stopLock();

    bool isLockScreen() const { return lockScreen; }
    void setLockScreen(bool on) { lockScreen = on; }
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

private:
    ScreenLockService() = default;

    bool lockScreen = true;
    bool lynxe = false;
    bool quote = false;
    bool prf = false;
    QMap<QString, QString> versions;
};
