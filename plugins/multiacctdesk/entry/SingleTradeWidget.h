#pragma once

#include "OrderBuilder.h"
#include "confirm/AlgoOrderMessageWidget.h"
#include "confirm/OrderMessageWidget.h"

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

namespace multiacctdesk {

class AlgoOrderMessageWidget;
class OrderMessageWidget;
class ParamSettingWidget1;
class SplitOrderWidget;

// One side of the desk's order entry: the parameters, the security's quote, price and total quantity stepped by
// the security's tick and trading unit, and the split table that spreads the total over the ticked spot accounts.
// The Entrust action checks the input, builds one order (or algo task) per allocated account and opens the
// confirmation that sends them.
class SingleTradeWidget : public QWidget
{
    Q_OBJECT

public:
    explicit SingleTradeWidget(QWidget *parent = nullptr);
    ~SingleTradeWidget() override;

    void setSide(int side);
    void selectSecurity(QString fundAccount, QString securityId, QString sideText, double price);
    void reloadFundAccounts();
    void setAlgoModeAvailable(bool available);
    bool eventFilter(QObject *watched, QEvent *event) override;

    int validateOrder();
    int checkOrderInput();
    int validateAlgoOrder();
    void buildOrderList(QList<TSSingleEntrustField> &orders);
    TSSingleEntrustField makeEntrustRecord(QString fundAccount, double quantity);
    void buildAlgoTaskList(QList<TSAlgoTaskField> &tasks);
    TSAlgoTaskField makeAlgoTaskRecord(QString fundAccount, double quantity, int batchNo);

    // Read access for the desk, its tests and pictures.
    int side() const { return m_side; }
    QString securityId() const { return m_securityId; }
    double price() const { return m_price; }
    qint64 totalQty() const { return m_totalQty; }
    int tradeUnit() const { return m_tradeUnit; }
    int priceDecimals() const { return m_priceDecimals; }
    int offerType() const { return m_offerType; }
    bool awaitingPrice() const { return m_awaitingPrice; }
    const QStringList &pendingAlgoOrderNos() const { return m_pending.numbers(); }
    OrderMessageWidget *orderDialog() const { return m_orderDialog; }
    AlgoOrderMessageWidget *algoOrderDialog() const { return m_algoOrderDialog; }
    ParamSettingWidget1 *paramSetting() const { return m_params; }
    SplitOrderWidget *splitOrder() const { return m_split; }
    SingleQuoteShow *quoteShow() const { return m_quoteShow; }

public slots:
    void slotOnQuotesCommonClicked(QString price);
    void slotQuoteUpdate(QVariantMap data);
    void slotCreateAlgoInstanceResult(QVariantMap data);
    void slotOrderTypeChanged(int orderType);
    void slotOverPriceChanged(double overPrice);
    void slotModelTypeChanged(int modelType);
    void slotSingleModeStateChanged(int state);
    void slotSecurityIdChanged(QString symbol);
    void slotSecurityTextChanged(const QString &text);
    void slotSecurityLineEditEnterKey();
    void slotFundChanged();
    void slotPositionChanged();
    void slotSplitOrderCheckFundAccoutChanged();
    void slotFundAccountComboBoxChanged(int index);
    void slotAvailableRadioClicked(QAbstractButton *button);
    void slotRefreshMaxOrderQtyBtnClicked();
    void slotPriceUpClicked();
    void slotPriceDownClicked();
    void slotQtyUpClicked();
    void slotQtyDownClicked();
    void slotPriceLineEdit(QString text);
    void slotPriceLineEditFinished();
    void slotQtyLineEditTextChanged(QString text);
    void slotEntrustClicked();
    void slotOnQuotesChanged(QString buyPrice, QString sellPrice);

private:
    // Drops the security for a code the look-up does not know: no book, price or maximum of the last one stays.
    void forgetSecurity(const QString &code);
    void stepQty(bool up); // the "+" and "-" of the total quantity
    void buildForm();
    void readSettings();
    void fillFundAccountCombo();
    bool securityInfo(TSMdcSecurityInfoField &info) const;
    bool isRepo() const;
    double quotePrice() const;
    void pushAndShowPrice();
    void showPrice();
    void showTotal();
    void refreshEstimate();
    void syncRatioTotal();
    void leaveRatioMode();
    void setPriceEditable(bool enabled);
    // The price caption and whether the price takes input, by market and offer type, in the normal mode.
    void applyPriceRow(const TSMdcSecurityInfoField &info);
    void showMessage(const QString &text);
    OrderInput orderInput() const;
    OrderContext orderContext() const;
    QString stockAccountOf(const QString &fundAccount) const;
    void onOrderDialogClosed();
    void onAlgoDialogClosed();

    SingleQuoteShow *m_quoteShow = nullptr;
    int m_side = 1;
    QString m_securityId;
    int m_priceDecimals = 3;
    double m_price = 0;
    qint64 m_totalQty = 0;
    int m_tradeUnit = 100;
    int m_offerType = 2;
    double m_overPrice = 0;
    QPointer<OrderMessageWidget> m_orderDialog;
    QPointer<AlgoOrderMessageWidget> m_algoOrderDialog;
    int m_modeType = 1;
    QButtonGroup *m_availableGroup = nullptr;
    QObject *m_lastFocusedEdit = nullptr;
    QObject *m_lastPressedObject = nullptr;
    PendingAlgoOrders m_pending;
    QStringList m_algoDialogOrderNos; // the tasks of the open algo confirmation
    bool m_awaitingPrice = true;
    vexentry::SingleModeSpacer m_singleModeSpacer;
    int m_splitUnit = 4;
    QLabel *m_qtyUnitLabel = nullptr;
    QStringList m_repoCodes;

    QVBoxLayout *m_topLayout = nullptr;
    QSplitter *m_splitter = nullptr;
    ParamSettingWidget1 *m_params = nullptr;
    QLabel *m_buyAvailable = nullptr;
    QLabel *m_sellAvailable = nullptr;
    QLabel *m_fund = nullptr;
    QLabel *m_totalMarket = nullptr;
    QLabel *m_totalAsset = nullptr;
    QWidget *m_fundAccountRow = nullptr;
    QComboBox *m_fundAccountCombo = nullptr;
    QLabel *m_priceText = nullptr;
    QLineEdit *m_priceEdit = nullptr;
    QToolButton *m_priceDown = nullptr;
    QToolButton *m_priceUp = nullptr;
    QLabel *m_maxQtyText = nullptr;
    QLineEdit *m_maxQtyEdit = nullptr;
    QLabel *m_maxQtyUnit = nullptr;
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

} // namespace multiacctdesk
