#include "preoms/DealDetailWidget.h"

#include "preoms/TransationControllor.h"
#include "preoms/TransationSourceData.h"
#include "preoms/TransationUpdateRunnable.h"

namespace TransationMoudle_PRE_OMS {

namespace {

legacy::DetailViewBase::Form formOf()
{
    legacy::DetailViewBase::Form form;
    form.viewName = QStringLiteral("DealDetailWidget");
    form.size = QSize(802, 393);
    form.tableName = QStringLiteral("tableViewDeal");
    form.styleSheet = QStringLiteral(":/new/prefix1/qss/dealDetailWidget.qss");
    form.recordPrefix = QStringLiteral("deal");
    form.sortColumns = { 1, 9 };
    form.songFont = true;
    return form;
}

legacy::DetailViewBase::Wiring wiringOf(DealDetailModel *model, SecurityTool *tool)
{
    TransationSourceData *source = TransationSourceData::GetInstance();
    legacy::DetailViewBase::Wiring wiring;
    wiring.model = model;
    wiring.filter = static_cast<DealDetailFilter *>(model->modelFilter());
    wiring.sourceRunnable = source->controllor()->dealThreadRunnable();
    wiring.securityTools = source->securityTools();
    wiring.tool = tool;
    wiring.hiddenColumns = {};
    return wiring;
}

} // namespace

DealDetailWidget::DealDetailWidget(DealDetailFilter *filter, SecurityTool *tool, QWidget *parent)
    : legacy::DetailViewBase(formOf(), parent)
{
    wire(wiringOf(new DealDetailModel(filter), tool));
}

DealDetailWidget::DealDetailWidget(QWidget *parent)
    : legacy::DetailViewBase(formOf(), parent)
{
    wire(wiringOf(new DealDetailModel, nullptr));
}

DealDetailWidget::~DealDetailWidget() = default;

} // namespace TransationMoudle_PRE_OMS
