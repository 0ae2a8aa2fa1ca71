/*
 * Connects the position list view to its model, its filter and the position update worker. The
 * model has to exist before the wiring can be built, so each constructor creates it inside the
 * call that wires the base class.
 */
#include "oms/PositionDetailWidget.h"

#include "ListViewWiring.h"
#include "oms/TransationControllor.h"
#include "oms/TransationSourceData.h"
#include "oms/TransationUpdateRunnable.h"

namespace TransationMoudle_OMS {

namespace {

legacy::DetailViewBase::Wiring wiringOf(PositionDetailModel *model, SecurityTool *tool)
{
    // The template arguments name the concrete filter class and the source data, and the getter
    // picks the position worker out of the controller's three.
    return legacy::listWiring<legacy::DetailViewBase::Wiring, PositionDetailFilter, TransationSourceData>(
        model, tool, &TransationControllor::positionThreadRunnable, {});
}

} // namespace

PositionDetailWidget::PositionDetailWidget(PositionDetailFilter *filter, SecurityTool *tool, QWidget *parent)
    : legacy::DetailViewBase(legacy::positionListForm(), parent)
{
    wire(wiringOf(new PositionDetailModel(filter), tool));
}

PositionDetailWidget::PositionDetailWidget(QWidget *parent)
    : legacy::DetailViewBase(legacy::positionListForm(), parent)
{
    wire(wiringOf(new PositionDetailModel, nullptr));
}

PositionDetailWidget::~PositionDetailWidget() = default;

} // namespace TransationMoudle_OMS
