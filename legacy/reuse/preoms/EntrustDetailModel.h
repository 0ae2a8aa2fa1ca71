#pragma once

#include "EntrustModelBase.h"
#include "preoms/DetailFilters.h"

namespace TransationMoudle_PRE_OMS {

using EntrustModelRunnable = legacy::ModelRunnable;

// The order list of the plain side (VexOrder): 20 columns and a trailing empty one, check boxes, sorting on
// "资金账户" and "委托时间", one batch of cancels, export of columns 1 to 19 without "交易员" (the last one empty).
class VEXREUSE_EXPORT EntrustDetailModel : public legacy::EntrustModelBase
{
    Q_OBJECT

public:
    // Takes the filter and its ownership.
    EntrustDetailModel(AbstractEntrustFilter *filter, QObject *parent = nullptr);
    // With a filter of its own.
    explicit EntrustDetailModel(QObject *parent = nullptr);
    ~EntrustDetailModel() override;

    AbstractEntrustFilter *modelFilter() const { return filter; }

protected:
    QVariant cellData(int sourceIndex, int viewRow, int column, int role) const override;
    void reloadEntrusts(
        QVector<int> &rows, QMap<QString, int> &keys, int sortColumn, legacy::RowChanges &changes) override;
    void sortRows(QVector<int> &rows, int column) override;
    QString keyAt(int sourceIndex) const override;
    RepealOutcome repealOrders(const QVector<int> &rows, const QMap<QString, int> &states) override;

private:
    AbstractEntrustFilter *filter;
};

} // namespace TransationMoudle_PRE_OMS
