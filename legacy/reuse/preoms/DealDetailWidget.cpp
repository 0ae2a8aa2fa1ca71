#include "preoms/DealDetailWidget.h"

#include "ListViewWiring.h"
#include "preoms/TransationControllor.h"
#include "preoms/TransationSourceData.h"
#include "preoms/TransationUpdateRunnable.h"

namespace TransationMoudle_PRE_OMS {

namespace {

legacy::DetailViewBase::Wiring wiringOf(DealDetailModel *model, SecurityTool *tool)
{
    return legacy::listWiring<legacy::DetailViewBase::Wiring, DealDetailFilter, TransationSourceData>(
        model, tool, &TransationControllor::dealThreadRunnable, {});
}

} // namespace

DealDetailWidget::DealDetailWidget(DealDetailFilter *filter, SecurityTool *tool, QWidget *parent)
    : legacy::DetailViewBase(legacy::dealListForm(), parent)
{
    wire(wiringOf(new DealDetailModel(filter), tool));
}

DealDetailWidget::DealDetailWidget(QWidget *parent)
    : legacy::DetailViewBase(legacy::dealListForm(), parent)
{
    wire(wiringOf(new DealDetailModel, nullptr));
}

DealDetailWidget::~DealDetailWidget() = default;

} // namespace TransationMoudle_PRE_OMS
