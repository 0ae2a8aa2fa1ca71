/*
 * Shows new issues per fund account in a table where rows can be ticked and quantities edited, and
 * hands the ticked codes over for a purchase. The model keeps the full map of rows by account and
 * a flat list filtered from it. Ticks are held twice: as row keys, which drive check boxes and
 * colours, and as codes per account, which a purchase sends. A click on a row box goes through
 * setData, which updates the keys and the header state, and then through a signal that updates the
 * codes. A click on the header box rewrites both at once.
 */
#include "IssueInfoTable.h"

#include "SignalCenter.h"

#include <SkinChangeInterface.h>

#include <QApplication>
#include <QBrush>
#include <QCheckBox>
#include <QColor>
#include <QMouseEvent>
#include <QPainter>
#include <QSet>
#include <QSpinBox>
#include <QStyleOptionButton>

namespace multiacctdesk {

namespace {

// Doubles as the filter value meaning no filter; model and header both start with it.
const QString kAll = QStringLiteral("全部");
const QString kShenzhen = QStringLiteral("深交所");

// The colour is looked up at each call rather than kept, so every paint uses what the skin
// interface returns at that moment.
QColor skinColor(const QString &key)
{
    return QColor(SkinChangeInterface::getInstance()->getSkinValue(key));
}

// The position in this list is the column number that data(), the delegate and the header test
// for, such as 5 for the editable quantity and 11 for the exchange. Moving a title means changing
// those numbers too.
QStringList stockHeaders()
{
    return { QString(), QStringLiteral("序号"), QStringLiteral("资金账户"), QStringLiteral("申购代码"),
        QStringLiteral("新股名称"), QStringLiteral("实际申购（股）"), QStringLiteral("申购价格"),
        QStringLiteral("申购上限（股）"), QStringLiteral("申购下限（股）"), QStringLiteral("已经申购（股）"),
        QStringLiteral("发行日期"), QStringLiteral("交易所"), QStringLiteral("股票类型"), QStringLiteral("账户属性") };
}

// The twelve bond columns stand in the same order as the first twelve stock columns, so both kinds
// share one set of column numbers. Columns 12 and 13 exist for stocks only.
QStringList bondHeaders()
{
    return { QString(), QStringLiteral("序号"), QStringLiteral("资金账户"), QStringLiteral("申购代码"),
        QStringLiteral("新债名称"), QStringLiteral("实际申购（张/手）"), QStringLiteral("发行价格"),
        QStringLiteral("申购上限（张/手）"), QStringLiteral("申购下限（张/手）"), QStringLiteral("已经申购（张/手）"),
        QStringLiteral("申购日期"), QStringLiteral("交易所") };
}

} // namespace

// ---- Model ---------------------------------------------------------------------------------------------------

IssueInfoModel::IssueInfoModel(IssueKind kind, QObject *parent)
    : QAbstractTableModel(parent)
    , m_kind(kind)
    , m_headers(kind == IssueKind::Stock ? stockHeaders() : bondHeaders())
    , m_validFundAccount(kAll)
{
    SignalCenter *hub = SignalCenter::GetInstance();
    // Both branches wire the same six slots, so a slot added for one kind has to be connected in
    // the other branch as well.
    if (kind == IssueKind::Stock) {
        connect(hub, &SignalCenter::signalUpdateStockInfo, this, &IssueInfoModel::slotUpdateInfo);
        connect(hub, &SignalCenter::signalUpdateStockCountRealInfo, this, &IssueInfoModel::slotUpdateCountRealInfo);
        connect(hub, &SignalCenter::signalStockValidFundChanged, this, &IssueInfoModel::slotValidFundChanged);
        connect(hub, &SignalCenter::signalStockAllCheckStateChanged, this, &IssueInfoModel::slotAllCheckStateChanged);
        connect(hub, &SignalCenter::signalStockCheckStateChanged, this, &IssueInfoModel::slotCheckStateChanged);
        connect(
            hub, &SignalCenter::signalStockSendNewSharePurchaseModel, this, &IssueInfoModel::slotSendNewPurchaseModel);
    } else {
        connect(hub, &SignalCenter::signalUpdateBondInfo, this, &IssueInfoModel::slotUpdateInfo);
        connect(hub, &SignalCenter::signalUpdateBondCountRealInfo, this, &IssueInfoModel::slotUpdateCountRealInfo);
        connect(hub, &SignalCenter::signalBondValidFundChanged, this, &IssueInfoModel::slotValidFundChanged);
        connect(hub, &SignalCenter::signalBondAllCheckStateChanged, this, &IssueInfoModel::slotAllCheckStateChanged);
        connect(hub, &SignalCenter::signalBondCheckStateChanged, this, &IssueInfoModel::slotCheckStateChanged);
        connect(
            hub, &SignalCenter::signalBondSendNewSharePurchaseModel, this, &IssueInfoModel::slotSendNewPurchaseModel);
    }
}

// Account and code are joined by one underscore, for example "1001_730001". slotCheckStateChanged
// splits the key at that character again, so neither part may contain an underscore.
QString IssueInfoModel::rowKey(const StockInfo &row)
{
    return QStringLiteral("%1_%2").arg(row.fundAccount, row.securityCode);
}

int IssueInfoModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a cell, and cells of a flat table have no children, hence 0 rows;
    // columnCount follows the same rule.
    return parent.isValid() ? 0 : m_infoList.size();
}

int IssueInfoModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_headers.size();
}

// The key list is the source for the tick shown on screen; m_mapCheckInfo is not consulted here.
// The row must be within m_infoList.
bool IssueInfoModel::isChecked(int row) const
{
    return m_checkKeyList.contains(rowKey(m_infoList.at(row)));
}

// Flattens the map into the visible rows, ordered by account because QMap iterates in key order.
// Changes the row count, so callers run it between beginResetModel and endResetModel.
void IssueInfoModel::rebuildRows()
{
    m_infoList.clear();
    for (auto it = m_mapInfo.cbegin(); it != m_mapInfo.cend(); ++it) {
        if (m_validFundAccount == kAll || it.key() == m_validFundAccount)
            m_infoList += it.value();
    }
}

// Records the tick in both stores so that display and purchase agree. It does not look for
// duplicates: callers either clear both stores first or test the key list before calling.
void IssueInfoModel::tick(const StockInfo &row)
{
    m_checkKeyList << rowKey(row);
    m_mapCheckInfo[row.fundAccount] << row.securityCode;
}

// Rebuilds the rows and starts the ticks afresh: whatever the user had ticked or cleared is
// dropped, and the visible rows not yet purchased come ticked. The ticks are set inside the reset,
// so views first read the rows when both are complete.
void IssueInfoModel::refreshModel()
{
    beginResetModel();
    rebuildRows();
    m_mapCheckInfo.clear();
    m_checkKeyList.clear();
    for (const StockInfo &row : qAsConst(m_infoList)) {
        if (!row.purchased)
            tick(row);
    }
    endResetModel();
}

void IssueInfoModel::slotUpdateInfo(QMap<QString, QList<StockInfo>> info)
{
    m_mapInfo = info;
    refreshModel();
}

// The ticks of the rows already held stay. A row the table has not held (an account whose list is filled later,
// after its first answer was lost) comes ticked unless bought, as a refresh would show it.
void IssueInfoModel::slotUpdateCountRealInfo(QMap<QString, QList<StockInfo>> info)
{
    // Gathered from the old map before it is replaced below, and from the whole map rather than
    // the visible list, so a row hidden by the account filter still counts as held.
    QSet<QString> held;
    for (const QList<StockInfo> &rows : qAsConst(m_mapInfo)) {
        for (const StockInfo &row : rows)
            held.insert(rowKey(row));
    }
    m_mapInfo = info;
    beginResetModel();
    rebuildRows();
    // A held row that the user had unticked stays unticked. With rows A (unticked) and B (ticked)
    // held and a new unpurchased C arriving, only C is ticked here.
    for (const StockInfo &row : qAsConst(m_infoList)) {
        if (!row.purchased && !held.contains(rowKey(row)) && !m_checkKeyList.contains(rowKey(row)))
            tick(row);
    }
    endResetModel();
}

// The filter also limits what a purchase sends, since refreshModel ticks only rows that pass it.
// Ticks are reset even when the same account is chosen again.
void IssueInfoModel::slotValidFundChanged(QString fundAccount)
{
    if (fundAccount != m_validFundAccount) {
        m_checkKeyList.clear();
        m_validFundAccount = fundAccount;
    }
    refreshModel();
}

void IssueInfoModel::slotAllCheckStateChanged(QString, int state, bool isPushed)
{
    // Only a click on the header box arrives as pushed. The header also echoes the states that
    // setData reports, with the flag false; acting on those would overwrite the ticks just made
    // row by row.
    if (!isPushed)
        return;
    // State 2 ticks every visible row, including those already purchased, unlike refreshModel.
    // State 0 empties both stores, and the partial state 1 leaves them as they are.
    if (state == 2) {
        m_checkKeyList.clear();
        m_mapCheckInfo.clear();
        for (const StockInfo &row : qAsConst(m_infoList))
            tick(row);
    } else if (state == 0) {
        m_checkKeyList.clear();
        m_mapCheckInfo.clear();
    }
    // The rows themselves are unchanged; the reset makes attached views read all boxes, colours
    // and edit flags again.
    beginResetModel();
    endResetModel();
}

// Second half of a row click: setData has already changed the key list, and this brings the codes
// per account into line. Skipping it would leave the purchase with the earlier choice.
void IssueInfoModel::slotCheckStateChanged(QString key, int state)
{
    // Empty parts are kept so that a key with a missing account or code still yields two parts; a
    // key with any other number of parts is ignored.
    const QStringList parts = key.split(QLatin1Char('_'), Qt::KeepEmptyParts);
    if (parts.size() != 2)
        return;
    if (state == 2) {
        m_mapCheckInfo[parts.at(0)] << parts.at(1);
    } else {
        // Looked up with find so that unticking does not create an entry for an unknown account.
        // An account whose last code is removed keeps its entry with an empty list.
        const auto found = m_mapCheckInfo.find(parts.at(0));
        if (found != m_mapCheckInfo.end())
            found->removeAll(parts.at(1));
    }
}

// Answers the request signal with the ticked codes per account. Quantities are not included; they
// were announced one by one by setData when edited.
void IssueInfoModel::slotSendNewPurchaseModel()
{
    SignalCenter *hub = SignalCenter::GetInstance();
    if (m_kind == IssueKind::Stock)
        emit hub->signalStockSendNewSharePurchase(m_mapCheckInfo);
    else
        emit hub->signalBondSendNewSharePurchase(m_mapCheckInfo);
}

QVariant IssueInfoModel::data(const QModelIndex &index, int role) const
{
    // The column check against the headers also keeps the stock-only columns 12 and 13 out of
    // reach for bonds.
    if (!index.isValid() || index.row() >= m_infoList.size() || index.column() >= m_headers.size())
        return QVariant();
    const StockInfo &row = m_infoList.at(index.row());
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case 1:
            return index.row() + 1;
        case 2:
            return row.fundAccount;
        case 3:
            return row.securityCode;
        case 4:
            return row.securityName;
        case 5:
            // Quantities are shown as plain digits without group separators. createEditor turns
            // the texts of columns 7 and 8 back into numbers, so adding separators or units here
            // would break the editor limits.
            return QString::number(row.purchaseQty);
        case 6:
            return row.price;
        case 7:
            return QString::number(row.maxVolume);
        case 8:
            return QString::number(row.minVolume);
        case 9:
            return QString::number(row.purchasedQty);
        case 10:
            return row.issueDate;
        case 11:
            return row.marketName;
        case 12:
            return row.securityKind;
        case 13:
            return row.accountType;
        default:
            return QVariant();
        }
    case Qt::EditRole:
        return column == 5 ? QVariant(row.purchaseQty) : QVariant();
    case Qt::TextAlignmentRole:
        if (column == 1)
            return int(Qt::AlignCenter);
        if (column >= 5 && column <= 9)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    // An unticked row is greyed in all columns. That branch yields a brush while the others yield
    // a colour, and the delegate's paint tells the two apart.
    case Qt::ForegroundRole:
        if (!isChecked(index.row()))
            return QBrush(QColor(QStringLiteral("#43425D")));
        if (column == 4)
            return skinColor(QStringLiteral("stock_name"));
        if (column == 6)
            return skinColor(QStringLiteral("new_price"));
        return skinColor(QStringLiteral("basicFontColor"));
    // Both custom roles answer in column 0 only, so code standing on another cell has to go
    // through the sibling in column 0, as createEditor does.
    case IssueCheckRole:
        return column == 0 ? QVariant(isChecked(index.row()) ? 2 : 0) : QVariant();
    case IssueKeyRole:
        return column == 0 ? QVariant(rowKey(row)) : QVariant();
    default:
        return QVariant();
    }
}

bool IssueInfoModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_infoList.size())
        return false;
    StockInfo &row = m_infoList[index.row()];
    if (role == Qt::EditRole && index.column() == 5) {
        const int n = value.toInt();
        row.purchaseQty = n;
        bool found = false;
        // The row is a copy, so the quantity is written into the map as well; otherwise the next
        // rebuildRows would bring the old number back.
        const auto list = m_mapInfo.find(row.fundAccount);
        if (list != m_mapInfo.end()) {
            for (StockInfo &kept : *list) {
                if (kept.securityCode == row.securityCode) {
                    kept.purchaseQty = n;
                    found = true;
                    break;
                }
            }
        }
        // The change is announced only when the map holds the row, with the row key and the new
        // quantity.
        if (found) {
            SignalCenter *hub = SignalCenter::GetInstance();
            if (m_kind == IssueKind::Stock)
                emit hub->signalStockCountChanged(rowKey(row), n);
            else
                emit hub->signalBondCountChanged(rowKey(row), n);
        }
        emit dataChanged(index, index);
    } else if (role == IssueCheckRole && index.column() == 0) {
        const QString key = rowKey(row);
        // Removing the key before adding it keeps it at most once in the list, which the size
        // comparison below depends on.
        m_checkKeyList.removeAll(key);
        if (value.toInt() == 2)
            m_checkKeyList << key;
        // With three visible rows, no ticks give 0, one or two give 1 and three give 2. The empty
        // case is tested first, so an empty list never reads as fully ticked.
        const int state = m_checkKeyList.isEmpty() ? 0 : m_checkKeyList.size() == m_infoList.size() ? 2 : 1;
        SignalCenter *hub = SignalCenter::GetInstance();
        // False marks the state as reported and not clicked, so its echo from the header leaves
        // the ticks alone.
        if (m_kind == IssueKind::Stock)
            emit hub->signalSetStockAllCheckState(state, false);
        else
            emit hub->signalSetBondAllCheckState(state, false);
        emit dataChanged(index, index);
        // The text colour of the whole row depends on the tick, so every column is told to
        // repaint, not just the box.
        emit dataChanged(
            this->index(index.row(), 0), this->index(index.row(), columnCount() - 1), { Qt::ForegroundRole });
    }
    return true;
}

// Items are never selectable, and the quantity can be edited only while its row is ticked.
Qt::ItemFlags IssueInfoModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (index.column() == 5 && isChecked(index.row()))
        return Qt::ItemIsEnabled | Qt::ItemIsEditable;
    return Qt::ItemIsEnabled;
}

QVariant IssueInfoModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_headers.size())
        return m_headers.at(section);
    return QVariant();
}

// ---- Delegate ------------------------------------------------------------------------------------------------

IssueInfoDelegate::IssueInfoDelegate(IssueKind kind, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_kind(kind)
{
}

// Painting and hit testing both use this rectangle, so the visible box is the clickable one. In a
// 25 x 44 cell at the origin the box starts at x = 6, y = 15, the halves being rounded down.
QRect IssueInfoDelegate::checkBoxRect(const QRect &cell)
{
    return QRect(cell.left() + (cell.width() - 13) / 2, cell.top() + (cell.height() - 13) / 2, 13, 13);
}

// Matches the exchange text anywhere in the name, so a longer name containing it also counts; an
// empty name gives 1.
int IssueInfoDelegate::roundingUnit(const QString &marketName)
{
    return marketName.contains(kShenzhen) ? 10 : 1;
}

// Callers pass 1 when the pointer is over the tick box and 0 when it is elsewhere or has left.
void IssueInfoDelegate::emitCursor(int type) const
{
    if (m_kind == IssueKind::Stock)
        emit SignalCenter::GetInstance()->signalStockCursorChanged(type);
    else
        emit SignalCenter::GetInstance()->signalBondCursorChanged(type);
}

// Draws the whole cell itself without calling the base class, so style effects such as hover or
// selection do not appear unless drawn here.
void IssueInfoDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (!index.isValid())
        return;
    painter->save();
    painter->fillRect(option.rect, option.backgroundBrush);
    if (index.column() == 0) {
        QStyleOptionButton box;
        box.rect = checkBoxRect(option.rect);
        box.iconSize = QSize(13, 13);
        box.state
            = QStyle::State_Enabled | (index.data(IssueCheckRole).toInt() == 2 ? QStyle::State_On : QStyle::State_Off);
        QCheckBox widget;
        painter->save();
        QApplication::style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, &widget);
        painter->restore();
    } else {
        const QRect text = option.rect.adjusted(9, 0, -9, 0);
        const QVariant foreground = index.data(Qt::ForegroundRole);
        // The model sends a brush for unticked rows and a colour for ticked ones; each has to be
        // unpacked by its own type.
        const QColor color = foreground.userType() == QMetaType::QBrush ? foreground.value<QBrush>().color()
                                                                        : foreground.value<QColor>();
        painter->setPen(color);
        painter->drawText(text, index.data(Qt::TextAlignmentRole).toInt() | Qt::TextWordWrap, index.data().toString());
    }
    // Grid lines run along the bottom of each cell and along the right edge of all but the last
    // column.
    painter->setPen(QPen(skinColor(QStringLiteral("delegateLineColor")), 1));
    if (index.column() != index.model()->columnCount() - 1)
        painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
    painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    painter->restore();
}

// Returning null keeps the cell closed to editing. The tick is read from column 0 because the
// check role is empty elsewhere.
QWidget *IssueInfoDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    if (index.column() != 5 || index.sibling(index.row(), 0).data(IssueCheckRole).toInt() != 2)
        return nullptr;
    auto *spin = new QSpinBox(parent);
    spin->setFrame(false);
    // The limits come from the row's own columns: 8 holds the minimum and 7 the maximum.
    spin->setMinimum(index.sibling(index.row(), 8).data().toString().toInt());
    spin->setMaximum(index.sibling(index.row(), 7).data().toString().toInt());
    // The step governs only the arrows and keys of the box; typed numbers are rounded later in
    // setModelData by roundingUnit, for stocks too.
    if (m_kind == IssueKind::Stock)
        spin->setSingleStep(500);
    else
        spin->setSingleStep(roundingUnit(index.sibling(index.row(), 11).data().toString()));
    // A typed number outside the limits moves to the nearer limit instead of falling back to the
    // previous value.
    spin->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    return spin;
}

void IssueInfoDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (auto *spin = qobject_cast<QSpinBox *>(editor); spin && index.column() == 5)
        spin->setValue(index.data(Qt::EditRole).toInt());
}

void IssueInfoDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    const int unit = roundingUnit(index.sibling(index.row(), 11).data().toString());
    auto *spin = qobject_cast<QSpinBox *>(editor);
    if (!spin || index.column() != 5)
        return;
    // Takes over text still being typed; without it value() could return the number from before
    // the last keystrokes.
    spin->interpretText();
    const int value = spin->value();
    // Rounds down to a multiple of the unit: with unit 10, 1237 becomes 1230; with unit 1 nothing
    // changes. setValue clamps the result to the limits again.
    spin->setValue(value - value % unit);
    // The quantity stored is the one the box shows: rounding down below the minimum shows the minimum.
    model->setData(index, QString::number(spin->value()), Qt::EditRole);
}

void IssueInfoDelegate::updateEditorGeometry(
    QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &) const
{
    editor->setGeometry(option.rect);
}

bool IssueInfoDelegate::editorEvent(
    QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (index.column() == 0) {
        const QRect box = checkBoxRect(option.rect);
        switch (event->type()) {
        case QEvent::MouseButtonRelease: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() != Qt::LeftButton)
                break;
            if (box.contains(mouse->pos())) {
                // The next state is worked out before setData changes the current one, and the
                // same value is then sent in the signal so that key list and code map receive the
                // same tick.
                const int next = index.data(IssueCheckRole).toInt() == 0 ? 2 : 0;
                model->setData(index, next, IssueCheckRole);
                emitCursor(1);
                const QString key = index.data(IssueKeyRole).toString();
                if (m_kind == IssueKind::Stock)
                    emit SignalCenter::GetInstance()->signalStockCheckStateChanged(key, next);
                else
                    emit SignalCenter::GetInstance()->signalBondCheckStateChanged(key, next);
            } else {
                emitCursor(0);
            }
            break;
        }
        case QEvent::MouseMove:
            emitCursor(box.contains(static_cast<QMouseEvent *>(event)->pos()) ? 1 : 0);
            break;
        case QEvent::Leave:
            emitCursor(0);
            break;
        default:
            break;
        }
    }
    // The base class toggles only items flagged as user checkable, which flags() never reports, so
    // the click is not applied twice.
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

// ---- Header --------------------------------------------------------------------------------------------------

IssueInfoHeaderView::IssueInfoHeaderView(IssueKind kind, Qt::Orientation orientation, QWidget *parent)
    : QHeaderView(orientation, parent)
    , m_kind(kind)
    , m_fundAccount(kAll)
{
    setMinimumSectionSize(25);
    setMinimumHeight(44);
    SignalCenter *hub = SignalCenter::GetInstance();
    if (kind == IssueKind::Stock) {
        connect(hub, &SignalCenter::signalSetStockAllCheckState, this, &IssueInfoHeaderView::slotSetAllCheck);
        connect(hub, &SignalCenter::signalStockValidFundChanged, this, &IssueInfoHeaderView::slotValidFundChanged);
    } else {
        connect(hub, &SignalCenter::signalSetBondAllCheckState, this, &IssueInfoHeaderView::slotSetAllCheck);
        connect(hub, &SignalCenter::signalBondValidFundChanged, this, &IssueInfoHeaderView::slotValidFundChanged);
    }
}

void IssueInfoHeaderView::setColumnEditable(int column)
{
    if (!m_editableColumns.contains(column))
        m_editableColumns << column;
    updateSection(column);
}

void IssueInfoHeaderView::setColumnAlignment(int column, int alignment)
{
    m_columnAlignments.insert(column, alignment);
    updateSection(column);
}

void IssueInfoHeaderView::emitAllCheck(int state, bool isPushed)
{
    SignalCenter *hub = SignalCenter::GetInstance();
    if (m_kind == IssueKind::Stock)
        emit hub->signalStockAllCheckStateChanged(m_fundAccount, state, isPushed);
    else
        emit hub->signalBondAllCheckStateChanged(m_fundAccount, state, isPushed);
}

// Takes the state the model worked out from its ticks and passes it on under the current account,
// keeping the flag so that listeners can tell a report from a click.
void IssueInfoHeaderView::slotSetAllCheck(int state, bool isPush)
{
    m_checkState = state;
    emitAllCheck(state, isPush);
    updateSection(0);
}

void IssueInfoHeaderView::slotValidFundChanged(QString fundAccount)
{
    m_fundAccount = fundAccount;
}

void IssueInfoHeaderView::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    const QColor background = skinColor(QStringLiteral("headerviewBackgroundColor"));
    const QColor line = skinColor(QStringLiteral("headerviewLineColor"));
    painter->save();
    painter->fillRect(rect, background);
    if (logicalIndex == 0) {
        // Stored while painting because the click test in mouseReleaseEvent needs it; the member
        // is mutable since painting is const. Until the first paint it is empty and no click hits
        // it.
        m_checkRect = QRect(rect.left() + (rect.width() - 13) / 2 - 2, rect.top() + (rect.height() - 13) / 2, 13, 13);
        QStyleOptionButton option;
        option.rect = m_checkRect;
        option.iconSize = QSize(13, 13);
        // State 1, some rows ticked, is drawn as the in-between mark.
        option.state = QStyle::State_Enabled
            | (m_checkState == 0        ? QStyle::State_Off
                    : m_checkState == 2 ? QStyle::State_On
                                        : QStyle::State_NoChange);
        QCheckBox box;
        style()->drawControl(QStyle::CE_CheckBox, &option, painter, &box);
    } else {
        int narrowing = 0;
        if (m_editableColumns.contains(logicalIndex)) {
            const QString folder = SkinChangeInterface::getInstance()->skinKind != 0 ? QStringLiteral("lightblue")
                                                                                     : QStringLiteral("darkblue");
            const QPixmap image = QPixmap(QStringLiteral(":/resource/image/%1/headerview_editable.png").arg(folder))
                                      .scaled(16, 16, Qt::IgnoreAspectRatio);
            painter->drawPixmap(
                rect.right() - 10 - image.width(), rect.top() + rect.height() / 2 - image.height() / 2, image);
            // Room for the 16-pixel icon and its 10-pixel right margin. In a section 100 wide the
            // text gets 100 - 20 - 26 = 54 pixels, so it ends before the icon.
            narrowing = 26;
        }
        const QRect text(rect.left() + 10, rect.top(), rect.width() - 20 - narrowing, rect.height());
        const int alignment = m_columnAlignments.value(logicalIndex, int(defaultAlignment()));
        const QString title = model() ? model()->headerData(logicalIndex, Qt::Horizontal).toString() : QString();
        // Long titles wrap onto a second line rather than being cut.
        painter->drawText(text, alignment | Qt::TextWordWrap, title);
    }
    if (model() && logicalIndex < model()->columnCount() - 1) {
        painter->setPen(QPen(line, 1));
        painter->drawLine(rect.topRight(), rect.bottomRight());
    }
    painter->restore();
}

void IssueInfoHeaderView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && logicalIndexAt(event->pos()) == 0 && m_checkRect.contains(event->pos())) {
        // A partly ticked header goes to fully ticked first; only a full one is cleared. The true
        // flag lets the model rewrite its ticks.
        m_checkState = m_checkState == 2 ? 0 : 2;
        emitAllCheck(m_checkState, true);
        updateSection(0);
    }
    QHeaderView::mouseReleaseEvent(event);
}

} // namespace multiacctdesk
