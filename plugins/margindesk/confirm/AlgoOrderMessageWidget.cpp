#include "AlgoOrderMessageWidget.h"

#include "ConfirmSupport.h"

#include <HVCommonDelegate.h>
#include <HVHorizontalHeaderView.h>
#include <OrderEntryKit.h>
#include <TradeApiConvert.h>
#include <VexBizLogic.h>

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace margindesk {

namespace {

const QStringList &titles()
{
    static const QStringList list { QStringLiteral("序号"), QStringLiteral("资金账户"), QStringLiteral("证券代码"),
        QStringLiteral("证券名称"), QStringLiteral("市场类别"), QStringLiteral("委托方向"), QStringLiteral("委托数量"),
        QStringLiteral("算法名称"), QStringLiteral("起止时间"), QStringLiteral("其他参数") };
    return list;
}

QString localTime(qint64 secs)
{
    return QDateTime::fromSecsSinceEpoch(secs).toString(QStringLiteral("hh:mm:ss"));
}

} // namespace

AlgoOrderConfirmModel::AlgoOrderConfirmModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

void AlgoOrderConfirmModel::setRows(const QList<TSAlgoTaskField> &tasks)
{
    beginResetModel();
    m_rows = tasks;
    endResetModel();
}

int AlgoOrderConfirmModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: cells have no children.
    return parent.isValid() ? 0 : m_rows.size();
}

int AlgoOrderConfirmModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 10;
}

QString AlgoOrderConfirmModel::paramsAsJson(const QString &paramText)
{
    QJsonObject object;
    const QStringList parts = paramText.split(QStringLiteral("||"), Qt::KeepEmptyParts);
    for (const QString &part : parts) {
        const QStringList pieces = part.split(QStringLiteral("&&"), Qt::KeepEmptyParts);
        if (pieces.size() >= 2)
            object.insert(pieces.at(0), pieces.at(1));
    }
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QVariant AlgoOrderConfirmModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_rows.size())
        return QVariant();
    const TSAlgoTaskField &task = m_rows.at(index.row());
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        switch (column) {
        case 0:
            return QString::number(index.row() + 1);
        case 1:
            return confirm::text(task.requestParams.fundAccount);
        case 2:
            return confirm::text(task.securityCode);
        case 3:
            return confirm::securityName(confirm::text(task.securityCode), int(task.marketCode));
        case 4:
            if (int(task.marketCode) == 101)
                return QStringLiteral("上交所");
            if (int(task.marketCode) == 102)
                return QStringLiteral("深交所");
            return QVariant();
        case 5:
            return TradeApiConvert::convertTSSideEnumToString(task.side);
        case 6:
            return QString::number(task.entrustQuantity, 'f', 0);
        case 7:
            return confirm::text(task.strategyName);
        case 8:
            return localTime(task.timeStart) + QLatin1Char('-') + localTime(task.timeEnd);
        case 9:
            return paramsAsJson(confirm::text(task.strategyParam));
        default:
            return QVariant();
        }
    case Qt::TextAlignmentRole:
        if (column == 0)
            return int(Qt::AlignCenter);
        if (column == 6)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::BackgroundRole:
    case Qt::ForegroundRole:
        return vexentry::confirmCellColor(role, column, vexentry::isBuyLike(int(task.side)));
    default:
        return QVariant();
    }
}

QVariant AlgoOrderConfirmModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < titles().size())
        return titles().at(section);
    return QVariant();
}

AlgoOrderMessageWidget::AlgoOrderMessageWidget(const QList<TSAlgoTaskField> &tasks, QWidget *parent)
    : HVCommonDialog(QStringLiteral("下单确认框"), true, parent)
    , m_send([](const TSAlgoTaskField &task) { VexBizLogic::GetInstance()->sendAlgoTaskReq(task); })
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto *content = new QWidget();
    content->setObjectName(QStringLiteral("AlgoOrderMessageWidget"));
    content->resize(1300, 400);
    content->setMinimumSize(1300, 400);
    auto *layout = new QVBoxLayout(content);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    m_table = new QTableView(content);
    m_table->setObjectName(QStringLiteral("AlgoConfirmTableView"));
    vexentry::styleConfirmTable(m_table);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *header = new HVHorizontalHeaderView(-1, m_table);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setColumnAlignment(0, Qt::AlignCenter);
    header->setColumnAlignment(6, Qt::AlignRight | Qt::AlignVCenter);
    header->setStretchLastSection(true);
    m_table->setHorizontalHeader(header);
    m_table->setItemDelegate(new HVCommonDelegate(-1, m_table));
    m_table->setModel(&m_model);
    m_table->setColumnWidth(0, 60);
    m_table->setColumnWidth(2, 80);
    m_table->setColumnWidth(7, 150);
    m_table->setColumnWidth(8, 150);
    layout->addWidget(m_table);
    QWidget *bar = vexentry::confirmButtonBar(QStringLiteral("orderOperatoreBtnWidget"), m_commit, m_cancel);
    bar->setParent(content);
    layout->addWidget(bar);
    m_commit->setShortcut(QKeySequence(QStringLiteral("Enter")));
    setContentWidget(content);
    connect(m_commit, &QPushButton::clicked, this, &AlgoOrderMessageWidget::slotBtnCommitClicked);
    connect(m_cancel, &QPushButton::clicked, this, &AlgoOrderMessageWidget::orderClose);
    m_model.setRows(tasks);
}

AlgoOrderMessageWidget::~AlgoOrderMessageWidget() = default;

void AlgoOrderMessageWidget::slotBtnCommitClicked()
{
    // The shortcut and the key handler may both see one Enter: the tasks leave once.
    if (m_committed)
        return;
    const QList<TSAlgoTaskField> tasks = m_model.rows();
    for (const TSAlgoTaskField &task : tasks)
        m_send(task);
    m_committed = true;
    emit orderClose();
}

bool AlgoOrderMessageWidget::closeDialog()
{
    emit orderClose();
    return true;
}

void AlgoOrderMessageWidget::keyPressEvent(QKeyEvent *event)
{
    vexentry::confirmationKey(
        event, m_commit, [this] { emit orderClose(); }, [this] { slotBtnCommitClicked(); });
}

void AlgoOrderMessageWidget::showEvent(QShowEvent *event)
{
    m_commit->setFocus();
    HVCommonDialog::showEvent(event);
}

} // namespace margindesk
