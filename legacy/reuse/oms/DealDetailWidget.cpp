/*
 * Connects the deal list view to its model, its filter and the deal update worker. Both
 * constructors create the model first, because the wiring is built from it, and then hand the
 * wiring to the base class.
 */
#include "oms/DealDetailWidget.h"

#include "ListViewWiring.h"
#include "oms/TransationControllor.h"
#include "oms/TransationSourceData.h"
#include "oms/TransationUpdateRunnable.h"

namespace TransationMoudle_OMS {

namespace {

legacy::DetailViewBase::Wiring wiringOf(DealDetailModel *model, SecurityTool *tool)
{
    // The worker is given as a pointer to the controller's getter, so the shared template can
    // fetch it itself.
    return legacy::listWiring<legacy::DetailViewBase::Wiring, DealDetailFilter, TransationSourceData>(
        model, tool, &TransationControllor::dealThreadRunnable, { 13 });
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

} // namespace TransationMoudle_OMS
