#include "DealDetailWidget.h"

#include "DealDetailFilter.h"
#include "DealDetailModel.h"

#include <HVCommonDelegate.h>
#include <HVHorizontalHeaderView.h>
#include <HVTableView.h>
#include <HVToolTips.h>
#include <SecurityTool.h>
#include <VexLoadingWidget.h>

#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>

using namespace DetailView;

DealDetailWidget::DealDetailWidget(const QString &name, int api, AbstractFilterBar *bar, QWidget *parent)
    : QWidget(parent)
{
    construct(new DealDetailFilter(api), true, bar, false, false);
    init(name);
}

DealDetailWidget::DealDetailWidget(const QString &name, int api, QWidget *parent, bool showSummary, bool securityTool)
    : QWidget(parent)
{
    construct(new DealDetailFilter(api), true, nullptr, showSummary, securityTool);
    init(name);
}

DealDetailWidget::DealDetailWidget(const QString &name, AbstractFilter *filter, AbstractFilterBar *bar, QWidget *parent)
    : QWidget(parent)
{
    construct(filter, false, bar, false, false);
    init(name);
}

DealDetailWidget::DealDetailWidget(
    const QString &name, AbstractFilter *filter, QWidget *parent, bool showSummary, bool securityTool)
    : QWidget(parent)
{
    construct(filter, false, nullptr, showSummary, securityTool);
    init(name);
}

DealDetailWidget::~DealDetailWidget()
{
    form.table->setModel(nullptr);
    delete model;
    delete delegate;
    if (ownsFilter)
        delete filter;
}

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
    moduleName = name;
    model = new DealDetailModel(filter, this);
    form.table->setModel(model);
    loadingOverlay = new VexLoadingWidget(this);
    loadingOverlay->hide();
    loadingOverlay->setGeometry(geometry());
    model->setFilterConditions(bar->filterConditions());

    header = new HVHorizontalHeaderView(-1, nullptr);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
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
    delegate = new HVCommonDelegate(-1, nullptr);
    form.table->setItemDelegate(delegate);
    form.table->setHorizontalHeader(header);
    header->setSortIndicatorShown(false);
    form.table->verticalHeader()->hide();
    form.table->setSelectionBehavior(QAbstractItemView::SelectRows);
    form.table->setSelectionMode(QAbstractItemView::NoSelection);
    form.table->setShowGrid(false);
    form.table->setAlternatingRowColors(true);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    connect(header, &HVHorizontalHeaderView::columnClicked, this, &DealDetailWidget::slotHeaderSectionClicked);

    if (api == 0) {
        form.table->setColumnHidden(13, true);
    } else if (api == 1 || api == 2) {
        form.table->setColumnHidden(14, true);
        form.table->setColumnHidden(2, true);
    } else if (api == 3) {
        form.table->setColumnHidden(14, true);
    }
    header->setStretchLastSection(true);
    static const int org[] = { 60, 95, 200, 85, 100, 80, 80, 80, 85, 95, 85, 80, 90, 100, 85 };
    static const int kal[] = { 60, 95, 85, 200, 80, 100, 80, 80, 80, 85, 95, 85, 100, 90, 140, 120, 85 };
    if (api >= 0 && api <= 3) {
        const int *widths = api == 0 ? org : kal;
        const int count = api == 0 ? int(std::size(org)) : int(std::size(kal));
        for (int column = 0; column < model->columnCount() && column < count; ++column)
            form.table->setColumnWidth(column, api == 2 && column == 6 ? 85 : widths[column]);
    }

    connect(model, &DealDetailModel::beginLoad, this, &DealDetailWidget::slotBeginLoad);
    connect(model, &DealDetailModel::endLoad, this, &DealDetailWidget::slotEndLoad);
    connect(model, &DealDetailModel::recordResult, this, &DealDetailWidget::slotRecordResult);
    connect(btnRecord, &QPushButton::clicked, this, &DealDetailWidget::slotBtnRecordClicked);
    if (auto *dealBar = qobject_cast<DealDetailFilterBar *>(bar))
        connect(dealBar, &DealDetailFilterBar::signalSummaryCheckBoxClicked, this,
            &DealDetailWidget::slotSummaryCheckBoxClicked);
    else if (bar->metaObject()->indexOfSignal("signalSummaryCheckBoxClicked()") >= 0)
        connect(bar, SIGNAL(signalSummaryCheckBoxClicked()), this, SLOT(slotSummaryCheckBoxClicked()));
    model->slotUpdateData(0);
}

bool DealDetailWidget::setColumnVisible(int column, bool visible)
{
    if (column < 0 || column >= model->columnCount())
        return false;
    form.table->setColumnHidden(column, !visible);
    return true;
}

void DealDetailWidget::resizeEvent(QResizeEvent *event)
{
    if (loadingOverlay)
        loadingOverlay->setGeometry(geometry());
    QWidget::resizeEvent(event);
}

QString DealDetailWidget::chooseExportFile(const QString &defaultPath)
{
    return QFileDialog::getSaveFileName(this, QStringLiteral("保存"), defaultPath, tr("Files(*.csv)"));
}

void DealDetailWidget::slotFilterConditionsChanged()
{
    model->setFilterConditions(bar->filterConditions());
}

void DealDetailWidget::slotBeginLoad() { }

void DealDetailWidget::slotEndLoad()
{
    loadingOverlay->hide();
}

void DealDetailWidget::slotHeaderSectionClicked(int column)
{
    if (!model->isSortableColumn(column)) {
        header->setSortIndicatorShown(false);
        return;
    }
    header->setSortIndicatorShown(true);
    const Qt::SortOrder order = header->sortIndicatorOrder();
    header->setSortIndicator(column, order);
    model->sort(column, order);
}

void DealDetailWidget::slotBtnRecordClicked()
{
    const QString fileName = chooseExportFile(defaultExportPath(QStringLiteral("deal")));
    if (!fileName.isEmpty())
        model->record(fileName);
}

void DealDetailWidget::slotSummaryCheckBoxClicked()
{
    model->changeDisplayType();
}

void DealDetailWidget::slotRecordResult(bool success, int count)
{
    const QString title = success ? QStringLiteral("导出成功！") : QStringLiteral("导出失败！");
    const QString content = success ? QStringLiteral("已导出%1条数据！").arg(count) : QStringLiteral("无法生成文件！");
    HVToolTips::popup1(this, moduleName, title, content);
    emit toastShown(title, content);
}
