#pragma once

#include "MarginOrderRequests.h"
#include "confirm/AlgoOrderMessageWidget.h"
#include "confirm/OrderMessageWidget.h"

#include <TradeRecords.h>

#include <QPointer>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>

class QAbstractButton;
class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class QStackedWidget;
class QToolButton;
class SecurityTool;
class SingleQuoteShow;

namespace margindesk {

class AlgoOrderMessageWidget;
class FinancingLiabilitiesWidget;
class MarginDebtWidget;
class OrderMessageWidget;
class ParamSettingWidget1;
class SplitOrderWidget;

// The order page of the credit sides: margin buy (14) and short sell (13) split over the ticked credit accounts
// or sent from one, buying to repay securities (16), selling to repay financing (15), repaying securities
// directly (20) and, on its second page, repaying cash directly (21). The page checks the input and fills the
// requests; the confirmation dialogs send what the user confirms.
class MarginTradeWidget : public QWidget
{
    Q_OBJECT
public:
    explicit MarginTradeWidget(QWidget *parent = nullptr);
    ~MarginTradeWidget() override;

    void setSide(int side);
    void setAlgoEnabled(bool enabled);
    // Puts a unit label of fixed width at the right end inside the edit; the desk's other pages use it too.
    static QLabel *addUnitLabel(QLineEdit *edit, const QString &unit);
    bool eventFilter(QObject *watched, QEvent *event) override;

    // The check codes: 7 unknown security, 8 no account, -1 no quantity, 3 no price, 9 no protection price,
    // 10 no repay amount; 0 passes.
    int entrustInputCode();
    int algoInputCode();

    // Read access for the desk and its tests.
    int tradeSide() const { return m_tradeSide; }
    QString securityId() const { return m_securityId; }
    double basePrice() const { return m_basePrice; }
    qint64 orderQty() const { return m_orderQty; }
    int tradeUnit() const { return m_tradeUnit; }
    int priceDecimals() const { return m_priceDecimals; }
    int modelType() const { return m_modelType; }
    bool awaitingFirstPrice() const { return m_awaitingFirstPrice; }
    bool singleMode() const { return m_singleMode; }
    const QStringList &pendingAlgoOrderNos() const { return m_requests.pendingAlgoOrderNos; }
    const std::map<quint64, PendingMaxQtyQuery> &pendingMaxQtyQueries() const { return m_maxQty.pending(); }
    OrderMessageWidget *orderDialog() const;
    AlgoOrderMessageWidget *algoOrderDialog() const;
    ParamSettingWidget1 *header() const { return m_header; }
    SplitOrderWidget *splitTable() const { return m_split; }
    SingleQuoteShow *quotePanel() const { return m_quotePanel; }
    FinancingLiabilitiesWidget *financingTable() const { return m_financing; }
    MarginDebtWidget *marginDebtTable() const { return m_marginDebt; }

public slots:
    void slotOnQuotesChanged(QString buyPrice, QString sellPrice);
    void slotOnQuotesCommonClicked(QString price);
    void slotEntrustClicked();
    void slotSecurityIdChanged(QString symbol);
    void slotSecurityTextChanged(const QString &text);
    void slotQuoteUpdate(QVariantMap data);
    void slotPriceUpClicked();
    void slotPriceDownClicked();
    void slotQtyUpClicked();
    void slotQtyDownClicked();
    void slotRefreshOrderQtyBtnClicked();
    void slotAvailableRadioClicked(QAbstractButton *button);
    void slotPriceLineEditFinished();
    void slotPriceLineEdit(QString text);
    void slotQtyLineEditTextChanged(QString text);
    void slotCreditFundAccountComboCurrentIndexChanged(int index);
    void slotStockCreditTypeComboCurrentIndexChanged(int index);
    void slotOrderTypeChanged(int orderType);
    void slotOverPriceChanged(double overPrice);
    void slotModelTypeChanged(int modelType);
    void slotSingleModeStateChanged(int state);
    void slotSecurityLineEditEnterKey();
    void slotSplitOrderMaxOrderQtyChanged();
    void slotCreateAlgoInstanceResult(QVariantMap data);
    void slotMaxOrderUpdate(QVariantMap data);
    void slotSplitOrderCheckFundAccoutChanged();
    // The direct cash repay page.
    void slotDirectRepayBtnClicked();
    void slotRepayFundAccountComboBoxIndexChanged(int index);
    void slotRefreshNeedRepayBtnClicked();
    void slotRepayMoneyUpBtnClicked();
    void slotRepayMoneyDownBtnClicked();
    void slotRepayMoneyTextChanged(QString text);
    void slotUpdateFund(QVariantMap data);
    void slotUpdateMarginFund(QVariantMap data);

private:
    // The code edit the side shows: the collateral move's own row, else the header's.
    QString typedCode() const;
    // Drops the security for a code the look-up does not know: no book, price or maximum of the last one stays.
    void forgetSecurity(const QString &code);
    void stepQty(bool up); // the "+" and "-" of the total quantity
    // Form and settings (MarginTradeWidgetForm.cpp).
    void buildForm();
    QWidget *buildOrderPage();
    QWidget *buildRepayPage();
    void initWidget();
    void fillCreditAccounts(QComboBox *combo);

    bool securityInfo(TSMdcSecurityInfoField &info) const;
    void applyTradeSide(int oldSide);
    void clearInputs();
    void calculateBasePrice();
    void showBasePrice();
    void priceChangedByUser();
    void showOrderQty();
    void updateEstimateValue();
    void takeSplitRatioQty();
    void leaveRatioMode(bool touchSplitTable);
    void setPriceEditable(bool enabled);
    // The price caption and whether the price takes input, by market and offer type, in the normal mode.
    void applyPriceRow(const TSMdcSecurityInfoField &info);
    void showNeedReturn();
    QString currentCreditAccount() const;
    void queryMaxOrderQty(const QString &fundAccount);
    bool isSplitSide() const { return m_tradeSide == 13 || m_tradeSide == 14; }

    // Placing an order.
    bool reportCheck(int code, bool algoPath);
    void showMessage(const QString &text);
    MarginOrderInputs inputs() const;
    void placeAlgoTasks();
    void placeOrders();
    void onOrderDialogClosed();
    void onAlgoDialogClosed();

    // Repay page and keys (MarginTradeWidgetRepay.cpp).
    void showRepayAccount();
    void moveFocus(QObject *from, bool forward);

    SingleQuoteShow *m_quotePanel = nullptr;
    int m_tradeSide = 1;
    QString m_securityId;
    SecurityTool *m_securityTool = nullptr;
    int m_priceDecimals = 3;
    double m_basePrice = 0;
    qint64 m_orderQty = 0;
    int m_tradeUnit = 100;
    int m_orderType = 2;
    double m_overPrice = 0;
    QPointer<OrderMessageWidget> m_orderDialog;
    QPointer<AlgoOrderMessageWidget> m_algoOrderDialog;
    QStringList m_algoDialogOrderNos; // the task numbers of the open algo confirmation
    int m_modelType = 1;
    QButtonGroup *m_ratioButtons = nullptr;
    QObject *m_lastFocusIn = nullptr;
    QObject *m_lastPressed = nullptr;
    bool m_awaitingFirstPrice = true;
    MaxQtyQueryBook m_maxQty;
    MarginOrderRequests m_requests;
    bool m_singleMode = false;
    int m_splitUnit = 4;
    QLabel *m_qtyUnitLabel = nullptr;
    QLabel *m_maxQtyUnitLabel = nullptr;

    // The form.
    QSplitter *m_splitter = nullptr;
    QStackedWidget *m_paramStack = nullptr;
    QStackedWidget *m_lowerStack = nullptr;
    ParamSettingWidget1 *m_header = nullptr;
    QWidget *m_securityRow = nullptr;
    QLineEdit *m_securityEdit = nullptr;
    QWidget *m_creditAccountRow = nullptr;
    QComboBox *m_creditAccountCombo = nullptr;
    QWidget *m_stockCreditTypeRow = nullptr;
    QComboBox *m_stockCreditTypeCombo = nullptr;
    QWidget *m_needReturnRow = nullptr;
    QLineEdit *m_needReturnEdit = nullptr;
    QWidget *m_priceRow = nullptr;
    QLabel *m_priceText = nullptr;
    QLineEdit *m_priceEdit = nullptr;
    QToolButton *m_priceDown = nullptr;
    QToolButton *m_priceUp = nullptr;
    QLabel *m_maxQtyText = nullptr;
    QLineEdit *m_maxQtyEdit = nullptr;
    QPushButton *m_refresh = nullptr;
    QWidget *m_ratioRow = nullptr;
    QLineEdit *m_qtyEdit = nullptr;
    QToolButton *m_qtyDown = nullptr;
    QToolButton *m_qtyUp = nullptr;
    QLabel *m_chineseQty = nullptr;
    QLabel *m_estimate = nullptr;
    QWidget *m_quoteBox = nullptr;
    QPushButton *m_entrust = nullptr;
    SplitOrderWidget *m_split = nullptr;
    FinancingLiabilitiesWidget *m_financing = nullptr;
    MarginDebtWidget *m_marginDebt = nullptr;
    // The repay page.
    QComboBox *m_repayAccountCombo = nullptr;
    QLineEdit *m_repayAvailableEdit = nullptr;
    QLineEdit *m_directNeedReturnEdit = nullptr;
    QPushButton *m_refreshNeedRepay = nullptr;
    QLineEdit *m_repayMoneyEdit = nullptr;
    QToolButton *m_repayMoneyDown = nullptr;
    QToolButton *m_repayMoneyUp = nullptr;
    QPushButton *m_repayButton = nullptr;
};

} // namespace margindesk
