/*
 * Declares the order panel's widget pointers, which setupUi fills and the panel's code then uses
 * directly. The struct neither owns nor deletes what it points to.
 */
#pragma once

class QComboBox;
class QFrame;
class QGridLayout;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTableWidget;
class QWidget;

// The widgets of the order panel, built in code with the object names the skin's style sheets address.
struct EntrustForm
{
    // The pointers are null until setupUi has run. Afterwards the widgets belong to the panel's
    // parent tree and go away with it, so they must not be used longer than the panel.
    QWidget *widget_swiftdesk = nullptr;
    QWidget *widget_account = nullptr;
    QLabel *label_6 = nullptr;
    QComboBox *comboBox_fundAccountId = nullptr;
    // label_fundName1 to label_fundName3 are captions; label_shFund, label_szFund and label_fund3
    // beside them show the values.
    QLabel *label_fundName1 = nullptr;
    QLabel *label_shFund = nullptr;
    QLabel *label_fundName2 = nullptr;
    QLabel *label_szFund = nullptr;
    QLabel *label_fundName3 = nullptr;
    QLabel *label_fund3 = nullptr;
    QGridLayout *gridLayout_2 = nullptr;
    QFrame *frame_buyTitle = nullptr, *frame_buyInfo = nullptr;
    QFrame *frame_sellTitle = nullptr, *frame_sellInfo = nullptr;
    QFrame *frame_unfinishedTitle = nullptr, *frame_unfinishedInfo = nullptr;
    QFrame *frame_finishedTitle = nullptr, *frame_finishedInfo = nullptr;
    QLabel *label_buy = nullptr, *label_sell = nullptr, *label_8 = nullptr, *label_9 = nullptr;
    QTableWidget *tableWidget_entrust = nullptr;
    QTableWidget *tableWidget_tran = nullptr;
    // Buy column.
    QLineEdit *lineEdit_zqdm = nullptr;
    // Shows the security name, in the row under the code input.
    QLabel *labelSecurityCode_buy = nullptr;
    QRadioButton *radioButton_buy = nullptr, *radioButton_marginBuy = nullptr, *radioButton_repayBuy = nullptr;
    QLineEdit *lineEdit_wtjg = nullptr;
    QLineEdit *lineEdit_wtsl = nullptr;
    // Sits to the right of the quantity input, not in the price row.
    QLabel *label_buyPice = nullptr;
    QLabel *labelAvaliable_buy = nullptr;
    // Captions by grid row: 0 code, 1 name, 2 side, 3 price, 4 quantity, 5 maximum.
    QLabel *buyRowLabels[6] = {};
    // Sell column.
    QLineEdit *lineEdit_zqdm2 = nullptr;
    QLabel *labelSecurityCode_sell = nullptr;
    QRadioButton *radioButton_sell = nullptr, *radioButton_marginSell = nullptr, *radioButton_repaySell = nullptr;
    QLineEdit *lineEdit_wtjg2 = nullptr;
    QLineEdit *lineEdit_wtsl2 = nullptr;
    QLabel *label_sellPice = nullptr;
    QLabel *labelAvaliable_sell = nullptr;
    QLabel *sellRowLabels[6] = {};
    // The book of the current security beside the entry columns.
    QWidget *widget_quote = nullptr;

    // Meant for one call on a panel without a layout, since it installs its own.
    void setupUi(QWidget *panel);
};
