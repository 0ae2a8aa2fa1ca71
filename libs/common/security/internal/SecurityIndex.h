#pragma once

#include "VexCommonGlobal.h"

#include <TradeRecords.h>

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

// The two look-up indexes of the security completer and their bucket searches. Both map the first character
// of a text, then its first two characters, to the entries that start so: security keys ("600000.101") in the
// code index, pinyin candidates ("pfyh.600000.101") in the pinyin index. The inner tables are ordered, so a
// one-character input always searches the same (smallest) bucket.
namespace SecurityIndex {

using Buckets = QHash<QString, QMap<QString, QStringList>>;

// Candidates in the order they were found, with the set that tests the cap and repeats.
struct Found
{
    QStringList order;
    QSet<QString> entries;

    int size() const { return entries.size(); }
    bool add(const QString &entry);
};

VEXCOMMON_EXPORT QString securityKey(const TSMdcSecurityInfoField &record);
// The security key of a candidate: the text itself for two parts, parts two and three for three.
VEXCOMMON_EXPORT QString candidateKey(const QString &candidate);
VEXCOMMON_EXPORT Buckets buildCodeIndex(const QList<TSMdcSecurityInfoField> &records);
VEXCOMMON_EXPORT Buckets buildPinyinIndex(const QList<TSMdcSecurityInfoField> &records);
VEXCOMMON_EXPORT void findCodes(const Buckets &index, const QString &text, int limit, Found &found);
VEXCOMMON_EXPORT void findPinyin(const Buckets &index, const QString &text, int limit, Found &found);

} // namespace SecurityIndex
