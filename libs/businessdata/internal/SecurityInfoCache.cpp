/*
 * Holds two independent tables, securities and margin subjects, each behind its own lock. Both are
 * keyed by code, a dot and the decimal market number, so code 600000 in market 101 is found as
 * "600000.101". Lookups copy the record out under the read lock and return 1, or return 0 and
 * leave the output alone when the key is unknown.
 */
#include "internal/SecurityInfoCache.h"

#include "internal/FieldText.h"

#include <QReadLocker>
#include <QWriteLocker>

SecurityInfoCache &SecurityInfoCache::instance()
{
    static SecurityInfoCache cache;
    return cache;
}

void SecurityInfoCache::addSecurityInfo(const QList<TSMdcSecurityInfoField> &list)
{
    // An empty or failed query must not wipe a list already loaded.
    if (list.isEmpty())
        return;
    QWriteLocker lock(&m_securityLock);
    m_securities.clear();
    for (const TSMdcSecurityInfoField &info : list) {
        // Other types are skipped after the table was cleared, so a non-empty list without types
        // 2, 3 or 4 leaves it empty.
        const int type = static_cast<int>(info.SecurityType);
        if (type != 2 && type != 3 && type != 4)
            continue;
        // A repeated key replaces the earlier record, so the last one in the list wins.
        m_securities.insert(
            recordText(info.StockCode) + QLatin1Char('.') + QString::number(static_cast<int>(info.MarketCode)), info);
    }
}

int SecurityInfoCache::securityInfo(QList<TSMdcSecurityInfoField> &out) const
{
    QReadLocker lock(&m_securityLock);
    // QMap yields the values in key order, and the result is 1 even for an empty table.
    out = m_securities.values();
    return 1;
}

int SecurityInfoCache::securityInfoById(const QString &key, TSMdcSecurityInfoField &out) const
{
    QReadLocker lock(&m_securityLock);
    auto it = m_securities.constFind(key);
    if (it == m_securities.constEnd())
        return 0;
    out = it.value();
    return 1;
}

void SecurityInfoCache::addSubjectInfo(const QList<TSSubjectInfoField> &list)
{
    if (list.isEmpty())
        return;
    QWriteLocker lock(&m_subjectLock);
    m_subjects.clear();
    for (const TSSubjectInfoField &subject : list) {
        m_subjects.insert(
            recordText(subject.securityCode) + QLatin1Char('.') + QString::number(static_cast<int>(subject.marketCode)),
            subject);
    }
}

int SecurityInfoCache::subjectInfo(QList<TSSubjectInfoField> &out) const
{
    QReadLocker lock(&m_subjectLock);
    out = m_subjects.values();
    return 1;
}

int SecurityInfoCache::subjectInfoById(const QString &key, TSSubjectInfoField &out) const
{
    QReadLocker lock(&m_subjectLock);
    auto it = m_subjects.constFind(key);
    if (it == m_subjects.constEnd())
        return 0;
    out = it.value();
    return 1;
}

bool SecurityInfoCache::subjectHas(const QString &key, SubjectFlag flag) const
{
    QReadLocker lock(&m_subjectLock);
    auto it = m_subjects.constFind(key);
    // An unknown key gives the same answer as a cleared flag; subjectInfoById can tell the two
    // apart.
    if (it == m_subjects.constEnd())
        return false;
    switch (flag) {
    case SubjectFlag::CreditFund:
        return it->IsCreditFund;
    case SubjectFlag::CreditStock:
        return it->IsCreditStock;
    case SubjectFlag::Guarantee:
        return it->IsGuarantee;
    }
    return false;
}
