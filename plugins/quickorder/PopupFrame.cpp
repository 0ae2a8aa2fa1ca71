#include "PopupFrame.h"

#include "CardBorderZone.h"
#include "EntrustRules.h"

#include <ClientConfig.h>
#include <HVCommonDelegate.h>
#include <HVHorizontalHeaderView.h>
#include <SkinChangeInterface.h>
#include <VexBusinessData.h>

#include <QColor>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSettings>
#include <QTableView>
#include <QWindow>

const char *const kAccountColourKey = "MulTransactionModel_FUNDACCOUNT";
const char *const kTextColourKey = "basicFontColor";

PopupFrame::PopupFrame(const QString &title, QWidget *parent)
    : HVCommonDialog(title, true, parent)
    , keptParent(parent)
{
    // The border band reaches past the shadow margin; the cursor shows where a press resizes.
    setMouseTracking(true);
}

PopupFrame::~PopupFrame() = default;

Qt::Edges PopupFrame::borderEdges(const QPoint &pos, const QSize &size)
{
    return cardBorderEdges(pos, size, kPopupBorder);
}

bool PopupFrame::event(QEvent *event)
{
    if (event->type() == QEvent::WindowStateChange && !reparenting) {
        const Qt::WindowStates state = windowState();
        if (state == Qt::WindowNoState || state == Qt::WindowActive) {
            // Back from minimised: become the panel's frameless dialog again. The guard keeps the show below from
            // running this a second time.
            reparenting = true;
            hide();
            setParent(
                keptParent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowSystemMenuHint | Qt::CustomizeWindowHint);
            show();
            reparenting = false;
        }
    }
    return HVCommonDialog::event(event);
}

void PopupFrame::keyPressEvent(QKeyEvent *event)
{
    // No key reaches the dialog's own handling: Escape would reject it behind the panel's back.
    if (event->key() == Qt::Key_Escape)
        emit sig_windowMinimized();
    event->accept();
}

void PopupFrame::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        const Qt::Edges edges = borderEdges(event->pos(), frameGeometry().size());
        if (edges && windowHandle() && windowHandle()->startSystemResize(edges)) {
            event->accept();
            return;
        }
    }
    HVCommonDialog::mousePressEvent(event);
}

void PopupFrame::mouseMoveEvent(QMouseEvent *event)
{
    if (event->buttons() == Qt::NoButton) {
        showBorderCursor(this, borderEdges(event->pos(), frameGeometry().size()));
    }
    HVCommonDialog::mouseMoveEvent(event);
}

BondUnits BondUnits::load()
{
    QSettings settings(ClientConfig::filePath(), QSettings::IniFormat);
    auto read = [&settings](const QString &key, int fallback) {
        if (!settings.contains(key))
            settings.setValue(key, fallback);
        return settings.value(key).toString().toInt();
    };
    BondUnits units;
    units.huBondUnit = read(QStringLiteral("t0para/huBondUnit"), 0);
    units.shenBondUnit = read(QStringLiteral("t0para/shenBondUnit"), 1);
    settings.sync();
    return units;
}

int64_t BondUnits::displayQuantity(const QString &key, int64_t quantity) const
{
    const int dot = key.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return quantity;
    TSMdcSecurityInfoField info {};
    if (VexBusinessData::GetInstance()->GetSecurityInfoByID(key, info) != 1)
        return quantity;
    return EntrustRules::toDisplay(info.SecurityType, key.mid(dot + 1).toInt(), quantity, huBondUnit, shenBondUnit);
}

PopupTableModel::PopupTableModel(const QStringList &headers, QObject *parent)
    : QAbstractTableModel(parent)
    , headers(headers)
{
}

int PopupTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : headers.size();
}

QVariant PopupTableModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return cellText(index.row(), index.column());
    case Qt::TextAlignmentRole:
        return int(cellAlignment(index.row(), index.column()));
    case Qt::ForegroundRole:
        return QColor(SkinChangeInterface::getInstance()->getSkinValue(cellColourKey(index.row(), index.column())));
    default:
        return {};
    }
}

QVariant PopupTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= headers.size())
        return {};
    return headers.at(section);
}

Qt::ItemFlags PopupTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

void PopupTableModel::clear()
{
    beginResetModel();
    clearRows();
    endResetModel();
}

Qt::Alignment PopupTableModel::cellAlignment(int, int column) const
{
    return column == 0 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignRight | Qt::AlignVCenter;
}

QString PopupTableModel::cellColourKey(int, int column) const
{
    return QLatin1String(column == 0 ? kAccountColourKey : kTextColourKey);
}

HVHorizontalHeaderView *setupPopupTable(QTableView *table, Qt::Alignment alignment)
{
    auto *header = new HVHorizontalHeaderView(-1, table);
    header->setDefaultAlignment(alignment);
    table->setHorizontalHeader(header);
    table->setItemDelegate(new HVCommonDelegate(-1, table));
    table->verticalHeader()->hide();
    table->setFocusPolicy(Qt::NoFocus);
    table->setShowGrid(false);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setAlternatingRowColors(true);
    return header;
}
