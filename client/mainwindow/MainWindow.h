#pragma once

#include <QMainWindow>
#include <QMap>
#include <QPoint>
#include <QStringList>
#include <QVariantMap>

class LoginModuleControllor;
class QAction;
class QActionGroup;
class QComboBox;
class QKeyEvent;
class QLabel;
class QMenu;
class QPushButton;
class QThread;
class QTimer;
class QToolButton;
class ScrollLineEdit;
class SettingWidget;
class SliderWindow;
class StatusLabel;

// The client's window after login: a frameless window with its own title bar (logo, edition and version, the
// skin, fund-account check and settings buttons, the user name, the window buttons), the module tabs in the
// middle and a status bar with the reserved-information line, the monitoring line and the quote and trade
// lamps. It ends the trading session: kick-off notice, failed reconnects, the quit question and the restart
// (exit code 773).
//
// After a successful login the login window creates it without a parent, then calls setUserName(),
// showMaximized() and warnUncheckedFundAccounts() (see openAfterLogin).
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    static constexpr int RestartExitCode = 773;

    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // The hand-over from the login window in one call: builds the window, names the user, shows it maximised
    // and warns about the fund accounts without a bound shareholder account.
    static MainWindow *openAfterLogin(const QString &userName, const QStringList &uncheckedFundAccounts);

    void setUserName(const QString &name);
    void warnUncheckedFundAccounts(const QStringList &accounts);
    void showMonitorToast(const QString &title, const QStringList &lines);

    // Resize edges under a point in window coordinates: none for a window that fills the work area of its
    // screen, else the band of borderWidth pixels along the edges (corners first).
    Qt::Edges resizeEdgesAt(const QPoint &pos) const;

    SliderWindow *sliderWindow() const { return widget_main; }
    SettingWidget *settingWidget() const { return m_settingWidget; }
    StatusLabel *tradeLamp() const { return label_status_jiaoyizhandian; }
    StatusLabel *quoteLamp() const { return label_status_hangqing; }
    QTimer *lampTimer() const { return m_lampTimer; }
    QString stickerText() const { return m_stickerText; }
    QMap<qlonglong, QString> monitorMessages() const { return m_monitorMessages; }
    QStringList diagnosisLines() const { return m_diagnosisLines; }
    QMap<QString, qlonglong> lastDiagnosisStamps() const { return m_lastDiagnosisStamps; }
    bool isKickOffShowing() const { return kickOffShowing; }
    // At most this many diagnosis lines are kept; the oldest go first.
    static constexpr int MaxDiagnosisLines = 200;

signals:
    void sigTradeGateDisconnected();
    void sigQuoteGateDisconnected();
    void sigT0WorkShutDown();
    void sigKeyEvent(QKeyEvent *event);
    // Toasts of the monitoring notices, for whoever watches (the toast itself goes through HVToolTips).
    void monitorToastShown(const QString &title, const QStringList &lines);

public slots:
    void slotRecvLynxoAiOnline(QVariantMap data);
    void slotRecvLynxoRaiseCutPrice(QVariantMap data);
    void slotSendLynxoCompleted();
    void on_btnMinimize_clicked();
    void on_btnMaximize_clicked();
    void on_btnClose_clicked();
    void on_kickedOff(QVariantMap data);
    void upDateConnectStatus();
    void onQuoteGateReconnectedFailed();
    void onTradeGateReconnectedFailed();
    void on_toolButton_changingPassword_clicked();
    void on_toolButton_fundAccountCheck_clicked();
    void slotToolbtnSwitchSkinClicked();
    void slotOpenFundAccountLoginDialog(QString fundAccount);
    void slotRestartApp();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildForm();
    void applySkinStyle();
    void initSkinMenu(QToolButton *button);
    void onSkinAction(QAction *action);
    bool updateSticker(const QVariantMap &data);
    QString skinImage(const QString &file) const;
    bool inTitleBar(const QPoint &globalPos) const;
    bool handleFrameMouse(QObject *watched, QEvent *event);

    bool kickOffShowing = false;
    bool reloginAsked = false; // a login on the renewed trade link has been asked for
    bool dragging = false;
    QPoint dragPos;
    LoginModuleControllor *loginController = nullptr;
    QTimer *m_lampTimer = nullptr;
    QThread *tradeReconnectThread = nullptr;
    QThread *quoteReconnectThread = nullptr;
    SettingWidget *m_settingWidget = nullptr;
    bool quitWithoutAsking = false;
    QString userName;
    QMenu *skinMenu = nullptr;
    QAction *darkSkinAction = nullptr;
    QAction *lightSkinAction = nullptr;
    QActionGroup *skinActionGroup = nullptr;
    QMap<qlonglong, QString> m_monitorMessages;
    QString m_stickerText;
    QMap<QString, qlonglong> m_lastDiagnosisStamps;
    QStringList m_diagnosisLines;
    int borderWidth = 4;

    QWidget *widget_TitleBar = nullptr;
    QWidget *widget_statusBar = nullptr;
    SliderWindow *widget_main = nullptr;
    QLabel *label_TitleLogo = nullptr;
    QLabel *labelVersionType = nullptr;
    QLabel *labelVersionID = nullptr;
    QToolButton *toolButton_switchSkin = nullptr;
    QToolButton *toolButton_fundAccountCheck = nullptr;
    QToolButton *toolButton_changingPassword = nullptr;
    QComboBox *comboBox_UserName = nullptr;
    QPushButton *btnMinimize = nullptr;
    QPushButton *btnMaximize = nullptr;
    QPushButton *btnClose = nullptr;
    ScrollLineEdit *lineEdit_yuliuxinxi = nullptr;
    ScrollLineEdit *lineEdit_sticker = nullptr;
    StatusLabel *label_status_hangqing = nullptr;
    StatusLabel *label_status_jiaoyizhandian = nullptr;
};
