#pragma once

#include "EntrustDetailParts.h"
#include "EntrustViewBase.h"
#include "preoms/DetailFilters.h"
#include "preoms/EntrustDetailModel.h"

namespace TransationMoudle_PRE_OMS {

using EntrustDetailHeaderView = legacy::EntrustDetailHeaderView;

// The order list of this side, fed by its source data and update worker.
class VEXREUSE_EXPORT EntrustDetailWidget : public legacy::EntrustViewBase
{
    Q_OBJECT

public:
    // The model takes the filter over; a null tool makes the view create its own.
    EntrustDetailWidget(EntrustDetailFilter *filter, SecurityTool *tool, QWidget *parent = nullptr);
    // The model's own filter and a look-up tool of the view's.
    explicit EntrustDetailWidget(QWidget *parent = nullptr);
    ~EntrustDetailWidget() override;

    EntrustDetailModel *model() const { return static_cast<EntrustDetailModel *>(baseModel()); }
};

} // namespace TransationMoudle_PRE_OMS
