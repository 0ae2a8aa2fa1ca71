#pragma once

#include <HVCommonDialog.h>

#include <QDateTime>

#include <functional>

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTimeEdit;
class QTimer;
class QVBoxLayout;
class SwitchButton;
class T0ParamWidget;
class T0WorkParamWidget;
class VersionWidget;

// The client's settings window ("系统设置"): user information, client parameters, the two T0 parameter pages and
// the version history. Every change is written to the settings file the moment its control reports it. The
// dialog also runs the daily restart monitor, which asks the host to restart the client once the chosen time of
// day has passed.
class SettingWidget : public HVCommonDialog
{
    Q_OBJECT

public:
    explicit SettingWidget(QWidget *parent = nullptr);
    ~SettingWidget() override;

    void reloadT0Params();

    // The wall clock of the restart monitor; tests inject their own. An empty function restores the real one.
    static void setClock(std::function<QDateTime()> clock);

    // Delay in milliseconds until the monitor looks again; 0 means restart now.
    int restartCheckInterval() const;
    QTimer *restartTimer() const { return monitorTimer; }
    QDateTime restartTarget() const { return target; }
    int restartTimeMs() const { return restartTime; }

    T0ParamWidget *t0ParamPage() const { return t0Param; }
    T0WorkParamWidget *t0WorkParamPage() const { return t0WorkParam; }

signals:
    void sig_paramChanged();
    void sig_t0WorkParamChanged();
    void sig_restartApp();

public slots:
    void slotBtnPasswordSettingClicked();
    void slotBtnSettingUserClicked();
    void slotBtnSettingLockScreenClicked();
    void slotBtnSettingAboutClicked();
    void slotSwitchLockScreenClicked(bool checked);
    void slotSwitchLynxeClicked(bool checked);
    void slotSwitchQuoteClicked(bool checked);
    void slotT0ParamSet();
    void on_pushButton_topSpeed_clicked();
    void on_pushButton_t0Work_clicked();
    void slotSwitchQuoteSettingClicked(bool checked);
    void slotQuoteSettingPriceChange(int indexs);
    void slotDefaultModuleChanged(int index);
    void slotSwitchAutoLoginClicked(bool checked);
    void slotSwitchAutoRestartClicked(bool checked);
    void slotRestartTimeChanged();
    void slotMonitorRestartTimeout();

private:
    QWidget *buildForm();
    void armRestartMonitor();
    void buildDefaultModuleList();
    void showPriceCombos(bool visible);

    QButtonGroup *navigationGroup = nullptr;
    QButtonGroup *t0Group = nullptr;
    VersionWidget *versionWidget = nullptr;
    SwitchButton *lockSwitch = nullptr;
    SwitchButton *lynxeSwitch = nullptr;
    SwitchButton *quoteSwitch = nullptr;
    SwitchButton *quoteSettingSwitch = nullptr;
    SwitchButton *autoLoginSwitch = nullptr;
    SwitchButton *autoRestartSwitch = nullptr;
    QTimer *monitorTimer = nullptr;
    bool autoRestart = false;
    int restartTime = 0;
    // The moment the monitor restarts the client: the restart time on the first day on which it is still
    // ahead when the monitor is armed, so a client started by the restart never restarts again that day.
    QDateTime target;

    QStackedWidget *stackedWidgetSettingContent = nullptr;
    QStackedWidget *stackedWidget_T0Param = nullptr;
    QPushButton *btnSettingUser = nullptr;
    QPushButton *btnSettingLockScreen = nullptr;
    QPushButton *btnT0ParamSet = nullptr;
    QPushButton *btnSettingAbout = nullptr;
    QPushButton *btnPasswordSetting = nullptr;
    QPushButton *pushButton_t0Work = nullptr;
    QPushButton *pushButton_swiftdesk = nullptr;
    QLineEdit *lineEditSettingUsername = nullptr;
    QLineEdit *lineEditSettingMac = nullptr;
    QLineEdit *lineEditSettingIP = nullptr;
    QComboBox *comboBox_quoteBuy = nullptr;
    QComboBox *comboBox_quoteSell = nullptr;
    QComboBox *comboBox_defaultModule = nullptr;
    QLabel *label_buyPrice = nullptr;
    QLabel *label_sellPrice = nullptr;
    QTimeEdit *timeEdit_autoRestart = nullptr;
    QVBoxLayout *vLayoutVersion = nullptr;
    T0ParamWidget *t0Param = nullptr;
    T0WorkParamWidget *t0WorkParam = nullptr;
    QWidget *lockScreenHolder = nullptr;
    QWidget *lynxeHolder = nullptr;
    QWidget *quoteHolder = nullptr;
    QWidget *quoteSettingHolder = nullptr;
    QWidget *autoLoginHolder = nullptr;
    QWidget *autoRestartHolder = nullptr;
};
