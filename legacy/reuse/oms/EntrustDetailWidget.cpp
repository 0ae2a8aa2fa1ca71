/*
 * Connects the entrust list view to its model, its filter and the entrust update worker. The
 * wiring is filled in by hand here and passed to the base class once the model exists.
 */
#include "oms/EntrustDetailWidget.h"

#include "oms/TransationControllor.h"
#include "oms/TransationSourceData.h"
#include "oms/TransationUpdateRunnable.h"

namespace TransationMoudle_OMS {

namespace {

legacy::EntrustViewBase::Wiring wiringOf(EntrustDetailModel *model, SecurityTool *tool, bool callerFilter)
{
    TransationSourceData *source = TransationSourceData::GetInstance();
    legacy::EntrustViewBase::Wiring wiring;
    wiring.model = model;
    // The model returns the abstract filter type. The downcast holds because both constructors
    // below end up with an EntrustDetailFilter; a model built on another filter class would break
    // it.
    wiring.filter = static_cast<EntrustDetailFilter *>(model->modelFilter());
    wiring.sourceRunnable = source->controllor()->entrustThreadRunnable();
    wiring.securityTools = source->securityTools();
    wiring.tool = tool;
    // Client order number, trader and instance ID. Columns 16 and 18 remain in the model's export
    // list.
    wiring.hiddenColumns = { 16, 17, 18 };
    wiring.callerFilter = callerFilter;
    return wiring;
}

} // namespace

EntrustDetailWidget::EntrustDetailWidget(EntrustDetailFilter *filter, SecurityTool *tool, QWidget *parent)
    : legacy::EntrustViewBase(parent)
{
    wire(wiringOf(new EntrustDetailModel(filter), tool, true));
}

EntrustDetailWidget::EntrustDetailWidget(QWidget *parent)
    : legacy::EntrustViewBase(parent)
{
    wire(wiringOf(new EntrustDetailModel, nullptr, false));
}

EntrustDetailWidget::~EntrustDetailWidget() = default;

} // namespace TransationMoudle_OMS
