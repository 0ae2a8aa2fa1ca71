#pragma once

#include "EntrustForm.h"
#include "EntrustOrderTables.h"
#include "EntrustParams.h"
#include "OrderTicket.h"

#include <QuoteRecords.h>
#include <VexBusinessRecords.h>

#include <QEvent>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPair>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <QWidget>

#include <cstdint>

class AgwEntrust;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QMenu;
class QTableWidget;
class QThread;
class QTimer;
class SecurityTool;
class SingleQuoteShow;
class TradeConfirmForm;

// The quick order panel: one fund account, one security shown in a buy and a sell column, the open orders and
// the finished ones of this desk. Orders go out from the keyboard through the engine AgwEntrust, which runs on a
// thread of its own. Its trading parameters are the members of EntrustParams; the tables' rows and the checks of
// an order are EntrustOrderTables and OrderTicket; the rest is split by concern over EntrustWidget*.cpp.
class EntrustWidget : public QWidget, private EntrustParams
{
    Q_OBJECT

public:
    explicit EntrustWidget(QWidget *parent = nullptr);
    ~EntrustWidget() override;

    // Reads the trading parameters and hot keys of the group "t0para", writing the defaults of missing keys.
    void loadT0Params();

signals:
    void sig_SingleEntrustReq(int market_id, int mmfx, QString zqdm, QString wtjg, QString wtsl);
    void sig_cancelOrder(int market_id, QString orderNo);
    void sig_cancelAllOrder(QVariant lockEntrust, int cancelLock);
    // labelsOnly: asked again on a push; the answer leaves the quantity field as the trader has it.
    void sig_reqMaxEntrust(int market_id, int mmfx, QString zqdm, QString wtjg, int bussiness_type, bool labelsOnly);
    void sig_queryFund();
    void sig_changeFundAccountId(QString fundAccount);
    void sig_queryAllOrder();
    void sig_agwNewTimer();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private slots:
    void on_comboBox_fundAccountId_currentIndexChanged(int index);
    void SlotSecurityIdBuyChanged(QString security_id);
    void SlotSecurityIdSellChanged(QString security_id);
    void SlotFundUpdate(double sh, double sz);
    void SlotCreditFundUpdate(double available, double margin, double frozen);
    void SlotUpdateQuoteInfo(QVariantMap quote_info);
    void SlotMaxOrderUpdated(int64_t client_seq_id);
    // A query the engine could not hand over, or one out when the link dropped: no answer is coming.
    void SlotMaxOrderUnanswered(int side, QString securityCode, int marketCode);
    void SlotAgwAccountChanged();
    void SlotBuyRadioButtonToggled(int id, bool checked);
    void SlotSellRadioButtonToggled(int id, bool checked);
    void SlotParamChanged();
    void SlotTradePush();
    void SlotAllOrderUpdate();
    void SlotShareUpdateData(QVariantMap map);
    void SlotShareUpdateData();
    void SlotDealUpdateData(QVariantMap map);
    void SlotDealUpdateData();
    void slotTradeConfirm(bool tipAgain, int buySellSide);
    void SlotDeleteTradeConfirm();
    void SlotClosePosition();
    void SlotCloseDeal();

private:
    friend class tst_EntrustWidget;
    friend class EntrustWidgetProbe;

    // The panel's widgets by column.
    QLineEdit *codeField(int side) const;
    QLineEdit *priceField(int side) const;
    QLineEdit *quantityField(int side) const;
    QLabel *maxLabel(int side) const;

    // Account, funds and settings (EntrustWidget.cpp).
    void updateAccountTypeView();
    void convertBondUnits();
    void openPositionPopup();
    void openDealPopup();

    // Proposals of price and quantity (EntrustWidgetProposals.cpp): the chosen security, the prices of its first
    // quote, the maximum quantities the counter answers and the quantity proposed from them.
    void securityChosen(int side, const QString &key);
    void subscribeQuote(int dataKind, int subscriptionType);
    void clearEntryFields();
    // Drops the chosen security (a code the look-up does not know was entered): names, proposals, the book.
    void forgetSecurity(const QString &key);
    void onCodeEdited(int side, const QString &text);
    void fillPriceFromMemory(int side);
    // Asks the counter for the side's maximum; false when no query went out (no security, no price).
    bool requestMaxQuantity(int side, bool useMemory, bool labelsOnly = false);
    void showMaxQuantity(int side, int64_t maximum, bool labelsOnly = false);
    int64_t toDisplayQuantity(const QString &key, int64_t quantity) const;
    QPair<int, int> pricePartRange(QLineEdit *field) const;
    void selectPricePart(int side);

    // The sending road (EntrustWidgetSending.cpp): checks, confirmation, split.
    void refuse(const QString &text);
    OrderTicket::Check checkTicket(int column, OrderTicket &ticket);
    // Return in a quantity field (or the maximum-quantity answer after Return in a price field).
    void sendDecision(int column);
    void openTradeConfirm(const OrderTicket &ticket);
    void checkAndSendOrder(int column);
    void emitOrder(const OrderTicket &ticket);
    void moveFocusAfterSend(int column);

    // The order tables (EntrustWidgetOrders.cpp): refills, cancels, locks and the right-click menu.
    void refillTables();
    // Asks both maxima again after the account moved, while automatic refresh is on and the counter keeps up.
    void refreshMaxQuantities();
    void focusPriceForSide(const QString &sideText);
    void cancelOrderAtRow(int row);
    void cancelAllOrders();
    void setRowsLocked(const QList<int> &rows, bool lock);
    void setOrdersLocked(const QStringList &numbers, bool lock);
    // The cancel / lock / unlock menu of the order table at a right click in its viewport.
    void openOrderTableMenu(const QPoint &viewportPos);

    // Hot keys and the focus walk (EntrustWidgetKeys.cpp).
    void trackFocus(QObject *watched, QEvent::Type type);
    void refreshPriceOnFocus(int side);
    QList<QLineEdit *> entryFields() const;
    QWidget *focusedIn(QObject *watched) const;
    void runHotKeyAction(int index);
    void returnKeyStep(QWidget *focus);
    void focusCycle(QWidget *focus);
    void focusEntry(QLineEdit *field);
    void focusNextEntry(QWidget *focus);
    void focusPreviousEntry(QWidget *focus);
    void stepRow(QTableWidget *table, int direction);
    void stepAccount(int direction);
    void stepPrice(QLineEdit *field, int direction);

    EntrustForm ui;
    EntrustOrderTables tables;
    AgwEntrust *worker = nullptr;
    QThread *workerThread = nullptr;
    QTimer *refreshTimer = nullptr;
    QWidget *positionPopup = nullptr;
    QWidget *dealPopup = nullptr;
    SingleQuoteShow *quotePanel = nullptr;
    bool useStandardQuote = true;

    // Account.
    QString fundAccount;
    bool isCreditAccount = false;

    // The chosen security and its quote.
    SecurityTool *buySecurityTool = nullptr;
    SecurityTool *sellSecurityTool = nullptr;
    QString currentSecurity;
    uint32_t marketId = 0;
    int securityType = 0;
    int priceDecimals = 3;
    bool isReverseRepo = false;
    VexStockQuote stockQuote;
    VexFundQuote fundQuote;
    VexBondQuote bondQuote;

    // Proposals.
    double buyPriceMemory = 0;
    double sellPriceMemory = 0;
    bool buyPriceFilled = false;
    bool sellPriceFilled = false;
    bool maxAnswered[2] = { false, false }; // the maximum label holds an answer of the counter

    // The side of each column.
    QButtonGroup *buySideGroup = nullptr;
    QButtonGroup *sellSideGroup = nullptr;
    int buySide = 1;
    int sellSide = 2;
    int buyBusinessType = 1;
    int sellBusinessType = 1;

    // Sending.
    TradeConfirmForm *confirmForm = nullptr;
    OrderTicket confirmTicket;
    QString lastRefusal; // the last refusal toast's text

    // Order tables.
    QMenu *tableMenu = nullptr;
    bool menuClosed = true;
    QHash<QString, QSet<QString>> lockedOrders; // fund account -> order numbers spared by cancel-all

    // Keys and focus.
    QObject *keyTarget = nullptr; // the watched widget of the key being routed
    int focusCode = 0;
    bool skipNextReturn = false;
    bool sendAfterMaxQuantity = false;
};
