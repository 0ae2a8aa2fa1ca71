#pragma once

#include "DetailViewBase.h"
#include "preoms/DealDetailModel.h"
#include "preoms/DetailFilters.h"

namespace TransationMoudle_PRE_OMS {

// The execution list of this side, fed by its source data and update worker.
class VEXREUSE_EXPORT DealDetailWidget : public legacy::DetailViewBase
{
    Q_OBJECT

public:
    // The model takes the filter over; a null tool makes the view create its own.
    DealDetailWidget(DealDetailFilter *filter, SecurityTool *tool, QWidget *parent = nullptr);
    // The model's own filter and a look-up tool of the view's.
    explicit DealDetailWidget(QWidget *parent = nullptr);
    ~DealDetailWidget() override;

    DealDetailModel *model() const { return static_cast<DealDetailModel *>(baseModel()); }
};

} // namespace TransationMoudle_PRE_OMS
