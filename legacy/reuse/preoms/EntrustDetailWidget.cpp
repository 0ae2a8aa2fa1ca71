#include "preoms/EntrustDetailWidget.h"

#include "ListViewWiring.h"
#include "preoms/TransationControllor.h"
#include "preoms/TransationSourceData.h"
#include "preoms/TransationUpdateRunnable.h"

namespace TransationMoudle_PRE_OMS {

namespace {

legacy::EntrustViewBase::Wiring wiringOf(EntrustDetailModel *model, SecurityTool *tool, bool callerFilter)
{
    auto wiring = legacy::listWiring<legacy::EntrustViewBase::Wiring, EntrustDetailFilter, TransationSourceData>(
        model, tool, &TransationControllor::entrustThreadRunnable, { 16, 17 });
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

} // namespace TransationMoudle_PRE_OMS
