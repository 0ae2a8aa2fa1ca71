#pragma once

#include "DetailViewBase.h"
#include "oms/DetailFilters.h"
#include "oms/PositionDetailModel.h"

namespace TransationMoudle_OMS {

// The position list of this side, fed by its source data and update worker.
class VEXREUSE_EXPORT PositionDetailWidget : public legacy::DetailViewBase
{
    Q_OBJECT

public:
    // The model takes the filter over; a null tool makes the view create its own.
    PositionDetailWidget(PositionDetailFilter *filter, SecurityTool *tool, QWidget *parent = nullptr);
    // The model's own filter and a look-up tool of the view's.
    explicit PositionDetailWidget(QWidget *parent = nullptr);
    ~PositionDetailWidget() override;

    PositionDetailModel *model() const { return static_cast<PositionDetailModel *>(baseModel()); }
};

} // namespace TransationMoudle_OMS
