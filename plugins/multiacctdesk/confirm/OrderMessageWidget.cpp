#include "OrderMessageWidget.h"

#include "ConfirmSupport.h"

#include <HVCommonDelegate.h>
#include <HVHorizontalHeaderView.h>
#include <OrderEntryKit.h>
#include <TradeApiConvert.h>
#include <VexBusinessData.h>

#include <QKeyEvent>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <cstring>

namespace multiacctdesk {

namespace {

template <std::size_t N> QString memberText(const char (&member)[N])
{
    return QString::fromUtf8(member, int(qstrnlen(member, N)));
}

} // namespace

OrderConfirmModel::OrderConfirmModel(QObject *parent)
    : QAbstractTableModel(parent)
    , m_headers { QStringLiteral("序号"), QStringLiteral("资金账户"), QStringLiteral("证券代码"),
        QStringLiteral("证券名称"), QStringLiteral("市场类别"), QStringLiteral("委托方向"), QStringLiteral("委托数量"),
        QStringLiteral("委托价格"), QStringLiteral("报价类型"), QString() }
{
}

void OrderConfirmModel::setEntrustList(const QList<TSSingleEntrustField> &orders)
{
    beginResetModel();
    m_orders = orders;
    endResetModel();
}

int OrderConfirmModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: cells have no children.
    return parent.isValid() ? 0 : m_orders.size();
}

int OrderConfirmModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_headers.size();
}

QVariant OrderConfirmModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_orders.size())
        return QVariant();
    const TSSingleEntrustField &order = m_orders.at(index.row());
    const int column = index.column();
    const int side = int(order.side);
    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case 0:
            return index.row() + 1;
        case 1:
            return memberText(order.requestParams.fundAccount);
        case 2:
            return memberText(order.securityCode);
        case 3: {
            TSMdcSecurityInfoField info;
            std::memset(&info, 0, sizeof info);
            const QString key = memberText(order.securityCode) + QLatin1Char('.') + QString::number(order.marketCode);
            if (VexBusinessData::GetInstance()->GetSecurityInfoByID(key, info) == 0)
                return QString();
            return memberText(info.StockName);
        }
        case 4:
            return TradeApiConvert::convertTSMarketCodeEnumToString(order.marketCode);
        case 5:
            return TradeApiConvert::convertTSSideEnumToString(order.side);
        case 6:
            return QString::number(order.entrustQuantity, 'f', 0);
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
        return vexentry::confirmCellColor(role, column, vexentry::isBuyLike(side));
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
    auto *content = new QWidget();
    content->setObjectName(QStringLiteral("OrderMessageWidget"));
    content->resize(950, 430);
    content->setStyleSheet(QString());
    auto *layout = new QVBoxLayout(content);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    m_table = new QTableView(content);
    m_table->setObjectName(QStringLiteral("confirmTableView"));
    confirm::styleTable(m_table);
    layout->addWidget(m_table);
    QWidget *bar = vexentry::confirmButtonBar(QStringLiteral("widget"), m_commit, m_cancel);
    bar->setParent(content);
    layout->addWidget(bar);
    setContentWidget(content);

    auto *header = new HVHorizontalHeaderView(-1, nullptr);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setColumnAlignment(0, Qt::AlignCenter);
    header->setColumnAlignment(6, Qt::AlignRight | Qt::AlignVCenter);
    header->setColumnAlignment(7, Qt::AlignRight | Qt::AlignVCenter);
    m_table->setHorizontalHeader(header);
    m_table->setItemDelegate(new HVCommonDelegate(-1, m_table));

    m_committed = false;
    setWindowFlags(windowFlags() | Qt::Dialog | Qt::FramelessWindowHint);
    // The opener releases the dialog once (deleteLater after orderClose); deleting it on close as well would
    // free it twice.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowModality(Qt::WindowModal);

    m_table->setModel(&m_model);
    m_table->setColumnWidth(0, 60);
    m_table->setColumnWidth(2, 140);
    m_table->setColumnWidth(4, 120);
    connect(m_commit, &QPushButton::clicked, this, &OrderMessageWidget::slotBtnCommitClicked);
    connect(m_cancel, &QPushButton::clicked, this, &OrderMessageWidget::orderClose);
    m_commit->setFocus();
    m_model.setEntrustList(orders);
}

OrderMessageWidget::~OrderMessageWidget() = default;

void OrderMessageWidget::slotBtnCommitClicked()
{
    // A second Return or click before the opener closes the dialog sends nothing twice.
    if (m_committed)
        return;
    m_committed = true;
    const QList<TSSingleEntrustField> orders = m_model.entrustList();
    m_route.sendConfirmed(orders, QStringLiteral("现货交易"), parentWidget());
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

} // namespace multiacctdesk
