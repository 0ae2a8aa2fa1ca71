#pragma once

#include <QuoteApiRecords.h>
#include <TradeRecords.h>

#include <QFont>
#include <QMainWindow>
#include <QPoint>
#include <QString>
#include <QStringList>

class CodeArea;
class HalvaneUpdateService;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QThread;
class QuoteService;
class SecurityInfoCachingService;
class UserLoginService;

// The client's first window. Building it starts the four service workers (login, quote login, security-list
// cache, update check), reads the login settings and sets up and connects the trade session. The plug-ins are
// loaded once the window has first been painted, so that the trader sees it without waiting for them, and in any
// case before the first login request goes out. A login attempt checks the fields, waits for the gateway link, logs in
// on the login service's thread and, on success, starts the quote login, keeps the password digest, hands over to the
// main window (sigLoginDone) and hides itself. It lives until the end of the program because it owns the workers.
class UserLoginView : public QMainWindow
{
    Q_OBJECT

public:
    // `programDir` defaults to the application folder; `builtInTradeHost` is the trade host a fresh settings file
    // names (the defaults writer's), whose port is always 18092.
    explicit UserLoginView(
        QWidget *parent = nullptr, const QString &programDir = QString(), const QString &builtInTradeHost = QString());
    ~UserLoginView() override;

    bool isLoggedIn() const { return loggedIn; }
    // Fills the name and password fields and presses the login button, as a user would: for unattended runs.
    void loginAs(const QString &userName, const QString &password);
    bool isUserNameValid() const;
    bool isPasswordValid() const;
    void showLoginTip(const QString &text, bool isError);
    void showTip(const QString &text, bool isError);

    void readFromConfig();
    bool checkSecurityInfoUpdated(const QString &updateTime);
    void writeConfig(const QString &key, const QString &value);

    // Loads the plug-ins now unless that is done already.
    void ensurePluginsLoaded();
    bool arePluginsLoaded() const { return pluginsDone; }

    UserLoginService *userLoginService() const { return loginService; }
    HalvaneUpdateService *updateService() const { return updateCheck; }

    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void sigInitLogin(QString ip, QString port, QString url);
    void sigInitQuote(QString ip, QString port, QString url);
    void sigSecurityInfoUpdated(bool updated);
    void sigConnect();
    void sigRequestLogin(TSLoginParamField param, TSLoginReplyField reply);
    void sigQuoteRequestLogin(SMDLoginReq req);
    void sigUnderLinkConnectStatus();
    void sigUpdateCheck();
    // The login succeeded: the main window takes over from here. The start-up code connects it.
    void sigLoginDone(QString userName, QStringList uncheckedFundAccounts);

public slots:
    void onSecurityInfoCachingSucceeded();
    void terminateHalvaneKal(QStringList list);
    // An earlier update was cut short: asks once, then has the updater finish it and ends the client.
    void finishInterruptedUpdate();
    void on_codeArea_clicked();
    void on_pushButton_reset_clicked();
    void on_pushButton_sure_clicked();
    void on_passwordEdittingFinished();
    void on_passwordEditting();
    void on_replyLogin(bool bSucceed, int model, QString strFinalResult, QStringList uncheckedFundAccounts);
    void on_userNameEdittingFinished();
    void on_userNameEditting();
    void on_identifyCodeEdittingFinished();
    void on_identifyCodeEditting();
    void on_underlyingLinkConnectSucceed(bool ok);
    void on_linkStatueUpdate(bool bLink);
    void on_pushButton_close_clicked();
    void on_rememberPassword_clicked(bool bChecked);
    void on_autoLogin_clicked(bool bChecked);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void buildForm();
    void startWorker(QThread *&thread, QObject *service);
    void loadPlugins();
    void saveLoginInfo(const QString &userName, const QString &password, int loginType);
    void accept();
    void reject(const QString &text);
    void setLoginButtonEnabled(bool enabled);
    void showPrompt(QLineEdit *field, const QString &prompt);
    // Runs an update question box; returns its result code.
    int askUpdate(const QString &text);
    void endForUpdate();
    // Starts the updater beside the program and ends the client; says so when it cannot be started.
    void startUpdater(const QStringList &arguments);

    // The form (object names as the designer gave them).
    QFrame *frame_backgroundPic = nullptr;
    QLabel *label_companyLogo = nullptr;
    QLabel *label_softwareName = nullptr;
    QLabel *labelVersionType = nullptr;
    QLabel *labelVersionID = nullptr;
    QWidget *widget = nullptr;
    QPushButton *pushButton_close = nullptr;
    QLineEdit *lineEdit_userName = nullptr;
    QLineEdit *lineEdit_password = nullptr;
    QWidget *widget_identifyCode = nullptr;
    QLineEdit *lineEdit_identifyCode = nullptr;
    CodeArea *widget_codeArea = nullptr;
    QWidget *widget_loginWay = nullptr;
    QLabel *label = nullptr;
    QComboBox *comboBoxLoginWay = nullptr;
    QLabel *label_2 = nullptr;
    QWidget *widget_loginSetting = nullptr;
    QCheckBox *checkBox_rememberPassword = nullptr;
    QCheckBox *checkBox_autoLogin = nullptr;
    QPushButton *pushButton_sure = nullptr;
    QPushButton *pushButton_reset = nullptr;
    QLabel *label_loginTipPic = nullptr;
    QLabel *label_loginTip = nullptr;
    QWidget *widget_3 = nullptr;
    QLabel *label_trade_LI = nullptr;

    QString programDir;
    QString builtInTradeHost;
    QFont font;
    QString version;
    QString serverIp;
    QString serverPort;
    QString serverUrl;
    QString savedUserName;
    QString savedPassword;
    bool rememberPassword = false;
    bool autoLogin = false;
    bool lockScreen = true;
    bool lynxe = false;
    bool prf = false;
    bool quote = false;
    QString quoteIp;
    QString quotePort;
    QThread *loginThread = nullptr;
    QThread *quoteThread = nullptr;
    UserLoginService *loginService = nullptr;
    QuoteService *quoteService = nullptr;
    QThread *cacheThread = nullptr;
    SecurityInfoCachingService *cacheService = nullptr;
    QThread *updateThread = nullptr;
    HalvaneUpdateService *updateCheck = nullptr;
    bool loggedIn = false;
    bool dragging = false;
    bool pluginsDone = false;
    bool pluginsQueued = false;
    QPoint dragOffset;
    bool fundAccountMode = false;
    QString creditPrefixes;
};
