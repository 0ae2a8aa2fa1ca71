#pragma once

#include "Installer.h"
#include "UpdateCheck.h"

#include <QList>
#include <QMainWindow>
#include <QMap>
#include <QSslCertificate>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;
class QTextBrowser;
class UpdateManager;

// The updater's main window and the owner of the update decision. Hidden during the run: it reads the server
// settings, fetches the update description (whole-package mode) or takes the one the client left in download/
// (package mode), compares it with the installed one and hands the chosen packages to the UpdateManager. Shown
// once at the end with the version change and the change notes, "启动" starting the client and "退出" closing.
// A run that finishes an interrupted installation ends in the same window, which says how that installation
// ended: finished, or the old version put back (still offered to start, the run still failed).
//
// Every end of the run is reported by runEnded(exit code): 0 for an update done or nothing to do, non-zero for a
// failure the user was told about. The installed description is never changed here.
class Window : public QMainWindow
{
    Q_OBJECT

public:
    enum ExitCode { Success = 0, Failed = 1 };

    // `packages`: the valid package arguments; only whether there is one counts. `programDir` defaults to the
    // program's folder.
    explicit Window(
        const QMap<QString, QString> &packages, QWidget *parent = nullptr, const QString &programDir = QString());
    ~Window() override;

    // Bound of the description request, from the connection to the last byte.
    void setTransferTimeout(int milliseconds);
    static constexpr qint64 kMaxDescriptionBytes = 1024 * 1024;

    // What the check decided and the versions, for the result text.
    QString latestVersion() const { return m_latestVersion; }
    QString currentVersion() const { return m_displayedVersion; }
    bool wholePackageMode() const { return m_updateWholePackage; }

public slots:
    // Reads the settings and starts the check; called once the event loop runs.
    void start();
    void showUpdateInfo();
    // The end of an interrupted installation that this run finished or rolled back (UpdateManager::resumeInstall):
    // the result window, or a box and the failed end when the program folder is not back to one whole version.
    void showResumedInstall(const updater::Installer::Result &result);
    // Ends the run with a failure the user was already told about.
    void failRun(const QString &reason);
    // Offers the whole application: "确认进行整包更新？"; OK checks in whole-package mode, Cancel closes the
    // window and ends the run with 0. Nothing in the program calls it.
    void startManualUpdate();

signals:
    void runEnded(int exitCode);
    // Declared for callers that ask for a manual update; the program never emits it.
    void sigStartManualUpdate();
    // The result window is shown and waits for "启动" or "退出".
    void resultShown();

private slots:
    void onUpdateConfigReply(QNetworkReply *reply);
    void on_pushButton_clicked();
    void on_pushButton_2_clicked();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildForm();
    bool readSettings();
    void requestUpdateConfig();
    void checkUpdate();
    void fail(const QString &boxText, const QString &logLine = QString());
    void endRun(int exitCode);
    void showResult(const QString &text);

    UpdateManager *m_updateManager = nullptr;
    QTextBrowser *m_changelog = nullptr;
    QString m_programDir;
    QString m_downloadPath;
    QNetworkAccessManager *m_networkManager = nullptr;
    bool m_packageMode = false;
    bool m_updateWholePackage = false;
    updater::ServerSettings m_settings;
    QString m_latestVersion;
    QString m_displayedVersion;
    QString m_updateInfo;
    int m_transferTimeoutMs = 30000;
    QByteArray m_received;
    QString m_abortReason;
    bool m_ended = false;
    // How the run ends once the result window is left.
    int m_resultExitCode = Success;
    QList<QSslCertificate> m_caCertificates;
};
