#include "PortfolioManagement.h"

#include "AlgoDataManagementThread.h"
#include "AlgodeskSignalCenter.h"
#include "BasketCsv.h"
#include "BasketInfoDelegate.h"
#include "SecurityFilterWidget.h"
#include "SubjectDetailsModel.h"

#include <HVHorizontalHeaderView.h>
#include <HVMessageBox.h>
#include <HVTableView.h>
#include <RecordText.h>
#include <RecordTextQt.h>
#include <SecurityTool.h>
#include <SecurityTools.h>
#include <SkinChangeInterface.h>
#include <TransationBackstage.h>
#include <VexBusinessData.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTreeView>
#include <QVBoxLayout>

namespace algodesk {

namespace {

const QString kNewPrefix = QStringLiteral("新建组合");
const QString kCsvFilter = QStringLiteral("Csv files(*.csv)");

QPushButton *button(const char *name, const QString &text, int w, int h, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setFixedSize(w, h);
    return b;
}

void warn(QWidget *parent, const QString &title, const QString &text, int button = 1)
{
    HVMessageBox::warnig(parent, title, text, button, 0);
}

void inform(QWidget *parent, const QString &title, const QString &text, int button = 1)
{
    HVMessageBox::information(parent, title, text, button, 0);
}

} // namespace

struct PortfolioManagement::Form
{
    QFrame *frameLeftBaskets = nullptr;
    QPushButton *pushButton_new_PM = nullptr;
    QPushButton *pushButton_delete_PM = nullptr;
    QTreeView *treeView_spotbasket = nullptr;
    QFrame *frameRightBasket = nullptr;
    QLineEdit *lineEdit_basketname_PM = nullptr;
    QLineEdit *companyCodeLineEdit_PM = nullptr;
    QPushButton *pushButton_input_PM = nullptr;
    QPushButton *pushButton_output_PM = nullptr;
    QPushButton *pushButton_yanglixiazai = nullptr;
    QPushButton *pushButton_rq = nullptr;
    QPushButton *pushButton_delete_subject_PM = nullptr;
    QPushButton *pushButton_save_PM = nullptr;
    HVTableView *tableView_security = nullptr;

    void setupUi(QWidget *form)
    {
        form->setObjectName(QStringLiteral("PortfolioManagement"));
        form->resize(1107, 666);
        form->setWindowTitle(QStringLiteral("Form"));
        auto *horizontal = new QHBoxLayout(form);
        horizontal->setSpacing(5);
        horizontal->setContentsMargins(0, 10, 0, 0);

        frameLeftBaskets = new QFrame(form);
        frameLeftBaskets->setFixedWidth(240);
        auto *left = new QVBoxLayout(frameLeftBaskets);
        left->setSpacing(0);
        left->setContentsMargins(0, 0, 0, 0);
        auto *leftButtons = new QHBoxLayout;
        leftButtons->setSpacing(10);
        leftButtons->setContentsMargins(10, 10, 10, 10);
        pushButton_new_PM = button("pushButton_new_PM", QStringLiteral("新建"), 44, 22, frameLeftBaskets);
        pushButton_delete_PM = button("pushButton_delete_PM", QStringLiteral("删除"), 44, 22, frameLeftBaskets);
        leftButtons->addWidget(pushButton_new_PM);
        leftButtons->addWidget(pushButton_delete_PM);
        leftButtons->addStretch();
        left->addLayout(leftButtons);
        treeView_spotbasket = new QTreeView(frameLeftBaskets);
        treeView_spotbasket->setObjectName(QStringLiteral("treeView_spotbasket"));
        treeView_spotbasket->setFont(QFont(QStringLiteral("宋体")));
        treeView_spotbasket->setIndentation(20);
        treeView_spotbasket->setHeaderHidden(true);
        left->addWidget(treeView_spotbasket);
        horizontal->addWidget(frameLeftBaskets);

        frameRightBasket = new QFrame(form);
        auto *right = new QVBoxLayout(frameRightBasket);
        right->setSpacing(0);
        right->setContentsMargins(0, 0, 0, 0);
        auto *grid = new QGridLayout;
        grid->setHorizontalSpacing(20);
        grid->setVerticalSpacing(10);
        grid->setContentsMargins(10, 10, 10, 10);
        auto labelled = [frameRightBasket = frameRightBasket](const QString &text, QLineEdit *edit) {
            auto *row = new QHBoxLayout;
            row->setSpacing(10);
            row->addWidget(new QLabel(text, frameRightBasket));
            row->addWidget(edit);
            return row;
        };
        lineEdit_basketname_PM = new QLineEdit(frameRightBasket);
        lineEdit_basketname_PM->setObjectName(QStringLiteral("lineEdit_basketname_PM"));
        lineEdit_basketname_PM->setPlaceholderText(QStringLiteral("显示组合名称"));
        lineEdit_basketname_PM->setFixedSize(160, 26);
        lineEdit_basketname_PM->setMaxLength(20);
        lineEdit_basketname_PM->setEnabled(false);
        companyCodeLineEdit_PM = new QLineEdit(frameRightBasket);
        companyCodeLineEdit_PM->setObjectName(QStringLiteral("companyCodeLineEdit_PM"));
        companyCodeLineEdit_PM->setPlaceholderText(QStringLiteral("请输入证券代码"));
        companyCodeLineEdit_PM->setFixedSize(160, 26);
        grid->addLayout(labelled(QStringLiteral("组合名称"), lineEdit_basketname_PM), 0, 0);
        grid->addLayout(labelled(QStringLiteral("证券代码"), companyCodeLineEdit_PM), 1, 0);
        pushButton_input_PM = button("pushButton_input_PM", QStringLiteral("文件导入"), 86, 26, frameRightBasket);
        pushButton_output_PM = button("pushButton_output_PM", QStringLiteral("文件导出"), 86, 26, frameRightBasket);
        pushButton_yanglixiazai
            = button("pushButton_yanglixiazai", QStringLiteral("样例下载"), 86, 26, frameRightBasket);
        pushButton_rq = button("pushButton_rq", QStringLiteral("融券组合"), 86, 26, frameRightBasket);
        pushButton_delete_subject_PM
            = button("pushButton_delete_subject_PM", QStringLiteral("删除"), 86, 26, frameRightBasket);
        pushButton_save_PM = button("pushButton_save_PM", QStringLiteral("保存"), 86, 26, frameRightBasket);
        grid->addWidget(pushButton_input_PM, 0, 1);
        grid->addWidget(pushButton_output_PM, 0, 2);
        grid->addWidget(pushButton_yanglixiazai, 0, 3);
        grid->addWidget(pushButton_rq, 0, 4);
        grid->addWidget(pushButton_delete_subject_PM, 1, 1);
        grid->addWidget(pushButton_save_PM, 1, 2);
        grid->setColumnStretch(5, 1);
        right->addLayout(grid);
        tableView_security = new HVTableView(frameRightBasket);
        tableView_security->setObjectName(QStringLiteral("tableView_security"));
        tableView_security->setFont(QFont(QStringLiteral("宋体")));
        tableView_security->setContextMenuPolicy(Qt::CustomContextMenu);
        tableView_security->setDropIndicatorShown(false);
        tableView_security->setAlternatingRowColors(true);
        tableView_security->setSelectionBehavior(QAbstractItemView::SelectRows);
        tableView_security->setTextElideMode(Qt::ElideLeft);
        tableView_security->setShowGrid(false);
        tableView_security->verticalHeader()->setHidden(true);
        right->addWidget(tableView_security);
        horizontal->addWidget(frameRightBasket);
        frameLeftBaskets->setObjectName(QStringLiteral("frameCommon"));
        frameRightBasket->setObjectName(QStringLiteral("frameCommon"));
    }
};

PortfolioManagement::PortfolioManagement(QWidget *parent)
    : QWidget(parent)
    , ui(new Form)
{
    ui->setupUi(this);
    m_treeModel = new QStandardItemModel(ui->treeView_spotbasket);
    m_treeDelegate = new BasketInfoDelegate(ui->treeView_spotbasket);
    ui->treeView_spotbasket->setModel(m_treeModel);
    ui->treeView_spotbasket->setItemDelegate(m_treeDelegate);
    ui->treeView_spotbasket->setEditTriggers(QAbstractItemView::DoubleClicked);
    ui->treeView_spotbasket->setExpandsOnDoubleClick(true);
    ui->treeView_spotbasket->setItemsExpandable(true);
    ui->treeView_spotbasket->setSortingEnabled(false);
    ui->pushButton_new_PM->setEnabled(false);
    ui->pushButton_rq->setHidden(true);
    ui->pushButton_save_PM->setEnabled(false);

    m_pSecurityTool = new SecurityTool(true, this);
    TransationBackstage::GetInstance()->securityTools()->setLineEditForSecurityCode(
        ui->companyCodeLineEdit_PM, m_pSecurityTool);
    connect(m_pSecurityTool, &SecurityTool::securityChanged, this, &PortfolioManagement::on_lineedit_subject_changed);

    m_detailModel = new SubjectDetailsModel(ui->tableView_security);
    m_detailDelegate = new SubjectDetailsDelegate(ui->tableView_security);
    m_header = new HVHorizontalHeaderView(0, nullptr);
    ui->tableView_security->setModel(m_detailModel);
    ui->tableView_security->setItemDelegate(m_detailDelegate);
    ui->tableView_security->setHorizontalHeader(m_header);
    m_header->setDefaultAlignment(Qt::AlignVCenter | Qt::AlignRight);
    m_header->setColumnAlignment(1, Qt::AlignCenter);
    for (int c : { 2, 3, 4 })
        m_header->setColumnAlignment(c, Qt::AlignLeft | Qt::AlignVCenter);
    m_header->setColumnEditable(5);
    m_header->setColumnEditable(6);
    m_header->setStretchLastSection(true);
    ui->tableView_security->setColumnWidth(0, 34);
    ui->tableView_security->setColumnWidth(1, 48);
    ui->tableView_security->setColumnWidth(6, 120);
    ui->tableView_security->setEditTriggers(QAbstractItemView::AllEditTriggers);
    connect(m_header, &HVHorizontalHeaderView::globalCheckstateChanged, m_detailModel,
        &SubjectDetailsModel::slotGlobalCheckstateChanged);
    connect(m_detailModel, &SubjectDetailsModel::globalCheckstateChanged, m_header,
        &HVHorizontalHeaderView::slotGlobalCheckstateChanged);

    connect(ui->pushButton_rq, &QPushButton::clicked, this, &PortfolioManagement::on_pushButton_rq_clicked);
    connect(ui->pushButton_new_PM, &QPushButton::clicked, this, &PortfolioManagement::on_pushBtn_new);
    connect(ui->pushButton_delete_PM, &QPushButton::clicked, this, &PortfolioManagement::on_pushBtn_delete);
    connect(ui->pushButton_save_PM, &QPushButton::clicked, this, &PortfolioManagement::on_pushBtn_save);
    connect(
        ui->pushButton_delete_subject_PM, &QPushButton::clicked, this, &PortfolioManagement::on_pushBtn_delete_subject);
    connect(ui->pushButton_input_PM, &QPushButton::clicked, this, &PortfolioManagement::on_pushBtn_input);
    connect(ui->pushButton_output_PM, &QPushButton::clicked, this, &PortfolioManagement::on_pushBtn_output);
    connect(ui->pushButton_yanglixiazai, &QPushButton::clicked, this, &PortfolioManagement::on_pushBtn_yanglixiazai);
    connect(
        m_treeDelegate, &BasketInfoDelegate::signalChangeBasketName, this, &PortfolioManagement::slotChangeBasketName);
    connect(m_treeDelegate, &BasketInfoDelegate::signalOnMousePressed, this, &PortfolioManagement::openABasket);
    connect(m_treeDelegate, &BasketInfoDelegate::signalOnMouseDoubleClicked, this,
        [this](const QString &name, const QModelIndex &) {
            if (name != m_strRootName || !m_pRootItem)
                return;
            if (ui->treeView_spotbasket->isExpanded(m_pRootItem->index()))
                ui->treeView_spotbasket->collapseAll();
            else
                ui->treeView_spotbasket->expandAll();
        });
    AlgodeskSignalCenter *hub = AlgodeskSignalCenter::GetInstance();
    connect(hub, &AlgodeskSignalCenter::basketTreeChanged, this, &PortfolioManagement::slotBasketTreeChanged);
    connect(hub, &AlgodeskSignalCenter::basketDetailChanged, this, &PortfolioManagement::slotBasketDetails);
    connect(hub, &AlgodeskSignalCenter::basketIsEdited, this, &PortfolioManagement::changeBasketEditState);
    // Rows that could not be read leave no basket open: nothing may be saved over it.
    connect(hub, &AlgodeskSignalCenter::showHint_management, this, [this](int type) {
        if (type == 7 && m_rowsPending)
            clearOpenedBasket();
    });
    connect(AlgoDataManagementThread::GetInstance(), &AlgoDataManagementThread::dataManagementResult, this,
        &PortfolioManagement::on_dataManagementResult, Qt::QueuedConnection);
    updateRowButtons();
}

PortfolioManagement::~PortfolioManagement()
{
    delete ui;
}

QString PortfolioManagement::newBasketName(const QStringList &names)
{
    int n = 1;
    for (const QString &name : names) {
        if (!name.contains(kNewPrefix))
            continue;
        const int c = name.mid(kNewPrefix.size()).toInt();
        if (c >= n)
            n = c + 1;
    }
    return kNewPrefix + QString::number(n);
}

QStandardItem *PortfolioManagement::basketItem(const QString &name) const
{
    for (int i = 0; m_pRootItem && i < m_pRootItem->rowCount(); ++i) {
        if (m_pRootItem->child(i)->text() == name)
            return m_pRootItem->child(i);
    }
    return nullptr;
}

QString PortfolioManagement::basketIdByName(const QString &name) const
{
    return m_mapBasketNameToId.value(name);
}

void PortfolioManagement::updateRowButtons()
{
    // Until the open basket's rows are in, deleting rows or saving would send an empty table over the basket.
    const bool ready = !m_rowsPending;
    ui->pushButton_delete_subject_PM->setEnabled(ready);
    ui->pushButton_output_PM->setEnabled(ready);
    if (m_rowsPending)
        ui->pushButton_save_PM->setEnabled(false);
}

void PortfolioManagement::on_showHint(int type)
{
    static const QStringList texts { QStringLiteral("组合查询失败！"), QStringLiteral("组合删除失败！"),
        QStringLiteral("组合重命名失败！"), QStringLiteral("组合内容更新失败！"), QStringLiteral("组合添加失败！"),
        QStringLiteral("标的添加失败！"), QStringLiteral("标的删除失败！"), QStringLiteral("组合内容读取失败！") };
    if (type < 0 || type >= texts.size())
        return;
    if (type == 0)
        ui->pushButton_save_PM->setEnabled(!m_rowsPending);
    if (type == 1)
        ui->pushButton_delete_PM->setEnabled(true);
    warn(this, QStringLiteral("错误"), texts.at(type));
}

void PortfolioManagement::slotBasketTreeChanged(QVariant varlstPortfolio)
{
    m_treeModel->clear();
    m_lstBasketNames.clear();
    m_mapBasketNameToId.clear();
    m_pRootItem = new QStandardItem(m_strRootName);
    m_pRootItem->setSelectable(false);
    m_pRootItem->setEditable(false);
    QFont font(QStringLiteral("微软雅黑"));
    font.setPixelSize(16);
    if (SkinChangeInterface::getInstance()->skinKind == 1)
        m_pRootItem->setForeground(QColor(QStringLiteral("#575A66")));
    else
        font.setWeight(QFont::DemiBold);
    m_pRootItem->setFont(font);
    m_treeModel->appendRow(m_pRootItem);
    for (const TSPortfolioInfoField &b : varlstPortfolio.value<QList<TSPortfolioInfoField>>()) {
        const QString name = QString::fromUtf8(b.portfolioName, int(qstrnlen(b.portfolioName, 63)));
        m_mapBasketNameToId[name] = RecordText::toQString(b.PortfolioId);
        m_lstBasketNames << name;
    }
    m_pCurrentItem = nullptr;
    for (const QString &name : qAsConst(m_lstBasketNames)) {
        auto *item = new QStandardItem(name);
        m_pRootItem->appendRow(item);
        if (!m_strCurrBasketName.isEmpty() && name == m_strCurrBasketName)
            m_pCurrentItem = item;
    }
    ui->treeView_spotbasket->expand(m_pRootItem->index());
    ui->treeView_spotbasket->expandAll();
    ui->pushButton_new_PM->setEnabled(true);
    ui->pushButton_delete_PM->setEnabled(true);
    ui->pushButton_save_PM->setEnabled(!m_rowsPending);
    if (m_strCurrBasketName.isEmpty() || !m_pCurrentItem)
        return;
    m_strCurrBasketId = basketIdByName(m_strCurrBasketName);
    ui->lineEdit_basketname_PM->setText(m_strCurrBasketName);
    ui->treeView_spotbasket->selectionModel()->setCurrentIndex(m_pCurrentItem->index(), QItemSelectionModel::Select);
    if (m_bRenaming)
        m_bRenaming = false;
    else
        ui->treeView_spotbasket->edit(m_pCurrentItem->index());
}

void PortfolioManagement::clearCodeEntry()
{
    SecurityTools *tools = TransationBackstage::GetInstance()->securityTools();
    tools->setLineEditForSecurityCodeActive(ui->companyCodeLineEdit_PM, false);
    ui->companyCodeLineEdit_PM->clear();
    tools->setLineEditForSecurityCodeActive(ui->companyCodeLineEdit_PM, true);
}

bool PortfolioManagement::askToSave(const QString &title, const QString &text)
{
    const int answer = HVMessageBox::information(this, title, text, 3, 2);
    if (answer == 3)
        saveBasketDetails();
    return answer == 3 || answer == 2;
}

void PortfolioManagement::clearOpenedBasket()
{
    m_strCurrBasketName.clear();
    m_strCurrBasketId.clear();
    m_detailModel->clearUIBasketDetails();
    ui->lineEdit_basketname_PM->clear();
    m_bEdited = false;
    m_bBasketOpened = false;
    m_rowsPending = false;
    ui->treeView_spotbasket->setCurrentIndex(QModelIndex());
    updateRowButtons();
}

void PortfolioManagement::openABasket(QString basket_name, QModelIndex)
{
    if (basket_name == m_strCurrBasketName)
        return;
    if (basket_name == m_strRootName) {
        m_strCurrBasketName = basket_name;
        if (m_pRootItem && ui->treeView_spotbasket->isExpanded(m_pRootItem->index()))
            ui->treeView_spotbasket->scrollTo(m_pRootItem->index());
        return;
    }
    m_header->slotGlobalCheckstateChanged(0);
    clearCodeEntry();
    if (m_bBasketOpened && m_bEdited && !m_rowsPending
        && !askToSave(QStringLiteral("更改确认"), QStringLiteral("是否保存当前打开的组合？")))
        return;
    if (!m_lstBasketNames.contains(basket_name))
        return;
    m_bEdited = false;
    m_bBasketOpened = true;
    m_strCurrBasketName = basket_name;
    m_strCurrBasketId = basketIdByName(basket_name);
    ui->lineEdit_basketname_PM->setText(basket_name);
    m_detailModel->clearUIBasketDetails();
    m_rowsPending = true;
    updateRowButtons();
    emit AlgodeskSignalCenter::GetInstance()->sigQueryPortfolioDetails(m_strCurrBasketId, 0);
}

void PortfolioManagement::slotBasketDetails(QVariant data)
{
    // The rows of a basket other than the open one (a reply after the user moved on) are not shown.
    const QList<SubjectInfo> rows = data.value<QList<SubjectInfo>>();
    if (!rows.isEmpty() && !m_strCurrBasketId.isEmpty()
        && RecordText::toQString(rows.first().extraInfo) != m_strCurrBasketId && rows.first().extraInfo[0] != 0)
        return;
    m_detailModel->openABasketDetails(data);
    m_rowsPending = false;
    updateRowButtons();
    ui->pushButton_save_PM->setEnabled(true);
}

void PortfolioManagement::on_pushBtn_new()
{
    if (m_bBasketOpened && m_bEdited && !m_rowsPending
        && !askToSave(QStringLiteral("更改确认"), QStringLiteral("是否保存当前打开的组合？")))
        return;
    clearOpenedBasket();
    clearCodeEntry();
    if (!m_pRootItem) {
        warn(this, QStringLiteral("警告"), QStringLiteral("未查询到组合!"), 3);
        return;
    }
    QStringList names;
    for (int i = 0; i < m_pRootItem->rowCount(); ++i)
        names << m_pRootItem->child(i)->text();
    m_strCurrBasketName = newBasketName(names);
    ui->pushButton_new_PM->setEnabled(false);
    emit AlgodeskSignalCenter::GetInstance()->signalsendaddPortfolioInfoReq(m_strCurrBasketName);
}

void PortfolioManagement::slotChangeBasketName(QModelIndex index, QString basketName)
{
    m_bRenaming = true;
    m_mapRenamedItem.clear();
    const QString id = m_strCurrBasketId.isEmpty() ? basketIdByName(m_strCurrBasketName) : m_strCurrBasketId;
    m_mapRenamedItem[index] = m_strCurrBasketName;
    m_strCurrBasketName = basketName;
    ui->lineEdit_basketname_PM->setText(basketName);
    emit AlgodeskSignalCenter::GetInstance()->signalsendupdatePortfolioInfoReq(basketName, id);
}

void PortfolioManagement::on_pushBtn_delete()
{
    if (m_strCurrBasketName.isEmpty()) {
        warn(this, QStringLiteral("错误"), QStringLiteral("未选中组合！"));
        return;
    }
    if (m_bBasketOpened) {
        if (HVMessageBox::information(this, QStringLiteral("是否删除"), QStringLiteral("是否删除选中组合？"), 3, 2)
            != 3)
            return;
        if (m_strCurrBasketId.isEmpty()) {
            warn(this, QStringLiteral("系统错误"), QStringLiteral("请重新打开当前组合！"));
            return;
        }
        ui->pushButton_delete_PM->setEnabled(false);
        emit AlgodeskSignalCenter::GetInstance()->signalsenddelPortfolioInfoReq(m_strCurrBasketId);
        return;
    }
    if (basketIdByName(m_strCurrBasketName).isEmpty())
        warn(this, QStringLiteral("警告"), QStringLiteral("不可删除父节点。"));
}

void PortfolioManagement::on_lineedit_subject_changed(QString symbol)
{
    if (!symbol.contains(QLatin1Char('.')))
        return;
    if (!m_bBasketOpened || m_rowsPending) {
        warn(this, QStringLiteral("错误"), QStringLiteral("请选择组合后再进行操作！"));
        clearCodeEntry();
        ui->pushButton_save_PM->setFocus();
        return;
    }
    TSMdcSecurityInfoField info {};
    if (VexBusinessData::GetInstance()->GetSecurityInfoByID(symbol, info) != 1)
        return;
    clearCodeEntry();
    if (m_detailModel->subjectCodes().contains(symbol.section(QLatin1Char('.'), 0, 0))) {
        warn(this, QStringLiteral("警告"), QStringLiteral("当前组合中已包含该标的！"));
        return;
    }
    m_bEdited = true;
    SubjectInfo row;
    RecordText::fill(row.securityCode, info.StockCode, RecordText::length(info.StockCode));
    RecordText::fill(row.securityName, info.StockName, RecordText::length(info.StockName));
    row.market = info.MarketCode;
    row.checked = false;
    m_detailModel->addSubjectInBasket(row);
    m_nDetailChangeKind = 0;
    m_detailModel->setCheckAll(false);
}

void PortfolioManagement::on_pushBtn_delete_subject()
{
    if (m_rowsPending)
        return;
    if (m_detailModel->checkedKeys().isEmpty()) {
        warn(this, QStringLiteral("警告"), QStringLiteral("未选中标的！"));
        return;
    }
    HVMessageBox box(
        HVMessageBox::Information, QStringLiteral("删除确认"), QStringLiteral("是否删除选中标的？"), 3, 2, this);
    if (box.exec() != 3)
        return;
    m_nDetailChangeKind = 2;
    m_detailModel->deleteSubjectOutBasket();
    m_detailModel->changeRelativeWeight();
    m_bEdited = true;
    saveBasketDetails();
}

void PortfolioManagement::on_pushBtn_save()
{
    if (!m_bBasketOpened) {
        inform(this, QStringLiteral("提示"), QStringLiteral("请先选择组合！"), 3);
        return;
    }
    if (m_rowsPending)
        return;
    if (!m_bEdited) {
        inform(this, QStringLiteral("提示"), QStringLiteral("组合没有变化"), 3);
        return;
    }
    HVMessageBox box(
        HVMessageBox::Information, QStringLiteral("保存确认"), QStringLiteral("是否保存当前打开的组合？"), 3, 2, this);
    if (box.exec() == 3)
        saveBasketDetails();
}

void PortfolioManagement::saveBasketDetails()
{
    if (m_rowsPending)
        return;
    if (m_strCurrBasketId.isEmpty()) {
        warn(this, QStringLiteral("系统错误"), QStringLiteral("请重新打开当前组合！"));
        return;
    }
    ui->pushButton_save_PM->setEnabled(false);
    emit AlgodeskSignalCenter::GetInstance()->signalsendupdatePortfolioDetailReq(
        QVariant::fromValue(m_detailModel->subjects()), m_strCurrBasketId);
}

void PortfolioManagement::on_pushButton_rq_clicked()
{
    if (!m_bBasketOpened || m_rowsPending) {
        warn(this, QStringLiteral("错误"), QStringLiteral("请新建组合或打开已有组合后再进行操作！"));
        return;
    }
    if (m_pSecurityFilterWidget)
        return;
    m_pSecurityFilterWidget = new SecurityFilterWidget(this);
    connect(m_pSecurityFilterWidget, &SecurityFilterWidget::signalFilterData, this,
        &PortfolioManagement::addPortfolioDetails);
    connect(
        m_pSecurityFilterWidget, &SecurityFilterWidget::signalClose, this,
        [this] {
            if (!m_pSecurityFilterWidget)
                return;
            m_pSecurityFilterWidget->close();
            m_pSecurityFilterWidget->deleteLater();
            m_pSecurityFilterWidget = nullptr;
        },
        Qt::DirectConnection);
    m_pSecurityFilterWidget->show();
}

void PortfolioManagement::addPortfolioDetails(QVariantMap data)
{
    for (auto it = data.constBegin(); it != data.constEnd(); ++it) {
        TSMdcSecurityInfoField info {};
        VexBusinessData::GetInstance()->GetSecurityInfoByID(it.key(), info);
        SubjectInfo row;
        const QByteArray code = it.key().section(QLatin1Char('.'), 0, 0).toUtf8();
        RecordText::fill(row.securityCode, code.constData(), std::size_t(code.size()));
        RecordText::fill(row.securityName, info.StockName, RecordText::length(info.StockName));
        row.market = it.key().section(QLatin1Char('.'), 1, 1).toInt();
        row.basketQuantity = int(qRound64(it.value().toDouble()));
        row.checked = true;
        m_detailModel->addSubjectInBasket(row);
        m_detailModel->changeRelativeWeight();
    }
    // Rows the user added are changes to save.
    if (!data.isEmpty())
        m_bEdited = true;
}

void PortfolioManagement::on_dataManagementResult(int index, bool judge)
{
    switch (index) {
    case 1:
        ui->pushButton_save_PM->setEnabled(true);
        if (judge) {
            inform(this, QStringLiteral("成功"),
                m_nDetailChangeKind == 0       ? QStringLiteral("标的增加成功！")
                    : m_nDetailChangeKind == 2 ? QStringLiteral("标的删除成功！")
                                               : QStringLiteral("组合保存成功！"));
            m_nDetailChangeKind = 1;
            m_bEdited = false;
        } else {
            warn(this, QStringLiteral("错误"), QStringLiteral("组合内容更新失败！"));
        }
        break;
    case 3:
        ui->pushButton_new_PM->setEnabled(true);
        if (judge) {
            m_bEdited = false;
            m_bBasketOpened = true;
            inform(this, QStringLiteral("提示"), QStringLiteral("新建组合成功！"));
            emit AlgodeskSignalCenter::GetInstance()->sigQueryPortfolioInfo();
        } else {
            m_strCurrBasketName.clear();
            warn(this, QStringLiteral("错误"), QStringLiteral("组合添加失败！"));
        }
        break;
    case 4:
        if (judge) {
            m_bBasketOpened = true;
            emit AlgodeskSignalCenter::GetInstance()->sigQueryPortfolioInfo();
        } else {
            const QString old = m_mapRenamedItem.isEmpty() ? QString() : m_mapRenamedItem.first();
            // The item may have gone with a list rebuild: the old name is put back on whichever item now
            // carries the refused name.
            if (QStandardItem *item = basketItem(m_strCurrBasketName))
                item->setText(old);
            m_strCurrBasketName = old;
            ui->lineEdit_basketname_PM->setText(old);
            m_bRenaming = false;
            warn(this, QStringLiteral("错误"), QStringLiteral("组合重命名失败！"));
        }
        break;
    case 5:
        if (judge) {
            emit AlgodeskSignalCenter::GetInstance()->sigQueryPortfolioInfo();
            inform(this, QStringLiteral("提示"), QStringLiteral("删除组合成功！"));
            clearOpenedBasket();
        } else {
            ui->pushButton_delete_PM->setEnabled(true);
            warn(this, QStringLiteral("错误"), QStringLiteral("组合删除失败！"));
        }
        break;
    default:
        break;
    }
}

void PortfolioManagement::changeBasketEditState()
{
    m_bEdited = true;
}

void PortfolioManagement::closeUi()
{
    if (m_bBasketOpened && m_bEdited && !m_rowsPending
        && HVMessageBox::information(this, QStringLiteral("提示"), QStringLiteral("是否保存已打开的组合？"), 3, 2) == 3)
        saveBasketDetails();
    clearOpenedBasket();
}

QString PortfolioManagement::startFolder() const
{
    return !m_strLastPath.isEmpty() ? m_strLastPath : QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
}

void PortfolioManagement::rememberFolder(const QString &path)
{
    m_strLastPath = path.left(path.lastIndexOf(QLatin1Char('/')));
}

void PortfolioManagement::on_pushBtn_input()
{
    if (!m_bBasketOpened || m_rowsPending) {
        warn(this, QStringLiteral("错误"), QStringLiteral("请新建组合或打开已有组合后再进行导入操作！"));
        return;
    }
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("选择文件"), startFolder(), kCsvFilter);
    if (path.isEmpty())
        return;
    rememberFolder(path);
    importFile(path);
}

void PortfolioManagement::importFile(const QString &path)
{
    const QString fileName = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    QFile file(path);
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    const QList<QStringList> records = BasketCsv::readRecords(bytes);
    if (records.isEmpty()) {
        warn(this, QStringLiteral("警告"), QStringLiteral("此文件为空！"));
        return;
    }
    const QString first = records.first().join(QLatin1Char(','));
    if (first != BasketCsv::header()) {
        warn(this, QStringLiteral("错误"),
            QStringLiteral("文件%1，文件首行文字不正确，无法导入！现在的首行文字为%2").arg(fileName, first));
        return;
    }
    BasketImportReport report;
    report.fileName = fileName;
    const QList<SubjectInfo> rows = BasketCsv::importRows(records, report, [](const QString &key, QString *name) {
        TSMdcSecurityInfoField info {};
        if (VexBusinessData::GetInstance()->GetSecurityInfoByID(key, info) != 1)
            return false;
        *name = RecordText::toQString(info.StockName);
        return true;
    });
    for (const SubjectInfo &row : rows)
        m_detailModel->addSubjectInBasket(row);
    m_bEdited = true;
    m_detailModel->setCheckAll(false);
    m_detailModel->changeRelativeWeight();
    inform(this, QStringLiteral("提示"), report.summary());
}

void PortfolioManagement::on_pushBtn_output()
{
    if (m_detailModel->checkedKeys().isEmpty()) {
        warn(this, QStringLiteral("无法导出"), QStringLiteral("请选择需要导出的标的再进行导出。"));
        return;
    }
    const QString proposed = startFolder()
        + QStringLiteral("/portfolioInfo_%1.csv")
              .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmsszzz")));
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("保存文件"), proposed, kCsvFilter);
    if (path.isEmpty())
        return;
    rememberFolder(path);
    exportTo(path);
}

bool PortfolioManagement::exportTo(const QString &path)
{
    QSaveFile file(path);
    const QByteArray bytes = BasketCsv::exportBytes(m_detailModel->checkedSubjects());
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        warn(this, QStringLiteral("警告"), QStringLiteral("文件无法打开"));
        return false;
    }
    inform(this, QStringLiteral("导出数据成功"), QStringLiteral("信息已保存在%1!").arg(path));
    return true;
}

QString PortfolioManagement::samplePath() const
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/config/portfolioInfo.csv");
}

void PortfolioManagement::on_pushBtn_yanglixiazai()
{
    if (!QFile::exists(samplePath())) {
        warn(this, QStringLiteral("提示"), QStringLiteral("样例文件不存在！"));
        return;
    }
    const QString path = QFileDialog::getSaveFileName(
        this, QStringLiteral("保存文件"), startFolder() + QStringLiteral("/portfolioInfo"), kCsvFilter);
    if (path.isEmpty())
        return;
    rememberFolder(path);
    if (QFile::exists(path)) {
        HVMessageBox box(
            HVMessageBox::Question, QStringLiteral("提示"), QStringLiteral("样例文件已存在,是否替换?"), 3, 2, this);
        if (box.exec() != 3)
            return;
    }
    copySampleTo(path);
}

bool PortfolioManagement::copySampleTo(const QString &target)
{
    const bool ok = BasketCsv::copySample(samplePath(), target);
    inform(
        this, QStringLiteral("提示"), ok ? QStringLiteral("样例文件下载成功!") : QStringLiteral("样例文件下载失败!"));
    return ok;
}

} // namespace algodesk
