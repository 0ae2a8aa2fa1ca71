#pragma once

#include "confirm/AlgoOrderMessageWidget.h"
#include "confirm/OrderMessageWidget.h"
#include "entry/MarginOrderRequests.h"

#include <OrderEntryKit.h>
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
class QToolButton;
class QVBoxLayout;
class SingleQuoteShow;

namespace margindesk {

class AlgoOrderMessageWidget;
class OrderMessageWidget;
class ParamSettingWidget1;
class SplitOrderWidget;

// The collateral order page of the credit accounts: side 1 buys securities as collateral, side 2 sells them.
// The total quantity is spread over the ticked credit accounts by the split table; placing an order opens one
// confirmation with a request per account that got a quantity.
class SingleTradeWidget : public QWidget
{
    Q_OBJECT
public:
    explicit SingleTradeWidget(QWidget *parent = nullptr);
    ~SingleTradeWidget() override;

    void setSide(int side);
    void setAlgoEnabled(bool enabled);
    void selectSecurity(QString fundAccount, QString securityId, QString side, double price);
    bool eventFilter(QObject *watched, QEvent *event) override;

    // The check code of a normal order: 7 unknown security, -1 no quantity, 3 no price, 9 no protection price,
    // 8 no account with a quantity, 2 go on.
    int entrustInputCode();
    int checkEntrustInput();
    int checkAlgoInput();
    TSSingleEntrustField buildEntrustField(QString fundAccount, double qty);
    QList<TSSingleEntrustField> buildSplitEntrustFields();
    TSAlgoTaskField buildAlgoTaskField(QString fundAccount, double qty, int batchNo);
    QList<TSAlgoTaskField> buildSplitAlgoTaskFields();

    // Read access for the desk and its tests.
    int tradeSide() const { return m_tradeSide; }
    QString securityId() const { return m_securityId; }
    double basePrice() const { return m_basePrice; }
    qint64 orderQty() const { return m_orderQty; }
    int tradeUnit() const { return m_tradeUnit; }
    int priceDecimals() const { return m_priceDecimals; }
    bool awaitingFirstPrice() const { return m_awaitingFirstPrice; }
    const QStringList &pendingAlgoOrderNos() const { return m_requests.pendingAlgoOrderNos; }
    OrderMessageWidget *orderDialog() const { return m_orderDialog; }
    AlgoOrderMessageWidget *algoOrderDialog() const { return m_algoOrderDialog; }
    ParamSettingWidget1 *header() const { return m_header; }
    SplitOrderWidget *splitTable() const { return m_split; }
    SingleQuoteShow *quotePanel() const { return m_quotePanel; }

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
    void slotRefreshMaxOrderQtyBtnClicked();
    void slotAvailableRadioClicked(QAbstractButton *button);
    void slotPriceLineEditFinished();
    void slotPriceLineEdit(QString text);
    void slotQtyLineEditTextChanged(QString text);
    void slotFundAccountComboBoxChanged(int index);
    void slotOrderTypeChanged(int orderType);
    void slotOverPriceChanged(double overPrice);
    void slotModelTypeChanged(int modelType);
    void slotSingleModeStateChanged(int state);
    void slotSecurityLineEditEnterKey();
    void slotFundChanged();
    void slotMarginFundChanged();
    void slotSplitOrderCheckFundAccoutChanged();
    void slotSplitOrderMaxOrderQtyChanged();
    void slotCreateAlgoInstanceResult(QVariantMap data);

private:
    void stepQty(bool up); // the "+" and "-" of the total quantity
    void buildForm();
    void readSettings();
    void fillFundAccounts();
    bool securityInfo(TSMdcSecurityInfoField &info) const;
    void calculateBasePrice();
    void applyPrice();
    void showBasePrice();
    void showOrderQty();
    void updateEstimateValue();
    void takeSplitRatioQty();
    void leaveRatioMode(bool touchSplitTable);
    void setPriceEditable(bool enabled);
    // The price caption and whether the price takes input, by market and offer type, in the normal mode.
    void applyPriceRow(const TSMdcSecurityInfoField &info);
    void moveFocus(QObject *from, bool forward); // the key goes to the focused one
    void showMessage(const QString &text);
    void onOrderDialogClosed();
    void onAlgoDialogClosed();
    MarginOrderInputs inputs() const;

    SingleQuoteShow *m_quotePanel = nullptr;
    int m_tradeSide = 1;
    QString m_securityId;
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
    QObject *m_lastFocusedEdit = nullptr;
    QObject *m_lastPressedEdit = nullptr;
    bool m_awaitingFirstPrice = true;
    vexentry::SingleModeSpacer m_singleModeSpacer;
    int m_splitUnit = 4;
    QLabel *m_qtyUnitLabel = nullptr;
    QStringList m_reverseRepoCodes;
    QLabel *m_maxQtyUnitLabel = nullptr;
    MarginOrderRequests m_requests;

    QVBoxLayout *m_topLayout = nullptr;
    QSplitter *m_splitter = nullptr;
    ParamSettingWidget1 *m_header = nullptr;
    QWidget *m_fundAccountRow = nullptr;
    QComboBox *m_fundAccountCombo = nullptr;
    QLabel *m_priceText = nullptr;
    QLineEdit *m_priceEdit = nullptr;
    QToolButton *m_priceDown = nullptr;
    QToolButton *m_priceUp = nullptr;
    QWidget *m_availableRow = nullptr;
    QLineEdit *m_availableEdit = nullptr;
    QWidget *m_quotaRow = nullptr;
    QLineEdit *m_quotaEdit = nullptr;
    QLabel *m_maxQtyText = nullptr;
    QLineEdit *m_maxQtyEdit = nullptr;
    QPushButton *m_refresh = nullptr;
    QLineEdit *m_qtyEdit = nullptr;
    QToolButton *m_qtyDown = nullptr;
    QToolButton *m_qtyUp = nullptr;
    QLabel *m_chineseQty = nullptr;
    QLabel *m_estimate = nullptr;
    QWidget *m_quoteBox = nullptr;
    QPushButton *m_entrust = nullptr;
    SplitOrderWidget *m_split = nullptr;
};

} // namespace margindesk
