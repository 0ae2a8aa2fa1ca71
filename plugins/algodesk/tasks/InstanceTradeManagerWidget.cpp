#include "InstanceTradeManagerWidget.h"

#include "AlgoTaskManageModel.h"

#include <HVHorizontalHeaderView.h>
#include <HVTableView.h>
#include <RecordText.h>
#include <RecordTextQt.h>
#include <SecurityTool.h>
#include <SecurityTools.h>
#include <SkinChangeInterface.h>
#include <TransationBackstage.h>
#include <VexBusinessData.h>
#include <VexComUtils.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QVBoxLayout>

#include <cmath>
#include <exception>

namespace algodesk {

namespace {

QColor skin(const char *key)
{
    return QColor(SkinChangeInterface::getInstance()->getSkinValue(QString::fromLatin1(key)));
}

QPainterPath rounded(const QRect &r)
{
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    const int h = r.height();
    path.addEllipse(QRect(r.x(), r.y(), h, h));
    path.addEllipse(QRect(r.x() + r.width() - h, r.y(), h, h));
    path.addRect(QRect(r.x() + h / 2, r.y(), r.width() - h, h));
    return path;
}

template <std::size_t N> void copy(char (&member)[N], const QByteArray &text, std::size_t max = N - 1)
{
    RecordText::fill(member, text.constData(), std::size_t(text.size()), max);
}

} // namespace

AlgoTaskManageDelegate::AlgoTaskManageDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

qint64 AlgoTaskManageDelegate::percent(const QVariantMap &progress)
{
    const qint64 min = std::llround(progress.value(QStringLiteral("min")).toDouble());
    const qint64 max = std::llround(progress.value(QStringLiteral("max")).toDouble());
    const qint64 value = std::llround(progress.value(QStringLiteral("value")).toDouble());
    return max - min <= 0 ? 0 : value * 100 / (max - min);
}

void AlgoTaskManageDelegate::paint(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (!index.isValid())
        return;
    painter->save();
    const QRect cell = option.rect;
    painter->fillRect(cell, option.backgroundBrush);
    const QVariant background = index.data(Qt::BackgroundRole);
    if (background.isValid())
        painter->fillRect(cell, background.value<QColor>());
    const int column = index.column();
    if (column == 0) {
        const int check = index.data(Qt::UserRole).toInt();
        if (check != -1) {
            painter->save();
            QStyleOptionButton box;
            box.rect = QRect(cell.left() + (cell.width() - 13) / 2, cell.top() + (cell.height() - 13) / 2, 13, 13);
            box.state = QStyle::State_Enabled | (check != 0 ? QStyle::State_On : QStyle::State_Off);
            QCheckBox styled;
            QApplication::style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, &styled);
            painter->restore();
        }
    } else if (column == 19) {
        painter->setPen(skin(option.state & QStyle::State_MouseOver ? "tableTextBtn_hover"
                : option.state & QStyle::State_HasFocus             ? "tableTextBtn_pressed"
                                                                    : "tableTextBtn_normal"));
        const int status = index.data(Qt::UserRole).toInt();
        const QRect left(cell.left(), cell.top(), cell.width() / 2, cell.height());
        const QRect right(cell.left() + cell.width() / 2, cell.top(), cell.width() - cell.width() / 2, cell.height());
        if (status == 0 || status == 1) {
            painter->drawText(cell, Qt::AlignCenter, QStringLiteral("启动"));
        } else if (status == 2 || status == 19 || status == 20) {
            painter->drawText(left, Qt::AlignCenter, status == 2 ? QStringLiteral("暂停") : QStringLiteral("启动"));
            painter->drawText(right, Qt::AlignCenter, QStringLiteral("停止"));
        }
    } else if (column == 16) {
        const qint64 p = percent(index.data(Qt::UserRole).toMap());
        if (p >= 0) {
            const qint64 q = qMin<qint64>(p, 100);
            const int barWidth = cell.width() - 60;
            const QRect bar(cell.left() + 10, cell.top() + (cell.height() - 10) / 2, barWidth, 10);
            const QRect fill = bar.translated(-int(barWidth * (100 - q) / 100), 0);
            const QRect text(cell.right() - 50, cell.top() + (cell.height() - 20) / 2, 40, 20);
            painter->setPen(Qt::NoPen);
            painter->setRenderHint(QPainter::Antialiasing);
            const QPainterPath barShape = rounded(bar);
            painter->setBrush(skin("progressBackgroundColor"));
            painter->drawPath(barShape);
            painter->setBrush(skin("progressBackgroundColor1"));
            painter->drawPath(barShape.subtracted(barShape.subtracted(rounded(fill))));
            painter->setBrush(Qt::NoBrush);
            painter->setPen(skin(p < 100 ? "basicFontColor" : "tableTextBlue"));
            painter->drawText(text, 130, QStringLiteral("%1%").arg(p));
        }
    } else {
        painter->setPen(index.data(Qt::ForegroundRole).value<QColor>());
        painter->drawText(cell.adjusted(9, 0, -9, 0), index.data(Qt::TextAlignmentRole).toInt() | Qt::TextWordWrap,
            index.data(Qt::DisplayRole).toString());
    }
    painter->setPen(skin("delegateLineColor"));
    if (column + 1 != index.model()->columnCount(index.parent()))
        painter->drawLine(cell.topRight(), cell.bottomRight());
    painter->drawLine(cell.bottomLeft(), cell.bottomRight());
    painter->restore();
}

bool AlgoTaskManageDelegate::editorEvent(
    QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (event->type() == QEvent::MouseButtonRelease && index.isValid()) {
        const QPoint at = static_cast<QMouseEvent *>(event)->pos();
        const QRect cell = option.rect;
        if (index.column() == 0) {
            const int check = index.data(Qt::UserRole).toInt();
            if (check != -1)
                emit sigCheckStateChanged(index.row(), check == 2 ? 0 : 2);
        } else if (index.column() == 19) {
            const int status = index.data(Qt::UserRole).toInt();
            const QString account = index.data(Qt::UserRole + 1).toString();
            const QString task = index.data(Qt::UserRole + 2).toString();
            const bool leftHalf = at.x() < cell.left() + cell.width() / 2;
            if ((status == 0 || status == 1) && cell.contains(at))
                emit optionClicked(account, task, 1);
            else if (status == 2)
                emit optionClicked(account, task, leftHalf ? 5 : 2);
            else if (status == 19 || status == 20)
                emit optionClicked(account, task, leftHalf ? 4 : 2);
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

InstanceTradeManagerWidget::InstanceTradeManagerWidget(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("InstanceTradeManagerWidget"));
    setWindowTitle(QStringLiteral("Form"));
    resize(1124, 620);
    auto *vertical = new QVBoxLayout(this);
    vertical->setContentsMargins(0, 0, 0, 0);
    auto *strip = new QWidget(this);
    strip->setObjectName(QStringLiteral("widget"));
    strip->setMinimumHeight(40);
    strip->setMaximumHeight(50);
    auto *outer = new QHBoxLayout(strip);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *row = new QHBoxLayout;
    row->setSpacing(6);
    row->setContentsMargins(10, -1, 10, 0);
    outer->addLayout(row);
    auto label = [strip, row](const char *name, const QString &text) {
        auto *l = new QLabel(text, strip);
        l->setObjectName(QString::fromLatin1(name));
        l->setFixedSize(62, 26);
        l->setAlignment(Qt::AlignCenter);
        row->addWidget(l);
    };
    auto edit = [strip, row](const char *name, int width) {
        auto *e = new QLineEdit(strip);
        e->setObjectName(QString::fromLatin1(name));
        e->setFixedSize(width, 26);
        row->addWidget(e);
        return e;
    };
    label("label_fundAccount", QStringLiteral("资金账号"));
    comboBox_fundAccount = new QComboBox(strip);
    comboBox_fundAccount->setObjectName(QStringLiteral("comboBox_fundAccount"));
    comboBox_fundAccount->setFixedSize(140, 26);
    comboBox_fundAccount->addItem(QStringLiteral("全部"));
    row->addWidget(comboBox_fundAccount);
    label("label_algoTaskNo", QStringLiteral("母单编号"));
    lineEdit_algoTaskNo = edit("lineEdit_algoTaskNo", 140);
    label("label_batchNo", QStringLiteral("批号"));
    lineEdit_batchNo = edit("lineEdit_batchNo", 140);
    label("label_securityCode", QStringLiteral("股票代码"));
    lineEdit_securityCode = edit("lineEdit_securityCode", 160);
    row->addStretch();
    pushButton_batchAbort = new QPushButton(QStringLiteral("批量停止"), strip);
    pushButton_batchAbort->setObjectName(QStringLiteral("pushButton_batchAbort"));
    pushButton_batchAbort->setFixedSize(86, 26);
    pushButton_batchAbort->setEnabled(false);
    row->addWidget(pushButton_batchAbort);
    vertical->addWidget(strip);
    tableView_algoTask = new HVTableView(this);
    tableView_algoTask->setObjectName(QStringLiteral("tableView_algoTask"));
    tableView_algoTask->setContextMenuPolicy(Qt::CustomContextMenu);
    vertical->addWidget(tableView_algoTask);

    m_header = new HVHorizontalHeaderView(0, tableView_algoTask);
    m_header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_header->setColumnSortable(5, Qt::AscendingOrder);
    m_header->setColumnSortable(11, Qt::AscendingOrder);
    m_header->setColumnAlignment(1, Qt::AlignCenter);
    for (int c : { 13, 14, 17 })
        m_header->setColumnAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    m_delegate = new AlgoTaskManageDelegate(this);
    m_filter = new AlgoTaskManageFilter;
    m_filter->setParent(this);
    m_model = new AlgoTaskManageModel(m_filter, this);
    m_model->slotSourceDataChanged();
    tableView_algoTask->setHorizontalHeader(m_header);
    tableView_algoTask->setModel(m_model);
    tableView_algoTask->setItemDelegate(m_delegate);
    m_header->setStretchLastSection(true);
    tableView_algoTask->setAlternatingRowColors(true);
    tableView_algoTask->verticalHeader()->setHidden(true);
    tableView_algoTask->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableView_algoTask->setSelectionMode(QAbstractItemView::NoSelection);
    tableView_algoTask->setShowGrid(false);
    tableView_algoTask->setMouseTracking(true);
    tableView_algoTask->setColumnWidth(0, 34);
    tableView_algoTask->setColumnWidth(1, 48);
    tableView_algoTask->setColumnWidth(12, 150);
    comboBox_fundAccount->addItems(VexBusinessData::GetInstance()->GetAllFundAccounts());
    m_tool = new SecurityTool(this);
    TransationBackstage::GetInstance()->securityTools()->setLineEditForSecurityCode(lineEdit_securityCode, m_tool);
    slotFilterConfitionsChanged();

    connect(comboBox_fundAccount, &QComboBox::currentTextChanged, this,
        &InstanceTradeManagerWidget::slotFilterConfitionsChanged);
    connect(
        lineEdit_algoTaskNo, &QLineEdit::textChanged, this, &InstanceTradeManagerWidget::slotFilterConfitionsChanged);
    connect(lineEdit_batchNo, &QLineEdit::textChanged, this, &InstanceTradeManagerWidget::slotFilterConfitionsChanged);
    connect(m_tool, &SecurityTool::textChanged, this, &InstanceTradeManagerWidget::slotFilterConfitionsChanged);
    connect(pushButton_batchAbort, &QPushButton::clicked, this, &InstanceTradeManagerWidget::slotBatchAbortBtnClicked);
    connect(m_delegate, &AlgoTaskManageDelegate::sigCheckStateChanged, this,
        &InstanceTradeManagerWidget::slotChangeTableState);
    connect(m_delegate, &AlgoTaskManageDelegate::optionClicked, this, &InstanceTradeManagerWidget::slotOperateAlgoTask);
    connect(m_header, &HVHorizontalHeaderView::columnClicked, this, &InstanceTradeManagerWidget::slotHeaderSort);
    connect(m_header, &HVHorizontalHeaderView::globalCheckstateChanged, this,
        &InstanceTradeManagerWidget::slotHeaderGlobalCheckstateChanged);
    connect(m_model, &AlgoTaskManageModel::globalCheckstateChanged, m_header,
        &HVHorizontalHeaderView::slotGlobalCheckstateChanged);
    connect(m_model, &AlgoTaskManageModel::signalCheckMapUpdate, this,
        &InstanceTradeManagerWidget::slotSetPushButton_batchAbort);
}

InstanceTradeManagerWidget::~InstanceTradeManagerWidget() = default;

void InstanceTradeManagerWidget::slotFilterConfitionsChanged()
{
    m_model->setFilterConditions({
        { QStringLiteral("fundAccount"),
            comboBox_fundAccount->currentIndex() < 1 ? QString() : comboBox_fundAccount->currentText() },
        { QStringLiteral("algoTaskNo"), lineEdit_algoTaskNo->text() },
        { QStringLiteral("batchNo"), lineEdit_batchNo->text() },
        { QStringLiteral("securityCode"), lineEdit_securityCode->text() },
    });
}

void InstanceTradeManagerWidget::slotBatchAbortBtnClicked()
{
    operateCheckedTasks(2);
}

void InstanceTradeManagerWidget::slotOperateAlgoTask(QString fundAccount, QString algoTaskId, int option)
{
    TSAlgoTaskEntityField task {};
    if (VexBusinessData::GetInstance()->GetKalAlgTaskByTaskNo(fundAccount, fundAccount, algoTaskId, task) == 1)
        sendOperateRequest(task, option);
}

void InstanceTradeManagerWidget::slotChangeTableState(int row, int state)
{
    m_model->setRowCheckState(row, state);
}

void InstanceTradeManagerWidget::slotHeaderGlobalCheckstateChanged(int state)
{
    m_model->setGlobalCheckState(state);
}

void InstanceTradeManagerWidget::slotHeaderSort(int column)
{
    if (!AlgoTaskManageModel::isSortableColumn(column)) {
        m_header->setSortIndicatorShown(false);
        return;
    }
    m_header->setSortIndicatorShown(true);
    const Qt::SortOrder order = m_header->sortIndicatorOrder();
    m_header->setSortIndicator(column, order);
    m_model->sort(column, order);
}

void InstanceTradeManagerWidget::slotSetPushButton_batchAbort()
{
    pushButton_batchAbort->setEnabled(m_model->hasCheckedTasks());
}

void InstanceTradeManagerWidget::operateCheckedTasks(int option)
{
    for (const TSAlgoTaskEntityField &task : m_model->checkedTasks())
        sendOperateRequest(task, option);
}

TSAlgoOperateFiled InstanceTradeManagerWidget::operateRequest(const TSAlgoTaskEntityField &task, int option)
{
    TSAlgoOperateFiled request {};
    const QByteArray account = RecordText::toByteArray(task.fundAccount);
    copy(request.requestParams.custId, account, 15);
    copy(request.requestParams.fundAccount, account, 63);
    VexBusinessData *store = VexBusinessData::GetInstance();
    const TSTradingUserInfoField user = store->GetLoginAccount();
    copy(request.requestParams.traderName, RecordText::toByteArray(user.UserName));
    const QList<TSStockAccountField> stockAccounts
        = store->GetStockAccounts(QString::fromUtf8(account), task.marketCode);
    if (!stockAccounts.isEmpty()) {
        const TSStockAccountField &first = stockAccounts.first();
        copy(request.requestParams.stockAcc, RecordText::toByteArray(first.StockAccount));
    }
    const int type = store->GetFundAccountType(QString::fromUtf8(account));
    if (type == 7 || type == 0)
        copy(request.requestParams.assetProp, type == 7 ? "7" : "0");
    request.marketCode = task.marketCode;
    request.algoTaskNo = task.algoTaskNo;
    request.operateType = TSAlgoOperateTypeEnum(option);
    request.entrustPrice = task.entrustPrice;
    request.entrustQuantity = task.entrustQuantity;
    request.timeStart = task.timeStart;
    request.timeEnd = task.timeEnd;
    copy(request.strategyParam, RecordText::toByteArray(task.strategyParam));
    copy(request.kalOrderNo, QByteArray::number(VexComUtils::GetInstance()->GetClientSeqID()));
    return request;
}

void InstanceTradeManagerWidget::sendOperateRequest(const TSAlgoTaskEntityField &task, int option)
{
    const TSAlgoOperateFiled request = operateRequest(task, option);
    if (m_send) {
        m_send(request);
        return;
    }
    // Without a trade session the request cannot leave; the page stays up and the task shows its state unchanged.
    // With the link down the session refuses it at once, and the refusal shows here like any answer.
    try {
        TransationBackstage::GetInstance()->sendAlgoOperation(request, QStringLiteral("算法交易"), this);
    } catch (const std::exception &e) {
        qWarning("algo desk: operation %d of task %d not sent: %s", option, task.algoTaskNo, e.what());
    }
}

} // namespace algodesk
