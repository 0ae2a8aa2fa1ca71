#pragma once

#include "T0SettingPage.h"

class QCheckBox;
class QRadioButton;

// The "T0设置" page: hot keys, display options, prompts, default quantities and per-security defaults of the T0
// trade windows, stored in the group "t0workpara". The stored keys and the save signal are its whole contract.
class T0WorkParamWidget : public T0SettingPage
{
    Q_OBJECT

public:
    explicit T0WorkParamWidget(QWidget *parent = nullptr);

    // Re-reads the settings file into the page; unsaved changes, hot keys included, are dropped.
    void reloadParams();

    int transationShowValue() const { return transationShow; }
    int popupValue() const { return popup; }

    bool eventFilter(QObject *watched, QEvent *event) override;
    QString hotKeyText(int index) const override;

signals:
    void sig_T0WorkParamChanged();

public slots:
    void slotTenQuoteShow(bool checked);
    void slotFiveQuoteShow(bool checked);
    void slotOtherSettingPointOut(bool checked);
    void slotOtherSettingNoPointOut(bool checked);
    void slotShowEntrust(int state);
    void slotShowDeal(int state);
    void slotPushButtonSaveClicked();
    void slotPushButtonRestoreClicked();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void fillSettingTable() override;

private:
    void buildForm();
    void loadParams();
    void showParams();
    void loadQuantitySettings();
    void resetQuantitySettings();

    QMap<int, int> actionValues;
    int quoteShow = 0;
    int transationShow = 0;
    int popup = 0;

    QCheckBox *checkBox_quote = nullptr;
    QCheckBox *checkBox_entrust = nullptr;
    QCheckBox *checkBox_deal = nullptr;
    QRadioButton *radioButton_pointOut = nullptr;
    QRadioButton *radioButton_noPointOut = nullptr;
    QList<QLineEdit *> quantityEdits; // in the order mrgdje, mrgdslHU, mcgdslHU, mrgdslShen, mcgdslShen
};
