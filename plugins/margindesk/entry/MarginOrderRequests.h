#pragma once

#include "split/SplitAccountInfo.h"

#include <TradeRecords.h>

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <map>
#include <vector>

namespace margindesk {

class ParamSettingWidget1;

// What the margin order page's requests are made of: its side, security and offer type, the price text, the
// lending position kind of a short sell, and the algo parameters of its header.
struct MarginOrderInputs
{
    int tradeSide = 14;
    QString securityId; // code, ".", market code
    int offerType = 2; // the header's codes
    QString priceText;
    int lendingKind = 2; // short sell: 2 private, 1 public
    int businessType = 99; // 99 credit trading; collateral orders are plain cash auction (1)
    // Algo tasks.
    QString algoCode;
    QString algoAgentCode;
    QString algoStartTime; // "hh:mm:ss"
    QString algoEndTime;
    QString paramText;

    // The algo part as the header holds it.
    void takeAlgoParams(ParamSettingWidget1 &header);
};

// Fills the gateway request records of the margin order page. Every record is zeroed first and its texts are
// bounded copies; orders leave the client sequence id to the business logic.
class MarginOrderRequests
{
public:
    MarginOrderRequests() = default;

    TSSingleEntrustField buildEntrustField(const MarginOrderInputs &in, const QString &fundAccount, double quantity);
    TSSingleEntrustField buildRepayEntrustField(const MarginOrderInputs &in, const QString &fundAccount, double amount);
    TSAlgoTaskField buildAlgoTaskField(
        const MarginOrderInputs &in, const QString &fundAccount, double quantity, int batchNo);
    void buildSplitEntrustFields(
        const MarginOrderInputs &in, const std::vector<SplitAccountInfo> &rows, QList<TSSingleEntrustField> &list);
    void buildSplitAlgoTaskFields(
        const MarginOrderInputs &in, const std::vector<SplitAccountInfo> &rows, QList<TSAlgoTaskField> &list);

    // A task creation result: true when it failed for a task still waiting, which is then shown to the user.
    bool takeAlgoResult(const QString &orderNo, int errorCode);
    // A cancelled confirmation drops only its own tasks, which were never sent.
    void dropAlgoOrders(const QStringList &orderNos);

    // The client order numbers of the algo tasks built so far (the page matches the task replies by them).
    QStringList pendingAlgoOrderNos;
    // The day the algo time window falls on; today unless a test fixes it.
    QDate today;
};

// The margin order page's own maximum-quantity queries and the matching of their replies.
class MaxQtyQueryBook
{
public:
    // Sends one query for the account and remembers it; returns its client sequence id.
    quint64 queryMaxOrderQty(const QString &fundAccount, int tradeSide, const QString &securityId, double basePrice);

    enum class Target { None, MaxOrderQty, DirectNeedReturn };
    struct Shown
    {
        Target target = Target::None;
        QString text;
    };
    // The text a reply puts where: the maximum quantity (whole shares, cut) or, on the repay side 21, the amount
    // still to repay (three decimals). None for a reply of another query, or for a query the page has moved
    // past (its entry is removed all the same).
    Shown takeReply(const QVariantMap &data, int tradeSide, const QString &securityId, int splitUnit);

    const std::map<quint64, PendingMaxQtyQuery> &pending() const { return m_pending; }

private:
    std::map<quint64, PendingMaxQtyQuery> m_pending;
};

} // namespace margindesk
