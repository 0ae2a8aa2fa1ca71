#pragma once
#include <QDate>
#include <QString>
#include <QStringList>
#include <TradeRecords.h>

namespace multiacctdesk {

// What the order entry reads from its fields before an Entrust action.
struct OrderInput
{
    QString securityId; // "600000.101"
    bool securityKnown = false; // the store knows the security
    QString quantityText;
    QString priceText;
    int offerType = 2;
    int allocatedAccounts = 0;
    // Algo mode only.
    QString algoStartTime;
    QString algoEndTime;
};

// Common-mode check codes, first failing rule wins.
enum OrderCheck {
    CheckPassed = 2,
    CheckQuantity = -1,
    CheckPrice = 3,
    CheckSecurity = 7,
    CheckAllocation = 8,
    CheckProtectivePrice = 9
};

int validateOrder(const OrderInput &in);
// The message shown for a failed common-mode check; empty for CheckPassed.
QString orderCheckMessage(int code);
// The algo-mode checks: empty when the action may go on, else the message to show.
QString validateAlgoOrder(const OrderInput &in);
QString algoTimeMessage();

// The seconds since the epoch of `day` at `time` ("hh:mm:ss", local time); false when the text is no time.
bool algoTimeSeconds(const QDate &day, const QString &time, qint64 &seconds);

// What every record of one Entrust action shares.
struct OrderContext
{
    QString securityId;
    int panelSide = TSSide_BUY; // 1 buy panel, 2 sell panel
    bool repo = false;
    int offerType = 2;
    double price = 0;
    QString clientFeatureCode;
    QString traderName;
    // Algo mode.
    QString algoAgentCode;
    QString algoCode;
    QString algoStartTime;
    QString algoEndTime;
    QString algoParamText;
    QDate today;
};

int orderSide(const OrderContext &ctx);
TSSingleEntrustField makeEntrustRecord(const OrderContext &ctx, const QString &fundAccount, const QString &stockAccount,
    double quantity, quint64 clientSeq);
TSAlgoTaskField makeAlgoTaskRecord(const OrderContext &ctx, const QString &fundAccount, const QString &stockAccount,
    double quantity, int batchNo, quint64 clientSeq);

// The client numbers of algo tasks sent and not yet answered.
class PendingAlgoOrders
{
public:
    void add(const QString &orderNo) { m_numbers.append(orderNo); }
    // A creation result: true when it failed for a number still waiting, which is then shown to the user.
    bool takeResult(const QString &orderNo, int errorCode);
    // A cancelled confirmation drops only its own tasks, so failures of tasks confirmed before still show.
    void dropCancelled(const QStringList &orderNos);
    const QStringList &numbers() const { return m_numbers; }

private:
    QStringList m_numbers;
};

} // namespace multiacctdesk
