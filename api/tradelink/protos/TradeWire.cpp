/*
 * Turns order, strategy, quota, time, login and paging values into the form that the trade gateway
 * or the pages use. The functions keep no state between calls; results leave through the return
 * value or a struct of the caller's. Quotas take two steps: addNewShareQuota fills a
 * NewShareQuotas from quota items, and newShareQuantity then sizes one subscription from it. The
 * two strategy text functions are a pair, one writing the text that the other splits again.
 */
#include "TradeWire.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <limits>

#include "common.pb.h"

namespace model = com::halvanesec::trellon::plenwise::model;

namespace TradeWire {

namespace {

// Quotas and volumes come from the gateway: anything that is not a finite, non-negative amount
// counts as none, so that no order is sized from it.
qint64 wholeNonNegative(double value)
{
    // Infinity gives 0 here, not the maximum below. NaN has to go before the comparisons, since
    // they are all false for it.
    if (!std::isfinite(value) || value <= 0.0)
        return 0;
    const double whole = std::trunc(value);
    // The maximum rounds up to 2^63 as a double, one more than qint64 holds, so >= also stops the
    // value whose conversion would overflow. An input of 299.9 ends as 299.
    if (whole >= double(std::numeric_limits<qint64>::max()))
        return std::numeric_limits<qint64>::max();
    return qint64(whole);
}

bool isStarBoardCode(const QString &code)
{
    static const char *const prefixes[] = { "688", "689", "785", "787" };
    for (const char *p : prefixes) {
        if (code.startsWith(QLatin1String(p)))
            return true;
    }
    return false;
}

} // namespace

bool orderTypeFields(int orderType, int marketCode, double enteredPrice, double quantity, OrderTypeFields *out)
{
    *out = OrderTypeFields();
    // Outside Shanghai the exchange prices these types itself, so no price is sent.
    const double shanghaiPrice = marketCode == model::XSHG ? enteredPrice : 0.0;
    const QString dayOrder = QStringLiteral("0");
    const QString immediateOrCancel = QStringLiteral("3");
    switch (orderType) {
    case model::LIMIT:
        out->timeInForce = dayOrder;
        out->entrustPrice = enteredPrice;
        return true;
    // With 10.5 entered, entrustPrice is 10.5 on XSHG and 0.0 on any other market; LIMIT alone
    // sends the entered price everywhere.
    case model::OP_OPTIMAL:
        out->timeInForce = dayOrder;
        out->maxPriceLevels = 1;
        out->entrustPrice = shanghaiPrice;
        return true;
    case model::OPTIMAL:
        out->timeInForce = dayOrder;
        out->entrustPrice = shanghaiPrice;
        return true;
    // Neither this type nor SZ_FULL_DEAL_CANCEL sets a price, so it stays 0.0 even when marketCode
    // is XSHG.
    case model::SZ_REST_CANCEL:
        out->timeInForce = immediateOrCancel;
        return true;
    case model::MAX_LVL5_CANCEL:
        out->timeInForce = immediateOrCancel;
        out->maxPriceLevels = 5;
        out->entrustPrice = shanghaiPrice;
        return true;
    case model::SZ_FULL_DEAL_CANCEL:
        out->timeInForce = immediateOrCancel;
        out->minQty = quantity;
        return true;
    case model::SH_MAX_LVL5_LIMIT:
        out->timeInForce = dayOrder;
        out->maxPriceLevels = 5;
        out->entrustPrice = shanghaiPrice;
        return true;
    default:
        return false;
    }
}

// A Number "b" of 5 and a Bool "a" that is true give "a&&1||b&&5".
QString buildStrategyParamText(const QString &algoParam, const QVariantMap &values)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(algoParam.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return QString();

    QVector<QPair<QString, QString>> pairs;
    const QJsonArray definitions = doc.array();
    for (const QJsonValue &definition : definitions) {
        const QJsonObject param = definition.toObject();
        const QString name = param.value(QLatin1String("paramName")).toString();
        // The start and end times preset the task's own fields; a nameless entry cannot be sent.
        if (name.isEmpty() || name == QLatin1String("timeStart") || name == QLatin1String("timeEnd"))
            continue;
        const QString kind = param.value(QLatin1String("parametersType")).toString();
        // A name without an entered value gives an invalid QVariant, which still makes a pair: "0"
        // for Bool, an empty value for the other kinds. A kind not listed below also gets an empty
        // value.
        const QVariant entered = values.value(name);
        QString value;
        if (kind == QLatin1String("Number") || kind == QLatin1String("Option")) {
            value = entered.toString();
        } else if (kind == QLatin1String("Time")) {
            value = entered.userType() == QMetaType::QTime ? entered.toTime().toString(QStringLiteral("hh:mm:ss"))
                                                           : entered.toString();
        } else if (kind == QLatin1String("Bool")) {
            value = entered.toBool() ? QStringLiteral("1") : QStringLiteral("0");
        }
        pairs.append(qMakePair(name, value));
    }
    // QString orders by UTF-16 code units, the order the gateway expects.
    std::stable_sort(pairs.begin(), pairs.end(),
        [](const QPair<QString, QString> &a, const QPair<QString, QString> &b) { return a.first < b.first; });

    QStringList parts;
    for (const auto &pair : qAsConst(pairs))
        parts << pair.first + QLatin1String("&&") + pair.second;
    return parts.join(QLatin1String("||"));
}

QVector<QPair<QString, QString>> parseStrategyParamText(const QString &text)
{
    QVector<QPair<QString, QString>> pairs;
    const QStringList parts = text.split(QLatin1String("||"), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        // Only the first "&&" separates, so "a&&b&&c" gives the name "a" and the value "b&&c".
        const int separator = part.indexOf(QLatin1String("&&"));
        if (separator < 0)
            pairs.append(qMakePair(part, QString()));
        else
            pairs.append(qMakePair(part.left(separator), part.mid(separator + 2)));
    }
    return pairs;
}

// Replaces rather than adds: a second item for the same market overwrites the first, and the other
// market's quota stays as it was.
void addNewShareQuota(NewShareQuotas *quotas, int marketCode, double appQuota, double starQuota)
{
    if (marketCode == model::XSHG) {
        quotas->shanghai = wholeNonNegative(appQuota);
        quotas->star = wholeNonNegative(starQuota);
    } else if (marketCode == model::XSHE) {
        quotas->shenzhen = wholeNonNegative(appQuota);
    }
}

quint64 newShareQuantity(
    int marketCode, const QString &securityCode, int securityType, double maxVolume, const NewShareQuotas &quotas)
{
    const qint64 most = wholeNonNegative(maxVolume);
    if (securityType == model::Bond)
        return quint64(most);
    qint64 quota = 0;
    if (marketCode == model::XSHG)
        quota = isStarBoardCode(securityCode) ? quotas.star : quotas.shanghai;
    else if (marketCode == model::XSHE)
        quota = quotas.shenzhen;
    // The quota fields can be set directly and so may be negative; without the lower bound the
    // cast would turn -1 into a huge quantity. A STAR share with a maximum of 10000 and a star
    // quota of 6500 gets 6500.
    return quint64(std::max<qint64>(0, std::min(most, quota)));
}

QString timeOfDayText(qint64 hhmmsszzz)
{
    if (hhmmsszzz < 0)
        return QString();
    return timeOfDayText(QString::number(hhmmsszzz));
}

QString timeOfDayText(const QString &digits)
{
    if (digits.isEmpty() || digits.size() > 9)
        return QString();
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return QString();
    }
    // 93015000 has eight digits; padded to "093015000" it reads as 09:30:15, and the last three
    // digits are dropped. Without the padding the hour would come out as 93.
    const QString padded = digits.rightJustified(9, QLatin1Char('0'));
    return padded.left(2) + QLatin1Char(':') + padded.mid(2, 2) + QLatin1Char(':') + padded.mid(4, 2);
}

int loginType(bool byFundAccount, const QString &name, const QString &creditPrefixes)
{
    if (!byFundAccount)
        return 1;
    // With the prefix "988" the name "98800001" gives 3 and "12345678" gives 2. The 12-character
    // rule below ignores the prefixes.
    if (name.size() == 8) {
        // An empty entry (a trailing "|") would match every account; it names no prefix.
        const QStringList prefixes = creditPrefixes.split(QLatin1Char('|'), Qt::SkipEmptyParts);
        for (const QString &prefix : prefixes) {
            if (name.startsWith(prefix))
                return 3;
        }
    }
    if (name.size() == 12 && name.startsWith(QLatin1Char('8')))
        return 3;
    return 2;
}

// If the latest catch-up has the id "7", a late answer to "6" keeps `current`, so a superseded
// query can't move the position.
QString nextResumePosition(const QString &current, const QString &latestCatchUpSeqId, const QString &answerSeqId,
    int recordCount, const QString &lastSequenceNo)
{
    // An empty id matches nothing: a headerless answer must not pass for the catch-up's answer.
    // An empty SequenceNo would send the next catch-up back to the start of the list.
    if (recordCount > 0 && !latestCatchUpSeqId.isEmpty() && answerSeqId == latestCatchUpSeqId
        && !lastSequenceNo.isEmpty())
        return lastSequenceNo;
    return current;
}

} // namespace TradeWire
