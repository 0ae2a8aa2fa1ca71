/*
 * Builds the filter bar, table and export button for a list, then ties them to a model supplied
 * later by the derived class. The constructor creates the widgets and connects the filter inputs;
 * wire() then takes the model and makes the remaining connections. Filter changes go into the
 * shared filter object before the model is told to filter, and the model's loading and export
 * signals come back to slots here. The filter, sort and export slots use pointers that wire()
 * sets, so wire() has to run before the user can reach those controls.
 */
#include "DetailViewBase.h"

#include "DetailModel.h"
#include "FilterConditions.h"
#include "LegacyBusinessData.h"
#include "ListViewActions.h"
#include "MulAccountListDelegate.h"
#include "SecurityTool.h"
#include "SecurityTools.h"
#include "VexLoadingWidget.h"

#include <HVToolTips.h>

#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStandardPaths>
#include <QTableView>
#include <QVBoxLayout>

namespace legacy {

DetailViewBase::DetailViewBase(const Form &viewForm, QWidget *parent)
    : QWidget(parent)
    , form(viewForm)
    , askSaveFileName(listview::fileDialogAsker())
{
    // Has to come first: setUpFilters and the connects below use the line edit and button that
    // buildForm creates.
    buildForm();
    MulAccountListDelegate *accounts
        = listview::setUpFilters(this, &loading, lineEditSecurityCode, btnFundAccount, &accountList);
    connect(accounts, &MulAccountListDelegate::onMouseClicked, this, &DetailViewBase::slotFilterConditionsChanged);
    connect(lineEditSecurityCode, &QLineEdit::textChanged, this, &DetailViewBase::slotFilterConditionsChanged);
}

DetailViewBase::~DetailViewBase()
{
    // The table goes with the children, after the model: let it forget the model first.
    table->setModel(nullptr);
}

void DetailViewBase::buildForm()
{
    // A name set beforehand wins over the form's view name.
    if (objectName().isEmpty())
        setObjectName(form.viewName);
    setWindowTitle(QStringLiteral("Form"));
    resize(form.size);
    QHBoxLayout *bar = nullptr;
    QVBoxLayout *vertical = listview::listColumn(this, &bar);
    btnFundAccount = listview::addAccountFilter(this, bar, form.songFont);
    lineEditSecurityCode = listview::addCodeFilter(this, bar);
    bar->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    btnRecord = listview::addExportButton(this, bar);

    table = listview::addListTable(this, vertical, form.tableName);
    table->horizontalHeader()->setDefaultSectionSize(100);
    table->horizontalHeader()->setMinimumSectionSize(50);
    table->horizontalHeader()->setStretchLastSection(true);
    table->horizontalHeader()->setSectionsClickable(true);
}

void DetailViewBase::wire(const Wiring &wiring)
{
    // The view owns the model from here on; the table and the connections below only borrow it.
    detailModel.reset(wiring.model);
    DetailModel *model = detailModel.get();
    filter = wiring.filter;
    // Seeded before updateModelData so that the first load already has the selected accounts and
    // an empty code to filter by.
    filter->setAcceptFundAccounts(accountList.selectedFundAccounts());
    filter->setAcceptSecurityCode(QString());
    // The source is only known as a QObject, so these connects go by signature text: a renamed
    // signal or slot still compiles and fails only at run time.
    connect(wiring.sourceRunnable, SIGNAL(readCacheStarted()), model, SLOT(slotReadCacheStarted()));
    connect(wiring.sourceRunnable, SIGNAL(sourceDataChanged()), model, SLOT(slotSourceDataChanged()));
    table->setModel(model);
    model->updateModelData();
    // Loading signals can be emitted on the model's worker thread, while the slots touch widgets;
    // queuing runs them on the GUI thread.
    connect(model, &DetailModel::beginLoading, this, &DetailViewBase::slotBeginLoading, Qt::QueuedConnection);
    connect(model, &DetailModel::endLoading, this, &DetailViewBase::slotEndLoading, Qt::QueuedConnection);
    QHeaderView *header = table->horizontalHeader();
    header->setSortIndicatorShown(false);
    connect(header, &QHeaderView::sectionClicked, this, &DetailViewBase::slotHeaderSectionClicked);
    table->setAlternatingRowColors(true);
    // Hiding and sizing columns needs existing header sections, which the table has only once
    // setModel has run.
    for (int column : wiring.hiddenColumns)
        table->hideColumn(column);
    // A tool made here is a child of the view and goes with it; one passed in keeps its own owner.
    securityTool = wiring.tool ? wiring.tool : new SecurityTool(this);
    if (wiring.securityTools)
        wiring.securityTools->setLineEditForSecurityCode(lineEditSecurityCode, securityTool);
    table->setColumnWidth(0, 40);
    table->setColumnWidth(2, 250);
    // If the style sheet cannot be opened, the view simply keeps its present look.
    QFile sheet(form.styleSheet);
    if (sheet.open(QIODevice::ReadOnly | QIODevice::Text))
        setStyleSheet(QString::fromUtf8(sheet.readAll()));
    connect(btnRecord, &QPushButton::clicked, this, &DetailViewBase::slotBtnRecordClicked);
    connect(model, &DetailModel::recordResult, this, &DetailViewBase::slotRecordResult);
}

QString DetailViewBase::defaultRecordName(const QDateTime &now) const
{
    return listview::recordName(form.recordPrefix, now);
}

void DetailViewBase::slotFilterConditionsChanged()
{
    // Both conditions are read afresh whichever one changed, so the filter never mixes a new code
    // with an old account selection.
    filter->setAcceptFundAccounts(accountList.selectedFundAccounts());
    filter->setAcceptSecurityCode(lineEditSecurityCode->text());
    detailModel->filterModelData();
}

void DetailViewBase::slotBeginLoading()
{
    loading->setGeometry(geometry());
    loading->show();
}

void DetailViewBase::slotEndLoading()
{
    loading->hide();
}

void DetailViewBase::slotHeaderSectionClicked(int column)
{
    // Presses on columns outside sortColumns are passed on too, with the last argument false.
    listview::sortOnPress(table->horizontalHeader(), detailModel.get(), column, form.sortColumns.contains(column));
}

void DetailViewBase::slotBtnRecordClicked()
{
    listview::exportList(this, askSaveFileName, defaultRecordName(QDateTime::currentDateTime()), detailModel.get());
}

void DetailViewBase::slotRecordResult(bool success, int count)
{
    listview::showRecordResult(this, success, count);
}

void DetailViewBase::resizeEvent(QResizeEvent *event)
{
    loading->setGeometry(geometry());
    QWidget::resizeEvent(event);
}

} // namespace legacy
