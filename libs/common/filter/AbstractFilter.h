#pragma once

#include "VexCommonGlobal.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>

// Base of the row test of a live table. The view's model worker hands it the conditions of the filter bar and
// then asks, record by record, whether a row stays. `api` is the data-source kind of the owning view.
class VEXCOMMON_EXPORT AbstractFilter : public QObject
{
    Q_OBJECT

public:
    AbstractFilter(int api, QObject *parent);
    ~AbstractFilter() override;

    virtual void setFilterConditions(const QVariantMap &conditions) = 0;
    // `row` holds one stored gateway record as a registered meta type.
    virtual bool filterAcceptRows(const QVariant &row) const = 0;
    virtual QString currentFundAccount() const;
    virtual QString currentSecurityCode() const;

    int api() const;

private:
    int m_api;
};
