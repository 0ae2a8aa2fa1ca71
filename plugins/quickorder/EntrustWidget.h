#pragma once

#include "EntrustForm.h"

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
// thread of its own.
class EntrustWidget : public QWidget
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
    void sig_reqMaxEntrust(int market_id, int mmfx, QString zqdm, QString wtjg, int bussiness_type);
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

    void securityChosen(int side, const QString &key);
    void requestMaxQuantity(int side, bool useMemory);
    void fillPriceFromMemory(int side);
    QPair<int, int> pricePartRange(QLineEdit *field) const;
    void selectPricePart(int side);
    void showMaxQuantity(int side, int64_t maximum);
    void subscribeQuote(int dataKind, int subscriptionType);
    void clearEntryFields();
    void updateAccountTypeView();
    int64_t toDisplayQuantity(const QString &key, int64_t quantity) const;
    // One checked order of a column, taken when it is confirmed or sent: what is confirmed is what leaves.
    struct OrderTicket
    {
        int column = 0;
        int side = 0;
        QString code;
        QString price;
        QString shownQuantity;
        qint64 quantity = 0; // in the counter's unit
    };
    enum class CheckResult { Incomplete, Refused, NothingToSend, Ready };
    CheckResult checkTicket(int column, OrderTicket &ticket);
    // Return in a quantity field (or the maximum-quantity answer after Return in a price field).
    void sendDecision(int column);
    void openTradeConfirm(const OrderTicket &ticket);
    void checkAndSendOrder(int column);
    void emitOrder(const OrderTicket &ticket);
    void moveFocusAfterSend(int column);
    qint64 toOrderQuantity(qint64 quantity) const;
    void focusPriceForSide(const QString &sideText);
    void cancelOrderAtRow(int row);
    void cancelAllOrders();
    void setRowsLocked(const QList<int> &rows, bool lock);
    void setOrdersLocked(const QStringList &numbers, bool lock);
    // The cancel / lock / unlock menu of the order table at a right click in its viewport.
    void openOrderTableMenu(const QPoint &viewportPos);
    void setupOrderTable();
    void setupDealTable();
    void openDealPopup();
    void trackFocus(QObject *watched, QEvent::Type type);
    void refreshPriceOnFocus(int side);
    // Keys.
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
    void refuse(const QString &text);
    void refillTables();
    void convertBondUnits();

    QLineEdit *codeField(int side) const;
    QLineEdit *priceField(int side) const;
    QLineEdit *quantityField(int side) const;
    QLabel *maxLabel(int side) const;

    QHash<int, int> hotKeyActions;
    QHash<int, int> keyIndexByKeyCode;
    double buyPriceMemory = 0;
    double sellPriceMemory = 0;
    bool buyPriceFilled = false;
    bool sellPriceFilled = false;
    bool skipNextReturn = false;
    bool sendAfterMaxQuantity = false;
    uint32_t marketId = 0;
    EntrustForm ui;
    QWidget *positionPopup = nullptr;
    QWidget *dealPopup = nullptr;
    AgwEntrust *worker = nullptr;

    // Trading parameters of "t0para".
    qint64 maxwtsl = 2000;
    int zdsxjg = 0;
    int tradeTip = 1;
    int cancelLock = 0;
    int yxmmgp = 1;
    int zdsxkwtsl = 1;
    int swjgzjfswt = 1;
    int bljgxsws = 2;
    double mrgdje = 0;
    int mrgdsl = 500;
    int mcgdsl = 500;
    int mrgdslShen = 500;
    int mcgdslShen = 500;
    double stepprice = 0.01;
    QList<int> reverseRepoCodes;
    int focusCode = 0;
    int huBondUnit = 0;
    int shenBondUnit = 1;
    int refreshFund = -1;
    int changeBuyAndSell = -1;
    int checkOrder = -1;
    int cancelNewestOrder = -1;
    int cancelAllOrder = -1;
    int getSellInfo = -1;
    int getBuyInfo = -1;
    int switchUnfinishedTableAndBuySecurity = -1;
    int changeBuySide = -1;
    int changeSellSide = -1;
    int positionShow = -1;
    int dealShow = -1;

    SecurityTool *buySecurityTool = nullptr;
    SecurityTool *sellSecurityTool = nullptr;
    QString currentSecurity;
    VexStockQuote stockQuote;
    VexFundQuote fundQuote;
    VexBondQuote bondQuote;
    int securityType = 0;
    int priceDecimals = 3;
    QString fundAccount;
    QThread *workerThread = nullptr;
    QButtonGroup *buySideGroup = nullptr;
    QButtonGroup *sellSideGroup = nullptr;
    int buySide = 1;
    int sellSide = 2;
    int buyBusinessType = 1;
    int sellBusinessType = 1;
    bool isCreditAccount = false;
    QMenu *tableMenu = nullptr;
    bool menuClosed = true;
    QTimer *refreshTimer = nullptr;
    bool useStandardQuote = true;
    bool isReverseRepo = false;
    int previousHuBondUnit = -1;
    TradeConfirmForm *confirmForm = nullptr;
    OrderTicket confirmTicket;
    int maxSplitCount = 50;
    QObject *keyTarget = nullptr; // the watched widget of the key being routed
    bool maxAnswered[2] = { false, false }; // the maximum label holds an answer of the counter
    QString lastRefusal; // the last refusal toast's text
    QHash<QString, QSet<QString>> lockedOrders; // fund account -> order numbers spared by cancel-all
    QString lockMark = QStringLiteral("【锁】");
    QHash<QString, int> sellQuantityBySecurity;
    QHash<QString, int> buyQuantityBySecurity;
    SingleQuoteShow *quotePanel = nullptr;
};
