#pragma once

#include <HVCommonDialog.h>

#include <QString>

class QCheckBox;
class QKeyEvent;
class QLabel;
class QPushButton;

// The confirmation asked before the quick order panel sends an order: side, code, account, price and quantity of
// the order about to leave, answered with OK or Cancel. It sends and writes nothing itself; it only hides and
// answers, and its owner releases it.
class TradeConfirmForm : public HVCommonDialog
{
    Q_OBJECT

public:
    explicit TradeConfirmForm(QWidget *parent);
    ~TradeConfirmForm() override;

    void setOrderInfo(int side, QString code, QString account, QString quantity, QString price);
    void applyOrderInfo();

    // 1 for the buy sides, 0 for the sell sides, -1 for any other side code.
    static int buySellSideOf(int side);

signals:
    void sigSure(bool tipAgain, int buySellSide);
    void sigCancle();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private slots:
    void slotOnPushButtonOKClicked();
    void slotOnPushButtonCancelClicked();

private:
    friend class tst_TradeConfirmForm;

    struct Form
    {
        QWidget *content = nullptr;
        QLabel *label_sideText = nullptr;
        QLabel *label_securityText = nullptr;
        QLabel *label_accountNameText = nullptr;
        QLabel *label_priceText = nullptr;
        QLabel *label_quantityText = nullptr;
        QCheckBox *checkBox_confirm = nullptr;
        QPushButton *pushButton_OK = nullptr;
        QPushButton *pushButton_cancel = nullptr;
    };
    Form *ui;
    int side = 0;
    QString code;
    QString account;
    QString quantity;
    QString price;
};
