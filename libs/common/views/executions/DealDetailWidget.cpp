/*
 * Builds the execution page around a filter, a filter bar, a model and the table form from the
 * base class. The four constructors differ in whether they receive a filter or make one, and
 * whether a bar is passed in or built; all then run construct() and init() in that order, since
 * init() needs the filter and bar that construct() stores. Afterwards a change in the bar goes to
 * the model as a fresh set of conditions, a click on the summary box switches the model's display,
 * and an export is handed to the model, whose result returns by signal.
 */
#include "DealDetailWidget.h"

#include "DealDetailFilter.h"
#include "DealDetailModel.h"

#include <HVCommonDelegate.h>
#include <HVHorizontalHeaderView.h>
#include <HVTableView.h>
#include <SecurityTool.h>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>

using namespace DetailView;

DealDetailWidget::DealDetailWidget(const QString &name, int api, AbstractFilterBar *bar, QWidget *parent)
    : DetailPage(parent)
{
    construct(new DealDetailFilter(api), true, bar, false, false);
    init(name);
}

DealDetailWidget::DealDetailWidget(const QString &name, int api, QWidget *parent, bool showSummary, bool securityTool)
    : DetailPage(parent)
{
    construct(new DealDetailFilter(api), true, nullptr, showSummary, securityTool);
    init(name);
}

DealDetailWidget::DealDetailWidget(const QString &name, AbstractFilter *filter, AbstractFilterBar *bar, QWidget *parent)
    : DetailPage(parent)
{
    construct(filter, false, bar, false, false);
    init(name);
}

DealDetailWidget::DealDetailWidget(
    const QString &name, AbstractFilter *filter, QWidget *parent, bool showSummary, bool securityTool)
    : DetailPage(parent)
{
    construct(filter, false, nullptr, showSummary, securityTool);
    init(name);
}

DealDetailWidget::~DealDetailWidget()
{
    // The model's worker reads the filter: the model goes first.
    releasePage();
    // Only a filter made from an account kind is deleted here; one passed in stays with its caller
    // and has to outlive the page.
    if (ownsFilter)
        delete filter;
}

// Sets up the form, filter and bar, but no model. The slot connected at the end uses the model, so
// the bar must stay silent until init() has created it.
void DealDetailWidget::construct(
    AbstractFilter *theFilter, bool owns, AbstractFilterBar *theBar, bool showSummary, bool withTool)
{
    form.setup(this, QStringLiteral("DealDetailWidget"), QSize(799, 317),
        { { QStringLiteral("btnRecord"), QStringLiteral("导出") } });
    form.table->setFocusPolicy(Qt::NoFocus);
    filter = theFilter;
    ownsFilter = owns;
    api = filter->api();
    if (!theBar) {
        SecurityTool *tool = nullptr;
        if (withTool) {
            tool = new SecurityTool(this);
            tool->setEnableAllEtfCode(true);
        }
        theBar = new DealDetailFilterBar(api, showSummary, tool, nullptr);
    }
    bar = theBar;
    form.topBar->insertWidget(0, bar);
    connect(bar, &AbstractFilterBar::filterConditionsChanged, this, &DealDetailWidget::slotFilterConditionsChanged);
}

void DealDetailWidget::init(const QString &name)
{
    QPushButton *btnRecord = form.buttons.at(0);
    btnRecord->setObjectName(QStringLiteral("btnCommon"));
    setModuleName(name);
    model = new DealDetailModel(filter, this);
    createLoadingOverlay();
    model->setFilterConditions(bar->filterConditions());

    auto *header = new HVHorizontalHeaderView(-1, nullptr);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The numbers are Qt alignment flags added up: 132 is centred (4 + 128) and 130 is
    // right-aligned (2 + 128), the 128 being vertical centring. Kinds 1 to 3 have the
    // right-aligned pair one column further on than kind 0: 7 and 8 instead of 6 and 7.
    if (api == 0) {
        header->setColumnSortable(1, Qt::AscendingOrder);
        header->setColumnAlignment(0, 132);
        header->setColumnAlignment(6, 130);
        header->setColumnAlignment(7, 130);
    } else if (api >= 1 && api <= 3) {
        header->setColumnSortable(10, Qt::DescendingOrder);
        header->setColumnSortable(1, Qt::AscendingOrder);
        header->setColumnAlignment(0, 132);
        header->setColumnAlignment(7, 130);
        header->setColumnAlignment(8, 130);
    }
    setPageModel(model, header, new HVCommonDelegate(-1, nullptr));
    form.table->setSelectionBehavior(QAbstractItemView::SelectRows);
    form.table->setSelectionMode(QAbstractItemView::NoSelection);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    // Hiding columns has to follow setPageModel(), as the table has no columns before it. Of kinds
    // 1 to 3, only kind 3 keeps column 2 visible.
    if (api == 0) {
        form.table->setColumnHidden(13, true);
    } else if (api == 1 || api == 2) {
        form.table->setColumnHidden(14, true);
        form.table->setColumnHidden(2, true);
    } else if (api == 3) {
        form.table->setColumnHidden(14, true);
    }
    // The lists also hold widths for hidden columns, so later entries keep their positions: kind 0
    // hides column 13 but still gives it 100.
    if (api == 0)
        setColumnWidths(form.table, { 60, 95, 200, 85, 100, 80, 80, 80, 85, 95, 85, 80, 90, 100, 85 });
    else if (api >= 1 && api <= 3)
        setColumnWidths(
            form.table, { 60, 95, 85, 200, 80, 100, api == 2 ? 85 : 80, 80, 80, 85, 95, 85, 100, 90, 140, 120, 85 });

    connect(model, &DealDetailModel::beginLoad, this, &DealDetailWidget::slotBeginLoad);
    connect(model, &DealDetailModel::endLoad, this, &DealDetailWidget::slotEndLoad);
    connect(model, &DealDetailModel::recordResult, this, &DealDetailWidget::slotRecordResult);
    connect(btnRecord, &QPushButton::clicked, this, &DealDetailWidget::slotBtnRecordClicked);
    // A bar of another class is searched for the signal by name, so bars without a summary box are
    // accepted too and simply leave this unconnected.
    if (auto *dealBar = qobject_cast<DealDetailFilterBar *>(bar))
        connect(dealBar, &DealDetailFilterBar::signalSummaryCheckBoxClicked, this,
            &DealDetailWidget::slotSummaryCheckBoxClicked);
    else if (bar->metaObject()->indexOfSignal("signalSummaryCheckBoxClicked()") >= 0)
        connect(bar, SIGNAL(signalSummaryCheckBoxClicked()), this, SLOT(slotSummaryCheckBoxClicked()));
    // The first load comes last, so that its begin and end signals find their slots connected.
    model->slotUpdateData(0);
}

bool DealDetailWidget::isSortableColumn(int column)
{
    return model->isSortableColumn(column);
}

QString DealDetailWidget::exportDefaultPath() const
{
    return defaultExportPath(QStringLiteral("deal"));
}

void DealDetailWidget::startExport(const QString &fileName)
{
    model->record(fileName);
}

void DealDetailWidget::slotFilterConditionsChanged()
{
    model->setFilterConditions(bar->filterConditions());
}

void DealDetailWidget::slotBeginLoad() { }

void DealDetailWidget::slotSummaryCheckBoxClicked()
{
    model->changeDisplayType();
}
