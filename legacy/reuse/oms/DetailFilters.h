#pragma once

#include "FilterConditions.h"
#include "LegacyRecords.h"
#include "VexReuseGlobal.h"

#include <QObject>

namespace TransationMoudle_OMS {

// Filters of the detail views: which VexKalDeal, VexKalOrder and VexKalShare records a view shows. The source data calls
// filterAcceptRow on a model's worker thread; the GUI sets the conditions. The concrete filters guard their
// conditions, and the source data works on a copy taken when a reload starts.

class VEXREUSE_EXPORT AbstractDealFilter : public QObject
{
    Q_OBJECT

public:
    explicit AbstractDealFilter(QObject *parent = nullptr);
    ~AbstractDealFilter() override;
    virtual bool filterAcceptRow(const VexKalDeal &record) const = 0;

signals:
    void filterChanged();
};

class VEXREUSE_EXPORT AbstractEntrustFilter : public QObject
{
    Q_OBJECT

public:
    explicit AbstractEntrustFilter(QObject *parent = nullptr);
    ~AbstractEntrustFilter() override;
    virtual bool filterAcceptRow(const VexKalOrder &record) const = 0;

signals:
    void filterChanged();
};

class VEXREUSE_EXPORT AbstractPositionFilter : public QObject
{
    Q_OBJECT

public:
    explicit AbstractPositionFilter(QObject *parent = nullptr);
    ~AbstractPositionFilter() override;
    virtual bool filterAcceptRow(const VexKalShare &record) const = 0;

signals:
    void filterChanged();
};

class VEXREUSE_EXPORT DealDetailFilter : public AbstractDealFilter, public legacy::AccountCodeConditions
{
    Q_OBJECT

public:
    explicit DealDetailFilter(QObject *parent = nullptr);
    ~DealDetailFilter() override;

    bool filterAcceptRow(const VexKalDeal &record) const override;

    static bool accepts(const legacy::FilterConditions &conditions, const VexKalDeal &record);
};

class VEXREUSE_EXPORT EntrustDetailFilter : public AbstractEntrustFilter, public legacy::RevocableConditions
{
    Q_OBJECT

public:
    explicit EntrustDetailFilter(QObject *parent = nullptr);
    ~EntrustDetailFilter() override;

    bool filterAcceptRow(const VexKalOrder &record) const override;

    static bool accepts(const legacy::FilterConditions &conditions, const VexKalOrder &record);
    // reported (2) or partially filled (7)
    static bool isCancellable(int status);
};

class VEXREUSE_EXPORT PositionDetailFilter : public AbstractPositionFilter, public legacy::AccountCodeConditions
{
    Q_OBJECT

public:
    explicit PositionDetailFilter(QObject *parent = nullptr);
    ~PositionDetailFilter() override;

    bool filterAcceptRow(const VexKalShare &record) const override;

    static bool accepts(const legacy::FilterConditions &conditions, const VexKalShare &record);
};

} // namespace TransationMoudle_OMS
