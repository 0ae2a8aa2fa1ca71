/*
 * Builds the order list widget and ties its controls to the model handed over in Wiring. The
 * constructor lays out the form and connects the filter controls and row delegate; wire() has to
 * run before the filter controls or buttons are used, because the slots dereference entrustModel
 * and filter unchecked. A filter change copies the controls' values into the shared filter and
 * then asks the model to filter again. Cancel, loading and export outcomes come back from the
 * model as signals, and pendingSkipped carries one cancel count over to the next signal.
 */
#include "EntrustViewBase.h"

#include "EntrustDetailParts.h"
#include "EntrustModelBase.h"
#include "FilterConditions.h"
#include "LegacyBusinessData.h"
#include "ListViewActions.h"
#include "MulAccountListDelegate.h"
#include "SecurityTool.h"
#include "SecurityTools.h"
#include "VexLoadingWidget.h"

#include <HVToolTips.h>

#include <QCheckBox>
#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStandardPaths>
#include <QTableView>
#include <QVBoxLayout>

namespace legacy {

namespace {

// A sheet that cannot be opened gives a null string, which setStyleSheet takes as no sheet, so the
// view still comes up, only unstyled.
QString loadSheet(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    return QString::fromUtf8(file.readAll());
}

} // namespace

EntrustViewBase::EntrustViewBase(QWidget *parent)
    : QWidget(parent)
    , askSaveFileName(listview::fileDialogAsker())
{
    // The form comes first: the lines below pass on lineEditSecurityCode, btnFundAccount and
    // tableViewEntrust, which are null until buildForm() has run.
    buildForm();
    // loading goes in by address and is assigned nowhere else in this class, so the loading slots
    // and resizeEvent depend on this call.
    MulAccountListDelegate *accounts
        = listview::setUpFilters(this, &loading, lineEditSecurityCode, btnFundAccount, &accountList);
    connect(accounts, &MulAccountListDelegate::onMouseClicked, this, &EntrustViewBase::slotFilterConditionsChanged);
    connect(lineEditSecurityCode, &QLineEdit::textChanged, this, &EntrustViewBase::slotFilterConditionsChanged);
    // clicked, unlike toggled, is not emitted by setChecked(), so code that sets the box has to
    // ask for the filtering itself.
    connect(checkBoxOnlyRevocable, &QCheckBox::clicked, this, &EntrustViewBase::slotFilterConditionsChanged);

    // Made without a parent: setHorizontalHeader gives it to the table, which then deletes it.
    header = new EntrustDetailHeaderView(Qt::Horizontal);
    tableViewEntrust->setHorizontalHeader(header);
    header->setStretchLastSection(true);

    rowDelegate = std::make_unique<EntrustDetailDelegate>();
    connect(rowDelegate.get(), &EntrustDetailDelegate::cursorChanged, this, &EntrustViewBase::slotCursorChanged);
    // setItemDelegate takes no ownership; rowDelegate keeps the object alive.
    tableViewEntrust->setItemDelegate(rowDelegate.get());
}

EntrustViewBase::~EntrustViewBase()
{
    // The table goes with the children, after the model and delegate: let it forget them first.
    tableViewEntrust->setItemDelegate(nullptr);
    tableViewEntrust->setModel(nullptr);
}

void EntrustViewBase::buildForm()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("EntrustDetailWidget"));
    setWindowTitle(QStringLiteral("Form"));
    // The widget is still hidden here, so Qt holds the resize event back until it is shown. By
    // then the constructor has set loading, which resizeEvent uses.
    resize(811, 350);
    QHBoxLayout *bar = nullptr;
    QVBoxLayout *vertical = listview::listColumn(this, &bar);
    btnFundAccount = listview::addAccountFilter(this, bar, true);
    lineEditSecurityCode = listview::addCodeFilter(this, bar);

    checkBoxOnlyRevocable = new QCheckBox(QStringLiteral("仅显示可撤委托"), this);
    checkBoxOnlyRevocable->setObjectName(QStringLiteral("checkBoxOnlyRevocable"));
    bar->addWidget(checkBoxOnlyRevocable);
    bar->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));

    QFont song;
    song.setFamily(QStringLiteral("宋体"));
    btnRepeal = new QPushButton(QStringLiteral("撤 单"), this);
    btnRepeal->setObjectName(QStringLiteral("btnRepeal"));
    btnRepeal->setFixedSize(80, 30);
    btnRepeal->setFont(song);
    btnRepeal->setMouseTracking(true);
    bar->addWidget(btnRepeal);
    btnRecord = listview::addExportButton(this, bar);

    tableViewEntrust = listview::addListTable(this, vertical, QStringLiteral("tableViewEntrust"));
}

// Needs a model, a filter and a sourceRunnable; securityTools and tool may be null. Call it once
// per view: a second call would connect the buttons again, and one click would then run the cancel
// slot twice.
void EntrustViewBase::wire(const Wiring &wiring)
{
    entrustModel.reset(wiring.model);
    filter = wiring.filter;
    // Set before the first load below, because conditions with an empty account list accept no
    // record.
    filter->setAcceptFundAccounts(accountList.selectedFundAccounts());
    EntrustModelBase *model = entrustModel.get();
    // sourceRunnable is known here only as a QObject, so these connections go by name. A renamed
    // signal or slot still compiles; Qt prints a warning at run time and the updates stop
    // arriving.
    connect(wiring.sourceRunnable, SIGNAL(readCacheStarted()), model, SLOT(slotReadCacheStarted()));
    connect(wiring.sourceRunnable, SIGNAL(sourceDataChanged()), model, SLOT(slotSourceDataChanged()));
    // With callerFilter the table is attached first and follows the first load through the model's
    // signals; otherwise it is attached after updateModelData() has returned.
    if (wiring.callerFilter) {
        tableViewEntrust->setModel(model);
        model->updateModelData();
    } else {
        model->updateModelData();
        tableViewEntrust->setModel(model);
    }
    // Direct, so the model's slot has finished by the time the header's emit returns. The way back
    // is queued and reaches the header from the event loop, not in the middle of its own signal.
    connect(header, &EntrustDetailHeaderView::stateChanged, model, &EntrustModelBase::slotCheckStateChagned,
        Qt::DirectConnection);
    connect(model, &EntrustModelBase::stateChagned, header, &EntrustDetailHeaderView::slotStateChanged,
        Qt::QueuedConnection);
    connect(btnRepeal, &QPushButton::clicked, this, &EntrustViewBase::slotBtnRepealClicked);
    // Queued because these slots touch widgets: they run in the view's thread whichever thread
    // emits.
    connect(model, &DetailModel::beginLoading, this, &EntrustViewBase::slotBeginLoading, Qt::QueuedConnection);
    connect(model, &DetailModel::endLoading, this, &EntrustViewBase::slotEndLoading, Qt::QueuedConnection);
    // The two counts arrive in the order the worker emits them: the skipped ones first.
    connect(model, &EntrustModelBase::repealSkipped, this, &EntrustViewBase::slotRepealSkipped, Qt::QueuedConnection);
    connect(model, &EntrustModelBase::repealCount, this, &EntrustViewBase::slotRepealCount, Qt::QueuedConnection);

    header->setSortIndicatorShown(false);
    connect(header, &EntrustDetailHeaderView::columnClicked, this, &EntrustViewBase::slotHeaderSectionClicked);
    tableViewEntrust->setAlternatingRowColors(true);
    // Has to follow setModel: a header without sections ignores the call.
    for (int column : wiring.hiddenColumns)
        tableViewEntrust->hideColumn(column);

    securityTool = wiring.tool ? wiring.tool : new SecurityTool(this);
    if (wiring.securityTools)
        wiring.securityTools->setLineEditForSecurityCode(lineEditSecurityCode, securityTool);
    if (wiring.callerFilter) {
        tableViewEntrust->setColumnWidth(0, 40);
        tableViewEntrust->setColumnWidth(1, 40);
        tableViewEntrust->setColumnWidth(3, 250);
    }
    setStyleSheet(loadSheet(QStringLiteral(":/new/prefix1/qss/entrustDetailWidget.qss")));
    connect(btnRecord, &QPushButton::clicked, this, &EntrustViewBase::slotBtnRecordClicked);
    connect(model, &DetailModel::recordResult, this, &EntrustViewBase::slotRecordResult);
}

void EntrustViewBase::filterModelData()
{
    entrustModel->filterModelData();
}

QString EntrustViewBase::defaultRecordName(const QDateTime &now)
{
    return listview::recordName(QStringLiteral("entrust"), now);
}

// Writes the three conditions whichever control changed, and asks for the filtering last, when the
// whole set is in place.
void EntrustViewBase::slotFilterConditionsChanged()
{
    filter->setAcceptFundAccounts(accountList.selectedFundAccounts());
    filter->setAcceptSecurityCode(lineEditSecurityCode->text());
    filter->setAcceptRevocable(checkBoxOnlyRevocable->isChecked());
    entrustModel->filterModelData();
}

// sharp is the delegate's own code, not a Qt::CursorShape: passed straight to setCursor, 1 would
// show an up arrow and 2 a cross.
void EntrustViewBase::slotCursorChanged(int sharp)
{
    switch (sharp) {
    case 1:
        setCursor(Qt::PointingHandCursor);
        break;
    case 2:
        setCursor(Qt::ForbiddenCursor);
        break;
    default:
        setCursor(Qt::ArrowCursor);
        break;
    }
}

// The outcome is not known here; it is reported later through repealSkipped and then repealCount.
void EntrustViewBase::slotBtnRepealClicked()
{
    entrustModel->repealSelectEntrusts();
}

void EntrustViewBase::slotBeginLoading()
{
    loading->setGeometry(geometry());
    loading->show();
}

void EntrustViewBase::slotEndLoading()
{
    loading->hide();
}

void EntrustViewBase::slotHeaderSectionClicked(int column)
{
    listview::sortOnPress(header, entrustModel.get(), column, column == 2 || column == 11);
}

void EntrustViewBase::slotBtnRecordClicked()
{
    listview::exportList(this, askSaveFileName, defaultRecordName(QDateTime::currentDateTime()), entrustModel.get());
}

void EntrustViewBase::slotRecordResult(bool success, int count)
{
    listview::showRecordResult(this, success, count);
}

void EntrustViewBase::slotRepealSkipped(int count)
{
    // Adds up, so counts of 2 and 3 before one repealCount are reported as 5.
    pendingSkipped += count;
}

void EntrustViewBase::slotRepealCount(int count)
{
    // Say what happened: a cancel request went out only when count > 0, and orders left out are named.
    const int skipped = pendingSkipped;
    // Cleared at once so that the next cancel starts from 0. With 2 skipped and a count of 3 the
    // toast says the request was sent and 2 orders could not be cancelled; a following count of 0
    // alone says that nothing was sent.
    pendingSkipped = 0;
    QString message;
    if (count > 0)
        message = QStringLiteral("已发送撤单请求！");
    else
        message = QStringLiteral("未发送撤单请求！");
    if (skipped > 0)
        message += QStringLiteral("%1笔委托不可撤。").arg(skipped);
    listview::showToast(this, QStringLiteral("撤销"), message);
}

void EntrustViewBase::slotRepealEntrustResult(QVariantMap data)
{
    Q_UNUSED(data);
}

void EntrustViewBase::resizeEvent(QResizeEvent *event)
{
    loading->setGeometry(geometry());
    QWidget::resizeEvent(event);
}

} // namespace legacy
