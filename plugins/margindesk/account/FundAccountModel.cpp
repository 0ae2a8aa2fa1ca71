/*
 * Presents the user's credit fund accounts as a read-only table and turns clicks in its button
 * column into login and refresh requests. The account list is read once at construction and fixes
 * the row order, while the records sit in a map keyed by account. A backstage signal names the
 * account that changed; the matching slot reads that part of the row again from the business data
 * store and announces the whole row as changed. The delegate draws from the model's roles and
 * sends its requests out through the same backstage, so model and delegate hold no reference to
 * each other.
 */
#include "FundAccountModel.h"

#include "MargindeskBackstage.h"
#include "credit/CreditQueries.h"

#include <MessageIdentifiers.h>
#include <RecordText.h>
#include <SkinChangeInterface.h>
#include <TradeApiConvert.h>
#include <VexBusinessData.h>

#include <QMouseEvent>
#include <QPainter>

namespace margindesk {

namespace {

QColor skin(const QString &key)
{
    return QColor(SkinChangeInterface::getInstance()->getSkinValue(key));
}

// Fixed notation with two decimals: 1234.5 gives 1234.50, and a large balance is not turned into
// an exponent.
QString amount(double value)
{
    return QString::number(value, 'f', 2);
}

} // namespace

// The titles also set the column count, so their order has to match the column numbers used in
// data(). The last title is empty and its column, 17, has no case there, which leaves a blank
// column at the end. The rows are loaded before the signals are connected, so the slots find a
// filled map.
FundAccountModel::FundAccountModel(QObject *parent)
    : QAbstractTableModel(parent)
    , m_headers { QStringLiteral("资金账户"), QStringLiteral("产品名称"), QStringLiteral("登录状态"),
        QStringLiteral("登录操作"), QStringLiteral("资金余额"), QStringLiteral("总可用金额"), QStringLiteral("总市值"),
        QStringLiteral("总资产"), QStringLiteral("可取金额"), QStringLiteral("股票总市值"),
        QStringLiteral("债券总市值"), QStringLiteral("基金总市值"), QStringLiteral("沪市可用金额"),
        QStringLiteral("深市可用金额"), QStringLiteral("股东账户(上海)"), QStringLiteral("股东账户(深圳)"),
        QStringLiteral("交易柜台"), QString() }
    , m_accounts(VexBusinessData::GetInstance()->GetCreditFundAccounts())
{
    loadModelData();
    MargindeskBackstage *backstage = MargindeskBackstage::GetInstance();
    connect(backstage, &MargindeskBackstage::fundUpdated, this, &FundAccountModel::slotUpdateModel);
    connect(backstage, &MargindeskBackstage::creditFundUpdated, this, &FundAccountModel::slotUpdateCreditFund);
    connect(backstage, &MargindeskBackstage::sigFundAccountLogin, this, &FundAccountModel::slotFundAccountLogin);
}

// Starts from an empty record so that nothing of the previous read is carried over. The account is
// written in after the store call because data() hands this field to the delegate as the account
// of a button click, and it has to be there whatever the store returned.
void FundAccountModel::readFund(const QString &account, VexKalFund &fund)
{
    fund = VexKalFund {};
    VexBusinessData::GetInstance()->GetKalFundByFundAccount(account, 0, fund);
    const QByteArray text = account.toUtf8();
    RecordText::fill(fund.fundAccount, text.constData(), std::size_t(text.size()), 63);
}

// Exchange 101 fills the Shanghai column and 102 the Shenzhen column; other exchanges are passed
// over. If an account has several stock accounts on one exchange, the last one listed is shown.
void FundAccountModel::readStockAccounts(const QString &account, FundAccountItem &item)
{
    for (const TSStockAccountField &stock : VexBusinessData::GetInstance()->GetStockAccounts(account, -1)) {
        if (int(stock.ExchangeType) == 101)
            item.shStockAccount = credit::latin1(stock.StockAccount);
        else if (int(stock.ExchangeType) == 102)
            item.szStockAccount = credit::latin1(stock.StockAccount);
    }
}

// The reset calls around the loop make attached views drop their indexes and read the cells again.
// Each account gets an entry whatever the store returns, since rowCount() counts the accounts and
// data() looks the entry up.
void FundAccountModel::loadModelData()
{
    beginResetModel();
    VexBusinessData *store = VexBusinessData::GetInstance();
    for (const QString &account : qAsConst(m_accounts)) {
        FundAccountItem item;
        item.fundAccount = store->GetFundAccountById(account);
        readFund(account, item.fund);
        store->GetKalCreditFundByFundAccount(account, item.creditBalance);
        readStockAccounts(account, item);
        m_rows[account] = item;
    }
    endResetModel();
}

int FundAccountModel::rowCount(const QModelIndex &parent) const
{
    // A flat table has no child rows, so a valid parent gets 0.
    return parent.isValid() ? 0 : m_accounts.size();
}

int FundAccountModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_headers.size();
}

QVariant FundAccountModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_headers.size())
        return m_headers.at(section);
    if (section == 0 && role == Qt::TextAlignmentRole)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return QVariant();
}

bool FundAccountModel::setData(const QModelIndex &, const QVariant &, int)
{
    return false;
}

Qt::ItemFlags FundAccountModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return QAbstractTableModel::flags(index);
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

QVariant FundAccountModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_accounts.size() || index.column() >= m_headers.size())
        return QVariant();
    // The row number picks the account and the account picks the record, so the map's own sort
    // order has no effect on what the view shows.
    const auto it = m_rows.find(m_accounts.at(index.row()));
    if (it == m_rows.end())
        return QVariant();
    const FundAccountItem &item = it->second;
    const int column = index.column();
    const bool loggedIn = item.fundAccount.loginStatus;
    switch (role) {
    case Qt::DisplayRole:
        // The cases follow the order of the titles. Column 3 has no text here because the delegate
        // paints its two captions, so it falls to the empty default.
        switch (column) {
        case 0:
            return credit::latin1(item.fundAccount.FundAccount);
        case 1:
            return credit::utf8(item.fundAccount.ProductName);
        case 2:
            return loggedIn ? QStringLiteral("已登录") : QStringLiteral("未登录");
        case 4:
            return amount(item.fund.fundBalance);
        case 5:
            return amount(item.fund.available);
        case 6:
            return amount(item.creditBalance.CreditTotalValue);
        case 7:
            return amount(item.creditBalance.totalAssets);
        case 8:
            return amount(item.fund.withdrawQuota);
        case 9:
            return amount(item.fund.StockMarketValue);
        case 10:
            return amount(item.fund.BondMarketValue);
        case 11:
            return amount(item.fund.FundMarketValue);
        case 12:
            return amount(item.fund.shAvailable);
        case 13:
            return amount(item.fund.szAvailable);
        case 14:
            return item.shStockAccount;
        case 15:
            return item.szStockAccount;
        case 16:
            return TradeApiConvert::convertTSCounterTypeEnumToString(item.fundAccount.counterType);
        default:
            return QString();
        }
    case Qt::TextAlignmentRole:
        if (column == 0 || column == 2 || column == 3)
            return int(Qt::AlignCenter);
        // Columns 4 to 13 hold the amounts and go to the right, so that their two decimals line
        // up.
        if (column >= 4 && column <= 13)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::ForegroundRole:
        if (column == 0)
            return skin(QStringLiteral("OrderConfirmModel_pt_fa"));
        if (column == 2 && !loggedIn)
            return skin(QStringLiteral("tableTextRed"));
        return skin(QStringLiteral("basicFontColor"));
    case Qt::UserRole:
        // This is the way the delegate learns which account a click in the button column belongs
        // to.
        if (column == ButtonColumn)
            return credit::utf8(item.fund.fundAccount);
        return QVariant();
    default:
        return QVariant();
    }
}

// An account that is not in the list gives -1 and no signal. The range spans the whole row because
// one report touches scattered columns: new cash figures change 4, 5 and 8 to 13, and a login also
// changes the colour of column 2.
void FundAccountModel::rowChanged(const QString &account)
{
    const int row = m_accounts.indexOf(account);
    if (row >= 0)
        emit dataChanged(index(row, 0), index(row, m_headers.size() - 1));
}

void FundAccountModel::slotUpdateModel(QVariantMap data)
{
    const QString account = data.value(KEY_FUND_ACCOUNT).toString();
    const auto it = m_rows.find(account);
    if (it == m_rows.end())
        return;
    readFund(account, it->second.fund);
    rowChanged(account);
}

// The balance is read into a fresh record that then replaces the old one as a whole, so columns 6
// and 7 cannot show a mix of old and new figures.
void FundAccountModel::slotUpdateCreditFund(QVariantMap data)
{
    const QString account = data.value(KEY_FUND_ACCOUNT).toString();
    const auto it = m_rows.find(account);
    if (it == m_rows.end())
        return;
    TSCreditBalanceInfoField balance {};
    VexBusinessData::GetInstance()->GetKalCreditFundByFundAccount(account, balance);
    it->second.creditBalance = balance;
    rowChanged(account);
}

void FundAccountModel::slotFundAccountLogin(QVariantMap data)
{
    const QString account = data.value(KEY_FUND_ACCOUNT).toString();
    const auto it = m_rows.find(account);
    // A failed login leaves the row as it was. A report that carries no error code counts as a
    // success, because a missing value converts to 0.
    if (data.value(KEY_ERROR_CODE).toInt() != 0 || it == m_rows.end())
        return;
    it->second.fundAccount = VexBusinessData::GetInstance()->GetFundAccountById(account);
    readStockAccounts(account, it->second);
    rowChanged(account);
}

FundAccountDelegate::FundAccountDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

// The integer division gives an odd pixel to the right half: a cell 101 wide has 50 for the new
// login and 51 for the refresh. paint() and editorEvent() share this rectangle so that the caption
// drawn and the request sent agree.
QRect FundAccountDelegate::loginHalf(const QRect &cell)
{
    return QRect(cell.topLeft(), QSize(cell.width() / 2, cell.height()));
}

void FundAccountDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (!index.isValid())
        return;
    // The pen changes several times below; without save and restore it would carry over into
    // whatever is painted next.
    painter->save();
    painter->fillRect(option.rect, option.backgroundBrush);
    const QVariant background = index.data(Qt::BackgroundRole);
    if (background.canConvert<QColor>())
        painter->fillRect(option.rect, QBrush(background.value<QColor>()));
    const QRect cell = option.rect;
    if (index.column() == FundAccountModel::ButtonColumn) {
        // Hover wins over focus, and one colour serves both captions, whichever half the mouse is
        // over.
        const char *key = option.state & QStyle::State_MouseOver ? "tableTextBtn_hover"
            : option.state & QStyle::State_HasFocus              ? "tableTextBtn_pressed"
                                                                 : "tableTextBtn_normal";
        painter->setPen(skin(QLatin1String(key)));
        painter->drawText(loginHalf(cell), Qt::AlignCenter, QStringLiteral("重登录"));
        painter->drawText(QRect(cell.x() + cell.width() / 2, cell.y(), cell.width() - cell.width() / 2, cell.height()),
            Qt::AlignCenter, QStringLiteral("刷新"));
        // The divider covers the middle half of the height: in a cell 40 high it runs from 10 to
        // 30 below the top.
        const int x = cell.x() + cell.width() / 2;
        painter->drawLine(x, cell.y() + cell.height() / 4, x, cell.y() + int(cell.height() * 0.75));
    } else {
        painter->setPen(index.data(Qt::ForegroundRole).value<QColor>());
        painter->drawText(cell.adjusted(9, 0, -9, 0), index.data(Qt::TextAlignmentRole).toInt(),
            index.data(Qt::DisplayRole).toString());
    }
    painter->setPen(skin(QStringLiteral("delegateLineColor")));
    if (index.column() < index.model()->columnCount() - 1)
        painter->drawLine(cell.topRight(), cell.bottomRight());
    painter->drawLine(cell.bottomLeft(), cell.bottomRight());
    painter->restore();
}

// The view passes mouse events here although the cells are not editable, which lets painted text
// work as buttons. The release position decides the request, and a point outside the left half
// counts as a refresh.
bool FundAccountDelegate::editorEvent(
    QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (event->type() == QEvent::MouseButtonRelease && index.column() == FundAccountModel::ButtonColumn) {
        const QString account = index.data(Qt::UserRole).toString();
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (loginHalf(option.rect).contains(mouse->pos()))
            emit MargindeskBackstage::GetInstance()->sigReLogin(account);
        else
            emit MargindeskBackstage::GetInstance()->sigQueryFund(account);
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

} // namespace margindesk
