#pragma once

// Small rules on trade wire values that several callers share: the order-type dependent fields
// of an order, the strategy parameter text of an algo task, new-share subscription sizing, the
// display of HHmmsszzz times, the login kind and the paging resume position.
// Plain values in and out, so that pages holding records and code holding messages can both use them.

#include <QPair>
#include <QString>
#include <QVariantMap>
#include <QVector>

namespace TradeWire {

// Fields of an order request that follow from its order type.
struct OrderTypeFields
{
    QString timeInForce;
    int maxPriceLevels = 0;
    double minQty = 0.0;
    double entrustPrice = 0.0;
};

// Fills `out` for the order types that the order-entry pages offer (LIMIT, OP_OPTIMAL, OPTIMAL,
// SZ_REST_CANCEL, MAX_LVL5_CANCEL, SZ_FULL_DEAL_CANCEL, SH_MAX_LVL5_LIMIT) and returns true; any
// other type returns false and leaves `out` at its defaults.
bool orderTypeFields(int orderType, int marketCode, double enteredPrice, double quantity, OrderTypeFields *out);

// Strategy parameter text "name&&value||name&&value" built from a strategy's JSON parameter
// definitions and the values entered: QString for "Number" and for "Option" (the optionCode),
// QTime or "hh:mm:ss" text for "Time", bool for "Bool". Names are taken in ascending order;
// "timeStart" and "timeEnd" get no pair. Definitions that are not a JSON array give "".
QString buildStrategyParamText(const QString &algoParam, const QVariantMap &values);

// The pairs of a strategy parameter text, in their order; a pair without "&&" has an empty value.
QVector<QPair<QString, QString>> parseStrategyParamText(const QString &text);

// An account's new-share subscription quotas, in whole shares.
struct NewShareQuotas
{
    qint64 shanghai = 0;
    qint64 star = 0;
    qint64 shenzhen = 0;
};

// Takes one quota item into `quotas`: market 101 gives the Shanghai and STAR quotas, 102 the
// Shenzhen quota, other markets nothing.
void addNewShareQuota(NewShareQuotas *quotas, int marketCode, double appQuota, double starQuota);

// Quantity to subscribe for one issue: for a bond its maximum volume, for a share the smaller of
// its maximum volume and the account's quota for the board. Never negative.
quint64 newShareQuantity(
    int marketCode, const QString &securityCode, int securityType, double maxVolume, const NewShareQuotas &quotas);

// "hh:mm:ss" from a time of day written as HHmmsszzz without leading zeros, as a number or as text.
// Returns an empty text for a negative number or text that is not all digits.
QString timeOfDayText(qint64 hhmmsszzz);
QString timeOfDayText(const QString &digits);

// Login kind of the login window: 1 by user name, 2 by fund account, 3 by credit fund account
// (8 characters starting with one of the "|"-separated prefixes, or 12 starting with "8").
int loginType(bool byFundAccount, const QString &name, const QString &creditPrefixes = QStringLiteral("988"));

// Resume position of an order or execution list after an answer: the SequenceNo of the answer's last
// record when the answer holds records and answers the latest catch-up query, else `current`.
QString nextResumePosition(const QString &current, const QString &latestCatchUpSeqId, const QString &answerSeqId,
    int recordCount, const QString &lastSequenceNo);

} // namespace TradeWire
