#pragma once

#include <TradeRecords.h>
#include <VexBusinessRecords.h>

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>

class QTimer;

// Guards the engine's order book and pending maximum-quantity queries, which the panel reads on the GUI thread.
extern std::mutex agwOrderMutex;

// One order of the desk as its tables show it.
struct AgwOrderRow
{
    QString entrustNo;
    int64_t entrustQuantity = 0;
    double entrustPrice = 0;
    int64_t cumQty = 0;
    double dealAmount = 0;
    double dealPrice = 0;
    int64_t cancelQuantity = 0;
    QString securityCode;
    QString securityName;
    QString marketText;
    int marketCode = 0;
    QString stockAcc;
    QString sideText;
    int ordStatus = 32;
    QString statusText;
    int64_t insertTime = 0;
    std::string kalOrderNo;
};

// One maximum-quantity query awaiting or holding its answer.
struct MaxQtyRequest
{
    int side = 0;
    std::string securityCode;
    int marketCode = 0;
    int64_t quantity = 0;
    // Asked again because a push moved the cash or a position: the answer shows the maxima and leaves the
    // quantity the trader has in the field.
    bool labelsOnly = false;
};

// insert time -> client order number -> row
using AgwOrderBook = std::map<int64_t, std::map<std::string, AgwOrderRow>>;

// The desk's order engine. Lives on a thread of its own; the panel drives it through queued signals and reads its
// containers under agwOrderMutex. It builds and sends the desk's orders, cancels and maximum-quantity queries
// through the business logic and keeps the book of the orders this desk sent (order source 14) for one fund
// account at a time.
class AgwEntrust : public QObject
{
    Q_OBJECT

public:
    static constexpr int kDeskOrderSource = 14;

    AgwEntrust();
    ~AgwEntrust() override;

    // Containers, read and changed only under agwOrderMutex.
    AgwOrderBook unfinishedOrders;
    AgwOrderBook finishedOrders;
    std::unordered_map<QString, AgwOrderRow> orderRowCache;
    std::map<uint64_t, MaxQtyRequest> maxQtyRequests;
    // Maximum-quantity queries the panel asked that this thread has not yet filed in maxQtyRequests or dropped:
    // with them the panel counts exactly what it has asked.
    int queriesOnTheWay = 0;

    // Period of the order-update coalescing timer (200 ms); tests shorten it before SlotNewTimer.
    void setOrderTimerInterval(int ms) { m_timerInterval = ms; }
    QString fundAccount() const { return QString::fromStdString(fundAccountId); }
    bool isCreditAccount() const { return creditAccount; }

signals:
    void sig_maxOrderUpdate(int64_t clientSeqId);
    // A query the panel asked for a quantity to send (not a push's re-ask) will get no answer: it was not handed
    // over, or the link dropped while it was out. The side, code and market are the query's.
    void sig_maxOrderUnanswered(int side, QString securityCode, int marketCode);
    void sig_orderUpdate();
    void sig_fundUpdate(double shAvailable, double szAvailable);
    // The shown account's cash moved (an order, a fill or a cancel on any desk): what it may trade changed too.
    void sig_fundPushed();
    void sig_creditFundUpdate(double available, double creditAvailable, double creditStockFrozen);
    void sig_allOrderUpdate();
    void sig_accountChanged();

public slots:
    void SlotTradePush(QVariantMap data);
    void SlotFundPush(QVariantMap data);
    void SlotMaxOrderUpdated(QVariantMap data);
    void SlotSingleEntrustReq(int market_id, int mmfx, QString zqdm, QString wtjg, QString wtsl);
    void SlotCancelOrder(int market_id, QString orderNo);
    void SlotCancelAllOrder(QVariant lockEntrust, int cancelLock);
    void SlotReqMaxEntrust(
        int market_id, int mmfx, QString zqdm, QString wtjg, int bussiness_type, bool labelsOnly = false);
    // Forgets the unanswered maximum-quantity queries when the trade link drops.
    void SlotTradeLinkStatus(QVariantMap data);
    void SlotChangeFundAccountId(QString fund_account_id);
    void SlotFundUpdate();
    void SlotQueryAllOrder();
    void SlotNewTimer();
    void SlotOrderTimerTimeout();

private:
    void fillCommon(TSCommonRequestParamsField &params, int market, bool forOrder);
    void cancelOne(int market, const QString &orderNo); // caller holds agwOrderMutex
    // Files the row by its status; `previous` is the key it was filed under before, if it moved.
    void applyStatusRule(const AgwOrderRow &row, const std::pair<int64_t, std::string> *previous);
    static void eraseKey(AgwOrderBook &book, int64_t insertTime, const std::string &kalOrderNo);
    bool readOrder(const QString &entrustNo, TSEntrustEntityField &order) const;
    void fillRowFromOrder(AgwOrderRow &row, const TSEntrustEntityField &order, bool nameOnlyWhenFound) const;

    std::string fundAccountId;
    std::string tradeAccount;
    QString securityKey;
    VexKalFund fund {};
    TSCreditBalanceInfoField creditFund {};
    QTimer *orderTimer = nullptr;
    bool ordersDirty = false;
    bool creditAccount = false;
    int m_timerInterval = 200;
};
