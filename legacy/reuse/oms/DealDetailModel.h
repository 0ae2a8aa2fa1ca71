#pragma once

#include "DetailModel.h"
#include "oms/DetailFilters.h"

namespace TransationMoudle_OMS {

using DealModelRunnable = legacy::ModelRunnable;

// The execution list of the Kal side (VexKalDeal): 14 columns and a trailing empty one, sorting on "资金账户" and
// "成交时间" (newest first to begin with), export of columns 0 to 13. Tasks: 1 reload, 2 filter, 3 sort, 4 export.
class VEXREUSE_EXPORT DealDetailModel : public legacy::DetailModel
{
    Q_OBJECT

public:
    DealDetailModel(AbstractDealFilter *filter, QObject *parent = nullptr);
    explicit DealDetailModel(QObject *parent = nullptr);
    ~DealDetailModel() override;

    AbstractDealFilter *modelFilter() const { return filter; }

protected:
    QVariant cellData(int sourceIndex, int viewRow, int column, int role) const override;
    void reloadRows(QVector<int> &rows, int sortColumn, legacy::RowChanges &changes) override;
    void sortRows(QVector<int> &rows, int column) override;

private:
    AbstractDealFilter *filter;
};

} // namespace TransationMoudle_OMS
