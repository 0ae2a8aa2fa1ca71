#include "OrderMessageWidget.h"

#include "ConfirmSupport.h"

#include <HVCommonDelegate.h>
#include <HVHorizontalHeaderView.h>
#include <OrderEntryKit.h>
#include <TradeApiConvert.h>

#include <QKeyEvent>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace margindesk {

OrderConfirmModel::OrderConfirmModel(QObject *parent)
    : QAbstractTableModel(parent)
    , m_headers(defaultHeaders())
{
}

QStringList OrderConfirmModel::defaultHeaders()
{
    return { QStringLiteral("序号"), QStringLiteral("资金账户"), QStringLiteral("证券代码"), QStringLiteral("证券名称"),
        QStringLiteral("市场类别"), QStringLiteral("委托方向"), QStringLiteral("委托数量"), QStringLiteral("委托价格"),
        QStringLiteral("报价类型"), QString() };
}

void OrderConfirmModel::setRows(const QList<TSSingleEntrustField> &orders)
{
    beginResetModel();
    m_rows = orders;
    endResetModel();
}

void OrderConfirmModel::setHeaders(const QStringList &titles)
{
    beginResetModel();
    m_headers = titles;
    endResetModel();
}

QList<TSSingleEntrustField> OrderConfirmModel::rows() const
{
    return m_rows;
}

int OrderConfirmModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: cells have no children.
    return parent.isValid() ? 0 : m_rows.size();
}

int OrderConfirmModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_headers.size();
}

QVariant OrderConfirmModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_rows.size())
        return QVariant();
    const TSSingleEntrustField &order = m_rows.at(index.row());
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case 0:
            return QString::number(index.row() + 1);
        case 1:
            return confirm::text(order.requestParams.fundAccount);
        case 2:
            return confirm::text(order.securityCode);
        case 3:
            return confirm::securityName(confirm::text(order.securityCode), int(order.marketCode));
        case 4:
            return TradeApiConvert::convertTSMarketCodeEnumToString(order.marketCode);
        case 5:
            return TradeApiConvert::convertTSSideEnumToString(order.side);
        case 6:
            return QString::number(order.entrustQuantity, 'f', int(order.side) == 21 ? 2 : 0);
        case 7:
            return QString::asprintf("%.3f", order.entrustPrice);
        case 8:
            return int(order.orderType) == 2 ? QStringLiteral("限价委托") : QStringLiteral("市价委托");
        default:
            return QVariant();
        }
    case Qt::TextAlignmentRole:
        if (column == 0)
            return int(Qt::AlignCenter);
        if (column == 6 || column == 7)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::BackgroundRole:
    case Qt::ForegroundRole:
        return vexentry::confirmCellColor(role, column, vexentry::isBuyLike(int(order.side)));
    default:
        return QVariant();
    }
}

QVariant OrderConfirmModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_headers.size())
        return m_headers.at(section);
    return QVariant();
}

OrderMessageWidget::OrderMessageWidget(const QList<TSSingleEntrustField> &orders, QWidget *parent)
    : HVCommonDialog(QStringLiteral("下单确认框"), true, parent)
    , m_route(OrderRoute::live())
{
    buildForm();
    m_model.setRows(orders);
}

OrderMessageWidget::OrderMessageWidget(
    const QList<TSSingleEntrustField> &orders, const QStringList &titles, QWidget *parent)
    : HVCommonDialog(QStringLiteral("下单确认框"), true, parent)
    , m_route(OrderRoute::live())
{
    buildForm();
    m_model.setRows(orders);
    m_model.setHeaders(titles);
}

OrderMessageWidget::OrderMessageWidget(const QList<TSSingleEntrustField> &orders, bool confirmOnly, QWidget *parent)
    : HVCommonDialog(QStringLiteral("下单确认框"), true, parent)
    , m_confirmOnly(confirmOnly)
    , m_route(OrderRoute::live())
{
    buildForm();
    m_model.setRows(orders);
}

OrderMessageWidget::~OrderMessageWidget() = default;

void OrderMessageWidget::buildForm()
{
    // The owner releases the dialog (deleteLater after close); deleting on close as well would free it twice.
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto *content = new QWidget();
    content->setObjectName(QStringLiteral("OrderMessageWidget"));
    content->resize(950, 430);
    auto *layout = new QVBoxLayout(content);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    m_table = new QTableView(content);
    m_table->setObjectName(QStringLiteral("confirmTableView"));
    vexentry::styleConfirmTable(m_table);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto *header = new HVHorizontalHeaderView(-1, m_table);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setColumnAlignment(0, Qt::AlignCenter);
    header->setColumnAlignment(6, Qt::AlignRight | Qt::AlignVCenter);
    header->setColumnAlignment(7, Qt::AlignRight | Qt::AlignVCenter);
    m_table->setHorizontalHeader(header);
    m_table->setItemDelegate(new HVCommonDelegate(-1, m_table));
    m_table->setModel(&m_model);
    m_table->setColumnWidth(0, 60);
    m_table->setColumnWidth(2, 140);
    m_table->setColumnWidth(4, 120);
    layout->addWidget(m_table);
    QWidget *bar = vexentry::confirmButtonBar(QStringLiteral("widget"), m_commit, m_cancel);
    bar->setParent(content);
    layout->addWidget(bar);
    setContentWidget(content);
    connect(m_commit, &QPushButton::clicked, this, &OrderMessageWidget::slotBtnCommitClicked);
    connect(m_cancel, &QPushButton::clicked, this, &OrderMessageWidget::orderClose);
}

void OrderMessageWidget::slotBtnCommitClicked()
{
    if (m_committed)
        return;
    const QList<TSSingleEntrustField> orders = m_model.rows();
    if (!m_confirmOnly)
        m_route.sendConfirmed(orders, QStringLiteral("信用交易"), parentWidget());
    m_committed = true;
    emit orderClose();
}

bool OrderMessageWidget::closeDialog()
{
    emit orderClose();
    return true;
}

void OrderMessageWidget::keyPressEvent(QKeyEvent *event)
{
    vexentry::confirmationKey(
        event, m_commit, [this] { emit orderClose(); }, [this] { slotBtnCommitClicked(); });
}

void OrderMessageWidget::showEvent(QShowEvent *event)
{
    m_commit->setFocus();
    HVCommonDialog::showEvent(event);
}

} // namespace margindesk
