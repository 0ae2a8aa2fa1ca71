#pragma once

#include <QString>
#include <QStringList>

struct VexKalFund;

// The pure rules of the fund allocation page: the counters a partition type offers, the category and market
// code of an allocation, the amount check and the amount in Chinese capital numerals.
namespace FundTransferRules {

// "极速柜台", "集中柜台" for partition type 1; "极速上海", "极速深圳", "集中柜台" for 2; none otherwise.
QStringList countersFor(int partitionType);

// 5 fast to fast, 4 fast to centralised, 3 centralised to fast, 0 for any other pair.
int transferCategoryOf(const QString &out, const QString &in);
// 101 or 102 by the first matching pair of the mapping; 0 when none matches.
int marketCodeOf(const QString &out, const QString &in);

// The amount the out counter can give: the centralised record's available for "集中柜台"; the fast record's
// available for "极速柜台" (partition type 1); the Shanghai or Shenzhen part of the fast record for "极速上海" or
// "极速深圳" (partition type 2); 0 in every other case.
double sourceAvailable(int partitionType, const QString &out, const VexKalFund &fast, const VexKalFund &central);

// The amount check run on every edit: an empty text when the amount may be sent, else the message to show.
// `valid` is set accordingly; an empty amount gives an empty message but is not valid.
QString checkAmount(const QString &out, const QString &in, const QString &amountText, double available, bool *valid);

// The amount in capital numerals ("壹仟零壹元", "零元伍分"), or "错误" for a point without decimals and
// "输入的数值超过范围！" beyond twelve integer digits.
QString amountToChinese(const QString &amountText);

} // namespace FundTransferRules
