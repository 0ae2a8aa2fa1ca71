#pragma once

#include "VexBusinessRecords.h"

#include <QList>
#include <QMap>
#include <QReadWriteLock>
#include <QString>

// Tradable securities and margin subjects. Each list is replaced as a whole by a non-empty load, under its write
// lock from the emptying to the last insertion, so a reader sees either the old list or the new one.
class SecurityInfoCache
{
public:
    SecurityInfoCache() = default;
    SecurityInfoCache(const SecurityInfoCache &) = delete;
    SecurityInfoCache &operator=(const SecurityInfoCache &) = delete;

    static SecurityInfoCache &instance();

    void addSecurityInfo(const QList<TSMdcSecurityInfoField> &list);
    int securityInfo(QList<TSMdcSecurityInfoField> &out) const;
    int securityInfoById(const QString &key, TSMdcSecurityInfoField &out) const;

    void addSubjectInfo(const QList<TSSubjectInfoField> &list);
    int subjectInfo(QList<TSSubjectInfoField> &out) const;
    int subjectInfoById(const QString &key, TSSubjectInfoField &out) const;

    enum class SubjectFlag { CreditFund, CreditStock, Guarantee };
    bool subjectHas(const QString &key, SubjectFlag flag) const;

private:
    mutable QReadWriteLock m_securityLock;
    QMap<QString, TSMdcSecurityInfoField> m_securities;
    mutable QReadWriteLock m_subjectLock;
    QMap<QString, TSSubjectInfoField> m_subjects;
};
