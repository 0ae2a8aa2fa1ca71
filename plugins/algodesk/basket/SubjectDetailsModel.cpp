/*
 * Keeps an editable table of basket securities, and paints and edits its cells. The rows live in
 * one list, with a list of checked keys and a list of codes beside it, and the slots that load,
 * clear or delete rows bring all three up to date inside one model reset. A click on a check box
 * or a committed editor goes from the delegate through setData, which updates the row and signals
 * the change. A weight edit leads on to a new share of the total for the rows. Comparing the
 * number of checked keys with the number of rows gives the state for a check-all box.
 */
#include "SubjectDetailsModel.h"

#include "AlgodeskSignalCenter.h"

#include <RecordText.h>
#include <RecordTextQt.h>
#include <SkinChangeInterface.h>

#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QIntValidator>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>

#include <cstring>
#include <limits>

namespace algodesk {

namespace {

// The comparison stops at the size of the array, so a code that fills all 16 bytes without a
// terminator is still read within its bounds.
bool sameSecurity(const SubjectInfo &a, const SubjectInfo &b)
{
    return std::strncmp(a.securityCode, b.securityCode, sizeof a.securityCode) == 0 && a.market == b.market;
}

// The colour is looked up on each call and not kept, so a repaint picks up whatever the skin holds
// at that moment.
QColor skin(const char *key)
{
    return QColor(SkinChangeInterface::getInstance()->getSkinValue(QString::fromLatin1(key)));
}

// Centres a 13 by 13 box: a cell 33 wide leaves 20, so the box starts 10 from the left. Painting
// and mouse handling both use this rectangle, which keeps the clickable area equal to the drawn
// one.
QRect boxRect(const QRect &cell)
{
    return QRect(cell.left() + (cell.width() - 13) / 2, cell.top() + (cell.height() - 13) / 2, 13, 13);
}

} // namespace

SubjectDetailsModel::SubjectDetailsModel(QObject *parent)
    : QAbstractTableModel(parent)
{
    m_lstHeaders << QStringLiteral("选中") << QStringLiteral("序号") << QStringLiteral("证券代码")
                 << QStringLiteral("证券名称") << QStringLiteral("市场类别")
                 << QStringLiteral("数量%1").arg(QStringLiteral("  "))
                 << QStringLiteral("绝对权重%1").arg(QStringLiteral("  ")) << QStringLiteral("相对权重");
}

// Builds the text that stands for a row in the checked list, for example 600000.101 for code
// 600000 in market 101. deleteSubjectOutBasket splits it again at the last dot, so a change of
// format has to be made in both places.
QString SubjectDetailsModel::keyOf(const SubjectInfo &row)
{
    return QStringLiteral("%1.%2").arg(RecordText::toQString(row.securityCode)).arg(row.market);
}

// A table has no child rows, so a valid parent must yield 0; otherwise views could treat cells as
// branches of a tree.
int SubjectDetailsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_lstSubjects.size();
}

int SubjectDetailsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_lstHeaders.size();
}

QVariant SubjectDetailsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_lstSubjects.size())
        return {};
    const SubjectInfo &row = m_lstSubjects.at(index.row());
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case 1:
            return index.row() + 1;
        case 2:
            return RecordText::toQString(row.securityCode);
        case 3:
            return RecordText::toQString(row.securityName);
        case 4:
            // A market other than 101 or 102 gives an invalid variant, which shows as an empty
            // cell.
            return row.market == 101 ? QStringLiteral("上交所")
                : row.market == 102  ? QStringLiteral("深交所")
                                     : QVariant();
        case 5:
            return QStringLiteral("%1").arg(row.basketQuantity);
        case 6:
            return QStringLiteral("%1").arg(row.weight);
        case 7:
            return QString::asprintf("%.4f", row.relativeWeight);
        default:
            return {};
        }
    // Gives the plain integers behind the two editable columns, where DisplayRole gives text.
    case Qt::EditRole:
        return column == 5 ? QVariant(row.basketQuantity) : column == 6 ? QVariant(row.weight) : QVariant();
    case Qt::TextAlignmentRole:
        // These are Qt alignment values, each with vertical centring (128): 132 adds horizontal
        // centring, 130 right and 129 left. The numeric columns from 5 on are thus right-aligned.
        return column == 1 ? 132 : column >= 5 ? 130 : 129;
    case Qt::ForegroundRole:
        return skin("basicFontColor");
    case CheckedRole:
        return row.checked;
    case KeyRole:
        return column == 0 ? keyOf(row) : QString();
    case BasketIdRole:
        return RecordText::toQString(row.extraInfo);
    default:
        return {};
    }
}

// Returns 0 for nothing checked, 1 for some and 2 for all: with 3 rows, 2 keys give 1 and 3 keys
// give 2. The empty test comes first, so a table without rows and keys reports 0 and not 2.
int SubjectDetailsModel::checkState() const
{
    if (m_lstCheckedKeys.isEmpty())
        return 0;
    return m_lstCheckedKeys.size() == m_lstSubjects.size() ? 2 : 1;
}

bool SubjectDetailsModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.row() >= m_lstSubjects.size())
        return false;
    SubjectInfo &row = m_lstSubjects[index.row()];
    if (role == CheckedRole && index.column() == 0) {
        const bool checked = value.toBool();
        row.checked = checked;
        // A key is added only if it is not there yet, because checkState compares the size of this
        // list with the number of rows and a repeated key would spoil the count.
        const QString key = keyOf(row);
        if (checked && !m_lstCheckedKeys.contains(key))
            m_lstCheckedKeys.append(key);
        else if (!checked)
            m_lstCheckedKeys.removeOne(key);
        emit globalCheckstateChanged(checkState());
        emit dataChanged(index, index);
        return true;
    }
    if (role == Qt::EditRole) {
        if (index.column() == 5 || index.column() == 6) {
            (index.column() == 5 ? row.basketQuantity : row.weight) = value.toInt();
            emit dataChanged(index, index);
        }
        // One changed weight shifts the share of the other rows too, so the whole column is
        // recalculated, not just the edited cell.
        changeRelativeWeight();
    }
    return true;
}

QVariant SubjectDetailsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Section 0 is left out, so the caption of the check box column is held in the list but never
    // returned as header text.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section > 0 && section < m_lstHeaders.size())
        return m_lstHeaders.at(section);
    return {};
}

Qt::ItemFlags SubjectDetailsModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // In Qt's flags 114 contains editable (2) and enabled (32), while 32 alone is enabled only.
    // Neither contains selectable (1).
    if (index.column() == 5 || index.column() == 6)
        return Qt::ItemFlags(114);
    return Qt::ItemFlags(32);
}

// Walks the keys on the outside and the rows on the inside, which yields the order of checking and
// not that of the table. A key without a row adds nothing.
QList<SubjectInfo> SubjectDetailsModel::checkedSubjects() const
{
    // From the live rows: an edit after checking a row shows in an export.
    QList<SubjectInfo> rows;
    for (const QString &key : m_lstCheckedKeys) {
        for (const SubjectInfo &row : m_lstSubjects) {
            if (keyOf(row) == key) {
                rows << row;
                break;
            }
        }
    }
    return rows;
}

void SubjectDetailsModel::addSubjectInBasket(SubjectInfo info)
{
    beginResetModel();
    // A security already in the basket is overwritten in its place, so adding code 600000 in
    // market 101 twice leaves one row with the later values.
    auto it = std::find_if(m_lstSubjects.begin(), m_lstSubjects.end(),
        [&info](const SubjectInfo &row) { return sameSecurity(row, info); });
    if (it != m_lstSubjects.end())
        *it = info;
    else
        m_lstSubjects.append(info);
    const QString code = RecordText::toQString(info.securityCode);
    if (!m_lstSubjectCodes.contains(code))
        m_lstSubjectCodes.append(code);
    endResetModel();
}

void SubjectDetailsModel::deleteSubjectOutBasket()
{
    beginResetModel();
    for (const QString &key : qAsConst(m_lstCheckedKeys)) {
        SubjectInfo probe;
        // The last dot is the separator, since the market behind it is a number and holds none; a
        // dot inside the code would stay with the code.
        const int dot = key.lastIndexOf(QLatin1Char('.'));
        const QByteArray code = key.left(dot).toUtf8();
        RecordText::fill(probe.securityCode, code.constData(), std::size_t(code.size()));
        probe.market = key.mid(dot + 1).toInt();
        const auto removed = std::remove_if(m_lstSubjects.begin(), m_lstSubjects.end(),
            [&probe](const SubjectInfo &row) { return sameSecurity(row, probe); });
        if (removed != m_lstSubjects.end()) {
            m_lstSubjects.erase(removed, m_lstSubjects.end());
            m_lstSubjectCodes.removeOne(QString::fromUtf8(probe.securityCode));
        }
    }
    m_lstCheckedKeys.clear();
    endResetModel();
    emit globalCheckstateChanged(0);
}

void SubjectDetailsModel::openABasketDetails(QVariant data)
{
    beginResetModel();
    // Data of another type opens an empty basket instead of leaving the previous rows on screen.
    m_lstSubjects = data.canConvert<QList<SubjectInfo>>() ? data.value<QList<SubjectInfo>>() : QList<SubjectInfo>();
    m_lstSubjectCodes.clear();
    for (const SubjectInfo &row : qAsConst(m_lstSubjects))
        m_lstSubjectCodes << RecordText::toQString(row.securityCode);
    m_lstCheckedKeys.clear();
    endResetModel();
    // Runs after endResetModel because it opens a model reset of its own, and the two must not
    // nest.
    changeRelativeWeight();
    emit globalCheckstateChanged(0);
}

void SubjectDetailsModel::clearUIBasketDetails()
{
    beginResetModel();
    m_lstSubjects.clear();
    m_lstSubjectCodes.clear();
    // No check may outlive its row: a later export or delete would act on rows no longer shown.
    m_lstCheckedKeys.clear();
    endResetModel();
    emit globalCheckstateChanged(0);
}

// Sets each share to weight over total: weights 1 and 3 give 0.25 and 0.75. The total is 64-bit so
// that many 32-bit weights can be added, and a total of 0 gives shares of 0 instead of a division
// by zero.
void SubjectDetailsModel::changeRelativeWeight()
{
    beginResetModel();
    qint64 sum = 0;
    for (const SubjectInfo &row : qAsConst(m_lstSubjects))
        sum += row.weight;
    for (SubjectInfo &row : m_lstSubjects)
        row.relativeWeight = sum != 0 ? double(row.weight) / double(sum) : 0.0;
    endResetModel();
}

void SubjectDetailsModel::setCheckAll(bool checkAll)
{
    // Emptying the list first makes the keys follow the order of the table afterwards. Each
    // setData call then emits a state; checking 3 rows emits 1, 1 and 2.
    m_lstCheckedKeys.clear();
    for (int r = 0; r < m_lstSubjects.size(); ++r)
        setData(index(r, 0), checkAll, CheckedRole);
    // With no rows the loop emits nothing, so the state is reported here.
    if (m_lstSubjects.isEmpty())
        emit globalCheckstateChanged(0);
}

// Only state 2 checks the rows; 0 and the partial state 1 both uncheck them.
void SubjectDetailsModel::slotGlobalCheckstateChanged(int checkstate)
{
    setCheckAll(checkstate == 2);
}

SubjectDetailsDelegate::SubjectDetailsDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

void SubjectDetailsDelegate::paint(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (!index.isValid())
        return;
    painter->save();
    const QRect cell = option.rect;
    painter->fillRect(cell, option.backgroundBrush);
    const QVariant background = index.data(Qt::BackgroundRole);
    if (background.canConvert<QColor>())
        painter->fillRect(cell, background.value<QColor>());
    if (index.column() != 0) {
        painter->setPen(index.data(Qt::ForegroundRole).value<QColor>());
        painter->drawText(cell.adjusted(9, 0, -9, 0), index.data(Qt::TextAlignmentRole).toInt() | Qt::TextWordWrap,
            index.data(Qt::DisplayRole).toString());
    } else {
        QStyleOptionButton box;
        box.rect = boxRect(cell);
        box.state = index.data(SubjectDetailsModel::CheckedRole).toBool() ? QStyle::State_Enabled | QStyle::State_On
                                                                          : QStyle::State_Enabled | QStyle::State_Off;
        QCheckBox styled;
        // The temporary check box is passed as the widget so that the application's style can
        // apply what it holds for check boxes to the drawn indicator.
        QApplication::style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, &styled);
    }
    painter->setPen(skin("delegateLineColor"));
    // The last column gets no line at its right edge; the line below is drawn for each cell.
    if (index.column() + 1 != index.model()->columnCount(index.parent()))
        painter->drawLine(cell.topRight(), cell.bottomRight());
    painter->drawLine(cell.bottomLeft(), cell.bottomRight());
    painter->restore();
}

QWidget *SubjectDetailsDelegate::createEditor(
    QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    if (index.column() != 5 && index.column() != 6)
        return nullptr;
    auto *edit = new QLineEdit(parent);
    edit->setContextMenuPolicy(Qt::NoContextMenu);
    // A quantity and a weight are 32-bit fields on the wire: a longer number cannot be typed.
    edit->setValidator(new QIntValidator(0, std::numeric_limits<int>::max(), edit));
    edit->setStyleSheet(
        QStringLiteral("background-color:%1")
            .arg(SkinChangeInterface::getInstance()->getSkinValue(QStringLiteral("basicBackgroundColor"))));
    // Remembers the number shown at the start, which setModelData compares with the result. The
    // method is const, hence the mutable field.
    m_nOldValue = index.data(Qt::DisplayRole).toInt();
    edit->setText(QString::number(m_nOldValue));
    return edit;
}

void SubjectDetailsDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (auto *edit = qobject_cast<QLineEdit *>(editor))
        edit->setText(QStringLiteral("%1").arg(index.data(Qt::EditRole).toInt()));
}

void SubjectDetailsDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *edit = qobject_cast<QLineEdit *>(editor);
    if (!edit)
        return;
    const int value = edit->text().toInt();
    // An unchanged number skips both setData and the signal, so opening and leaving an editor does
    // not mark the basket as edited. Empty text reads as 0.
    if (value == m_nOldValue) {
        m_nOldValue = 0;
        return;
    }
    edit->setText(QStringLiteral("%1").arg(value));
    model->setData(index, value, Qt::EditRole);
    emit AlgodeskSignalCenter::GetInstance()->basketIsEdited();
}

void SubjectDetailsDelegate::updateEditorGeometry(
    QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &) const
{
    editor->setGeometry(option.rect);
}

bool SubjectDetailsDelegate::editorEvent(
    QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    // The toggle happens here because column 0 has no checkable flag for the base class to act on.
    // Releases outside the drawn box leave the check as it is.
    if (event->type() == QEvent::MouseButtonRelease && index.column() == 0) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton && boxRect(option.rect).contains(mouse->pos()))
            model->setData(
                index, !index.data(SubjectDetailsModel::CheckedRole).toBool(), SubjectDetailsModel::CheckedRole);
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

} // namespace algodesk
