/*
 * Builds the position list view from a fixed form and a wiring record that ties a new
 * PositionDetailModel to its filter, the controller's position worker and the security look-up.
 * The base class is constructed from the form first, and wire() then attaches the model and the
 * rest.
 */
#include "preoms/PositionDetailWidget.h"

#include "preoms/TransationControllor.h"
#include "preoms/TransationSourceData.h"
#include "preoms/TransationUpdateRunnable.h"

namespace TransationMoudle_PRE_OMS {

namespace {

legacy::DetailViewBase::Form formOf()
{
    legacy::DetailViewBase::Form form;
    form.viewName = QStringLiteral("PositionDetailWidget");
    form.size = QSize(706, 320);
    form.tableName = QStringLiteral("tableViewPosition");
    form.styleSheet = QStringLiteral(":/new/prefix1/qss/positionDetailWidget.qss");
    form.recordPrefix = QStringLiteral("position");
    form.sortColumns = { 1 };
    form.songFont = false;
    return form;
}

legacy::DetailViewBase::Wiring wiringOf(PositionDetailModel *model, SecurityTool *tool)
{
    TransationSourceData *source = TransationSourceData::GetInstance();
    legacy::DetailViewBase::Wiring wiring;
    wiring.model = model;
    // The cast holds because both constructors below give the model a PositionDetailFilter, either
    // the caller's or the one its default constructor makes.
    wiring.filter = static_cast<PositionDetailFilter *>(model->modelFilter());
    // controllor() is null after shutdown, so a widget has to be built before that.
    wiring.sourceRunnable = source->controllor()->positionThreadRunnable();
    wiring.securityTools = source->securityTools();
    wiring.tool = tool;
    wiring.hiddenColumns = {};
    return wiring;
}

} // namespace

PositionDetailWidget::PositionDetailWidget(PositionDetailFilter *filter, SecurityTool *tool, QWidget *parent)
    : legacy::DetailViewBase(formOf(), parent)
{
    wire(wiringOf(new PositionDetailModel(filter), tool));
}

PositionDetailWidget::PositionDetailWidget(QWidget *parent)
    : legacy::DetailViewBase(formOf(), parent)
{
    wire(wiringOf(new PositionDetailModel, nullptr));
}

PositionDetailWidget::~PositionDetailWidget() = default;

} // namespace TransationMoudle_PRE_OMS
