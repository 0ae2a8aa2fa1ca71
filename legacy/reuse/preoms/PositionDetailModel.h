#pragma once

#include "DetailModel.h"
#include "preoms/DetailFilters.h"

namespace TransationMoudle_PRE_OMS {

using PositionModelRunnable = legacy::ModelRunnable;

// The position list of the plain side (VexPosition): 12 columns and a trailing empty one, market value and floating
// profit and loss priced from the store's latest quote at each paint, sorting on "资金账户", export of columns 0
// to 11. Tasks: 1 reload, 2 filter, 3 sort, 5 export. The first reloads keep the source data's order.
class VEXREUSE_EXPORT PositionDetailModel : public legacy::DetailModel
{
    Q_OBJECT

public:
    PositionDetailModel(AbstractPositionFilter *filter, QObject *parent = nullptr);
    explicit PositionDetailModel(QObject *parent = nullptr);
    ~PositionDetailModel() override;

    AbstractPositionFilter *modelFilter() const { return filter; }

protected:
    QVariant cellData(int sourceIndex, int viewRow, int column, int role) const override;
    void reloadRows(QVector<int> &rows, int sortColumn, legacy::RowChanges &changes) override;
    void sortRows(QVector<int> &rows, int column) override;

private:
    AbstractPositionFilter *filter;
};

} // namespace TransationMoudle_PRE_OMS
