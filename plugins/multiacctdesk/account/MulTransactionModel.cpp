/*
 * Shows the store's accounts as a flat table whose row order is m_fundAccounts and whose cell
 * values come from m_rows, keyed by account id. Both are filled in the constructor; after that the
 * hub's two signals refresh single rows in place, a fund update replacing the amounts and a
 * successful login the account record and shareholder numbers. The delegate draws what data()
 * returns, except for column 3, where it draws two button captions itself. A click there takes the
 * account id from Qt::UserRole and goes out as a hub signal, so the model is not changed by the
 * click directly.
 */
#include "MulTransactionModel.h"

#include "MulAccountTradeSignalCenter.h"

#include <MessageIdentifiers.h>
#include <RecordText.h>
#include <RecordTextQt.h>
#include <SkinChangeInterface.h>
#include <TradeApiConvert.h>
#include <VexBusinessData.h>

#include <QColor>
#include <QMouseEvent>
#include <QPainter>

#include <cstring>

namespace multiacctdesk {

namespace {

// The skin is asked at each call and nothing is kept here, so a repaint picks up the value the
// skin gives at that moment.
QColor skinColor(const QString &key)
{
    return QColor(SkinChangeInterface::getInstance()->getSkinValue(key));
}

// Two decimals and no thousands separators, whatever the locale: 1234.5 becomes "1234.50" and a
// zeroed record shows "0.00".
QString amount(double value)
{
    return QString::asprintf("%.2f", value);
}

// Plain ints, because data() returns them inside a QVariant and the delegate reads them back with
// toInt().
constexpr int kCentre = Qt::AlignHCenter | Qt::AlignVCenter;
constexpr int kRight = Qt::AlignRight | Qt::AlignVCenter;
constexpr int kLeft = Qt::AlignLeft | Qt::AlignVCenter;

} // namespace

// The position in m_headers is the column number that data(), the delegate and the alignment rules
// switch on, so inserting a title means renumbering them all. There are 18 titles, columns 0 to
// 17; the last is empty and its cells have no text.
MulTransactionModel::MulTransactionModel(QObject *parent)
    : QAbstractTableModel(parent)
    , m_headers { QStringLiteral("资金账户"), QStringLiteral("产品名称"), QStringLiteral("登录状态"),
        QStringLiteral("登录操作"), QStringLiteral("资金余额"), QStringLiteral("总可用金额"), QStringLiteral("总市值"),
        QStringLiteral("总资产"), QStringLiteral("可取金额"), QStringLiteral("股票总市值"),
        QStringLiteral("债券总市值"), QStringLiteral("基金总市值"), QStringLiteral("沪市可用金额"),
        QStringLiteral("深市可用金额"), QStringLiteral("股东账户(上海)"), QStringLiteral("股东账户(深圳)"),
        QStringLiteral("交易柜台"), QString() }
{
    m_fundAccounts = VexBusinessData::GetInstance()->GetFundAccounts();
    // The rows are filled before the hub is connected, so an update that arrives later finds its
    // account in m_rows.
    reloadRows();
    MulAccountTradeSignalCenter *hub = MulAccountTradeSignalCenter::GetInstance();
    connect(hub, &MulAccountTradeSignalCenter::signalFundUpdated, this, &MulTransactionModel::slotUpdateModel);
    connect(hub, &MulAccountTradeSignalCenter::sigFundAccountLogin, this, &MulTransactionModel::slotFundAccountLogin);
}

VexKalFund MulTransactionModel::readFund(const QString &fundAccount)
{
    VexKalFund fund;
    // Zeroed first, so an amount the store does not write reads as 0 and not as stack garbage.
    std::memset(&fund, 0, sizeof fund);
    VexBusinessData::GetInstance()->GetKalFundByFundAccount(fundAccount, 0, fund);
    const QByteArray id = fundAccount.toUtf8();
    // Written after the fetch, so the record carries the id that was asked for whatever the store
    // left there. Column 3 hands this field to the delegate as the account its buttons act on.
    RecordText::fill(fund.fundAccount, id.constData(), std::size_t(id.size()), 63);
    return fund;
}

void MulTransactionModel::readStockAccounts(const QString &fundAccount, Row &row)
{
    // Exchange 101 fills the Shanghai number and 102 the Shenzhen one; other exchanges are
    // skipped. If an exchange occurs twice the later entry wins, and if it is absent the row keeps
    // what it had.
    for (const TSStockAccountField &stock : VexBusinessData::GetInstance()->GetStockAccounts(fundAccount, -1)) {
        if (stock.ExchangeType == 101)
            row.shanghaiAccount = RecordText::toQString(stock.StockAccount);
        else if (stock.ExchangeType == 102)
            row.shenzhenAccount = RecordText::toQString(stock.StockAccount);
    }
}

// Rebuilds the entries from the store inside a model reset, which makes attached views drop their
// indexes. Each entry starts from a new Row, so old shareholder numbers do not survive here,
// unlike on a login. m_fundAccounts is not touched, so the row count and order stay as the
// constructor set them.
void MulTransactionModel::reloadRows()
{
    beginResetModel();
    VexBusinessData *store = VexBusinessData::GetInstance();
    for (const QString &id : store->GetFundAccounts()) {
        Row row;
        row.account = store->GetFundAccountById(id);
        row.fund = readFund(id);
        readStockAccounts(id, row);
        m_rows.insert(id, row);
    }
    endResetModel();
}

void MulTransactionModel::rowChanged(const QString &fundAccount)
{
    // Only the account's own row repaints; a fund push of one account leaves the others alone.
    const int r = m_fundAccounts.indexOf(fundAccount);
    if (r >= 0)
        emit dataChanged(index(r, 0), index(r, columnCount() - 1));
}

void MulTransactionModel::slotUpdateModel(QVariantMap data)
{
    const QString account = data.value(KEY_FUND_ACCOUNT).toString();
    const auto found = m_rows.find(account);
    // An account without a row is ignored; no row is added for it.
    if (found == m_rows.end())
        return;
    found->fund = readFund(account);
    rowChanged(account);
}

void MulTransactionModel::slotFundAccountLogin(QVariantMap data)
{
    const QString account = data.value(KEY_FUND_ACCOUNT).toString();
    const auto found = m_rows.find(account);
    // A reply without an error code counts as success, since an absent value converts to 0. On
    // failure the row stays as it was.
    if (data.value(KEY_ERROR_CODE).toInt() != 0 || found == m_rows.end())
        return;
    // The amounts are not read again here; they change when signalFundUpdated comes in.
    found->account = VexBusinessData::GetInstance()->GetFundAccountById(account);
    readStockAccounts(account, *found);
    rowChanged(account);
}

int MulTransactionModel::rowCount(const QModelIndex &parent) const
{
    // Zero below a valid parent, as Qt expects of a table whose cells have no children.
    return parent.isValid() ? 0 : m_fundAccounts.size();
}

int MulTransactionModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_headers.size();
}

QVariant MulTransactionModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_fundAccounts.size())
        return QVariant();
    const auto found = m_rows.constFind(m_fundAccounts.at(index.row()));
    // A row without an entry shows nothing.
    if (found == m_rows.constEnd())
        return QVariant();
    const Row &row = *found;
    const int column = index.column();
    const bool loggedIn = row.account.loginStatus;
    switch (role) {
    case Qt::DisplayRole:
        // Column 3 has no case because the delegate paints its captions; it and the untitled last
        // column fall through to the empty value.
        switch (column) {
        case 0:
            return RecordText::toQString(row.account.FundAccount);
        case 1:
            return RecordText::toQString(row.account.ProductName);
        case 2:
            return loggedIn ? QStringLiteral("已登录") : QStringLiteral("未登录");
        case 4:
            return amount(row.fund.fundBalance);
        case 5:
            return amount(row.fund.available);
        case 6:
            return amount(row.fund.MarketValue);
        case 7:
            return amount(row.fund.TotalAssets);
        case 8:
            return amount(row.fund.withdrawQuota);
        case 9:
            return amount(row.fund.StockMarketValue);
        case 10:
            return amount(row.fund.BondMarketValue);
        case 11:
            return amount(row.fund.FundMarketValue);
        case 12:
            return amount(row.fund.shAvailable);
        case 13:
            return amount(row.fund.szAvailable);
        case 14:
            return row.shanghaiAccount;
        case 15:
            return row.shenzhenAccount;
        case 16:
            return TradeApiConvert::convertTSCounterTypeEnumToString(row.account.counterType);
        default:
            return QVariant();
        }
    case Qt::TextAlignmentRole:
        if (column == 0 || column == 2 || column == 3)
            return kCentre;
        if (column >= 4 && column <= 13)
            return kRight;
        return kLeft;
    case Qt::ForegroundRole:
        if (column == 0)
            return skinColor(QStringLiteral("OrderConfirmModel_pt_fa"));
        if (column == 2 && !loggedIn)
            return skinColor(QStringLiteral("tableTextRed"));
        return skinColor(QStringLiteral("basicFontColor"));
    // Lets editorEvent find the account from the clicked cell alone, without knowing the model's
    // type.
    case Qt::UserRole:
        return column == 3 ? QVariant(RecordText::toQString(row.fund.fundAccount)) : QVariant();
    default:
        return QVariant();
    }
}

QVariant MulTransactionModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_headers.size())
        return m_headers.at(section);
    if (section == 0 && role == Qt::TextAlignmentRole)
        return kRight;
    return QVariant();
}

Qt::ItemFlags MulTransactionModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return QAbstractTableModel::flags(index);
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

bool MulTransactionModel::setData(const QModelIndex &, const QVariant &, int)
{
    return false;
}

// ---- Delegate ------------------------------------------------------------------------------------------------

MulTransactionDelegate::MulTransactionDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

void MulTransactionDelegate::paint(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (!index.isValid())
        return;
    painter->save();
    painter->fillRect(option.rect, option.backgroundBrush);
    const QVariant background = index.data(Qt::BackgroundRole);
    if (background.isValid())
        painter->fillRect(option.rect, QBrush(background.value<QColor>()));
    const QRect r = option.rect;
    if (index.column() == 3) {
        // Hover is tested before focus, so a focused cell under the mouse takes the hover colour.
        // Both captions share that one colour.
        const QString key = option.state & QStyle::State_MouseOver ? QStringLiteral("tableTextBtn_hover")
            : option.state & QStyle::State_HasFocus                ? QStringLiteral("tableTextBtn_pressed")
                                                                   : QStringLiteral("tableTextBtn_normal");
        painter->setPen(skinColor(key));
        // Must match the split in editorEvent, or a click would trigger the other caption's
        // action. The divider spans the middle half of the height: in a cell 40 high it runs from
        // 10 to 30 below the top.
        const int half = r.width() / 2;
        painter->drawText(QRect(r.x(), r.y(), half, r.height()), Qt::AlignCenter, QStringLiteral("重登录"));
        painter->drawText(QRect(r.x() + half, r.y(), half, r.height()), Qt::AlignCenter, QStringLiteral("刷新"));
        painter->drawLine(r.x() + half, r.y() + r.height() / 4, r.x() + half, int(r.y() + 0.75 * r.height()));
    } else {
        painter->setPen(index.data(Qt::ForegroundRole).value<QColor>());
        painter->drawText(r.adjusted(9, 0, -9, 0), index.data(Qt::TextAlignmentRole).toInt(), index.data().toString());
    }
    painter->setPen(skinColor(QStringLiteral("delegateLineColor")));
    // The last column gets no right-hand line; the bottom line is drawn for each cell.
    if (index.column() != index.model()->columnCount() - 1)
        painter->drawLine(r.topRight(), r.bottomRight());
    painter->drawLine(r.bottomLeft(), r.bottomRight());
    painter->restore();
}

bool MulTransactionDelegate::editorEvent(
    QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (event->type() == QEvent::MouseButtonRelease && index.column() == 3) {
        const QString account = index.data(Qt::UserRole).toString();
        // The cast is valid because the event type was tested above.
        const QPoint pos = static_cast<QMouseEvent *>(event)->pos();
        const QRect r = option.rect;
        MulAccountTradeSignalCenter *hub = MulAccountTradeSignalCenter::GetInstance();
        // With x at 0 and a width of 101 the left half is 50 wide, so positions 0 to 49 log in
        // again and 50 onwards refresh.
        if (QRect(r.x(), r.y(), r.width() / 2, r.height()).contains(pos))
            emit hub->sigReLogin(account);
        else
            emit hub->sigQueryFund(account);
    }
    // The event still goes to the base class after a signal was sent, and its answer is the
    // result.
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

} // namespace multiacctdesk
