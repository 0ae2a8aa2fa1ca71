#pragma once

#include "T0SettingPage.h"

class QButtonGroup;
class QCheckBox;
class QLabel;
class QRadioButton;

// The "快手设置" page: hot keys, order-entry options, default quantities and the per-security defaults of the
// quick order desk, stored in the group "t0para". The page only stores them; the desk reads them when a save
// is announced.
class T0ParamWidget : public T0SettingPage
{
    Q_OBJECT

public:
    explicit T0ParamWidget(QWidget *parent = nullptr);

    // Reloads everything from the settings file into the existing page; rows are neither added nor removed.
    void reloadParams();

    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void sig_paramChanged();

public slots:
    void on_pushButton_save_clicked();
    void on_pushButton_restore_clicked();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildForm();
    void loadParams();
    void showParams();
    QMap<int, int> storedHotKeys() const;

    qint64 maxwtsl = 2000;
    int zdsxjg = 0;
    int yxmmgp = 1;
    int tradeTip = 1;
    int cancelLock = 0;
    int zdsxkwtsl = 1;
    int swjgzjfswt = 1;
    int bljgxsws = 2;
    double mrgdje = 0;
    long mrgdsl = 500;
    long mcgdsl = 500;
    double stepprice = 0.01;
    QMap<int, int> hotKeyValues; // action id -> stored index, -1 until loaded

    QLineEdit *maxWtsl_textEdit = nullptr;
    QLineEdit *blxsws_textEdit = nullptr;
    QLineEdit *mrje_textEdit = nullptr;
    QLineEdit *mrmrz_textEdit = nullptr;
    QLineEdit *mcmrz_textEdit = nullptr;
    QLineEdit *priceStep_textEdit = nullptr;
    QLineEdit *mrmrzShen_textEdit = nullptr;
    QLineEdit *mcmrzShen_textEdit = nullptr;
    QCheckBox *freshJG_checkBox = nullptr;
    QCheckBox *tradeStock_checkBox = nullptr;
    QCheckBox *checkBox_tipAgain = nullptr;
    QCheckBox *checkBox_CancelLock = nullptr;
    QCheckBox *freshWtsl_checkBox = nullptr;
    QCheckBox *wtjgEnter_checkBox = nullptr;
    QRadioButton *radioButton_huHand = nullptr;
    QRadioButton *radioButton_huPice = nullptr;
    QRadioButton *radioButton_shenHand = nullptr;
    QRadioButton *radioButton_shenPice = nullptr;
    QButtonGroup *huGroup = nullptr;
    QButtonGroup *shenGroup = nullptr;
};
