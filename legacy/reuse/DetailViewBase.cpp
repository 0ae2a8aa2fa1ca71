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

namespace {

QLabel *fixedLabel(const QString &text, const QString &name, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    return label;
}

} // namespace

DetailViewBase::DetailViewBase(const Form &viewForm, QWidget *parent)
    : QWidget(parent)
    , form(viewForm)
    , askSaveFileName(listview::fileDialogAsker())
{
    buildForm();
    loading = new VexLoadingWidget(this);
    loading->hide();
    loading->setGeometry(geometry());
    lineEditSecurityCode->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^(\\d+)$")), this));
    accountList.setFundAccounts(LegacyBusinessData::GetInstance()->GetFundAccounts());
    MulAccountListDelegate *accounts = initUIAccountComboBox(btnFundAccount, &accountList);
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
    if (objectName().isEmpty())
        setObjectName(form.viewName);
    setWindowTitle(QStringLiteral("Form"));
    resize(form.size);
    auto *vertical = new QVBoxLayout(this);
    vertical->setObjectName(QStringLiteral("verticalLayout"));
    vertical->setSpacing(10);
    vertical->setContentsMargins(10, 10, 10, 10);
    auto *bar = new QHBoxLayout;
    bar->setObjectName(QStringLiteral("horizontalLayout_3"));
    bar->setSpacing(20);
    vertical->addLayout(bar);

    auto *accountBox = new QHBoxLayout;
    accountBox->setObjectName(QStringLiteral("horizontalLayout"));
    accountBox->addWidget(fixedLabel(QStringLiteral("资金账户："), QStringLiteral("label_8"), this));
    btnFundAccount = new QPushButton(QStringLiteral("选择账户"), this);
    btnFundAccount->setObjectName(QStringLiteral("btnFundAccount"));
    btnFundAccount->setFixedSize(180, 30);
    if (form.songFont) {
        QFont song;
        song.setFamily(QStringLiteral("宋体"));
        btnFundAccount->setFont(song);
    }
    accountBox->addWidget(btnFundAccount);
    bar->addLayout(accountBox);

    auto *codeBox = new QHBoxLayout;
    codeBox->setObjectName(QStringLiteral("horizontalLayout_2"));
    codeBox->addWidget(fixedLabel(QStringLiteral("证券代码："), QStringLiteral("label_19"), this));
    lineEditSecurityCode = new QLineEdit(this);
    lineEditSecurityCode->setObjectName(QStringLiteral("lineEditSecurityCode"));
    lineEditSecurityCode->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    lineEditSecurityCode->setMinimumSize(176, 0);
    lineEditSecurityCode->setMaximumSize(176, 16777215);
    codeBox->addWidget(lineEditSecurityCode);
    bar->addLayout(codeBox);
    bar->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));

    btnRecord = new QPushButton(QStringLiteral("导出"), this);
    btnRecord->setObjectName(QStringLiteral("btnRecord"));
    btnRecord->setFixedSize(80, 30);
    bar->addWidget(btnRecord);

    table = new QTableView(this);
    table->setObjectName(form.tableName);
    table->setMinimumSize(100, 30);
    table->setMouseTracking(true);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    table->setShowGrid(false);
    table->horizontalHeader()->setDefaultSectionSize(100);
    table->horizontalHeader()->setMinimumSectionSize(50);
    table->horizontalHeader()->setStretchLastSection(true);
    table->horizontalHeader()->setSectionsClickable(true);
    table->verticalHeader()->setVisible(false);
    table->verticalHeader()->setMinimumSectionSize(35);
    table->verticalHeader()->setDefaultSectionSize(35);
    vertical->addWidget(table);
}

void DetailViewBase::wire(const Wiring &wiring)
{
    detailModel.reset(wiring.model);
    DetailModel *model = detailModel.get();
    filter = wiring.filter;
    filter->setAcceptFundAccounts(accountList.selectedFundAccounts());
    filter->setAcceptSecurityCode(QString());
    connect(wiring.sourceRunnable, SIGNAL(readCacheStarted()), model, SLOT(slotReadCacheStarted()));
    connect(wiring.sourceRunnable, SIGNAL(sourceDataChanged()), model, SLOT(slotSourceDataChanged()));
    table->setModel(model);
    model->updateModelData();
    connect(model, &DetailModel::beginLoading, this, &DetailViewBase::slotBeginLoading, Qt::QueuedConnection);
    connect(model, &DetailModel::endLoading, this, &DetailViewBase::slotEndLoading, Qt::QueuedConnection);
    QHeaderView *header = table->horizontalHeader();
    header->setSortIndicatorShown(false);
    connect(header, &QHeaderView::sectionClicked, this, &DetailViewBase::slotHeaderSectionClicked);
    table->setAlternatingRowColors(true);
    for (int column : wiring.hiddenColumns)
        table->hideColumn(column);
    securityTool = wiring.tool ? wiring.tool : new SecurityTool(this);
    if (wiring.securityTools)
        wiring.securityTools->setLineEditForSecurityCode(lineEditSecurityCode, securityTool);
    table->setColumnWidth(0, 40);
    table->setColumnWidth(2, 250);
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
