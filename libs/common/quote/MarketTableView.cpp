/*
 * Sets up a table for one of three kinds and passes data and clicks between the panel and the
 * model behind it. The constructor creates just the model its kind needs, so the other model
 * pointers stay null and their setters do nothing. Prices leave the table as displayed text,
 * either on request through priceText or by signal after a double click.
 */
#include "MarketTableView.h"

#include "QuoteModels.h"

#include <QHeaderView>

MarketTableView::MarketTableView(const int &kind, int levelMode)
    : m_kind(kind)
    , m_levelMode(levelMode)
{
    if (kind == 1 || kind == 2) {
        if (kind == 1)
            m_sellModel = new CommonSellModel(levelMode, this);
        else
            m_purchaseModel = new CommonPurchaseModel(levelMode, this);
        // The model is set before the column widths because a header ignores a width for a section
        // it does not have yet.
        setModel(kind == 1 ? static_cast<QAbstractItemModel *>(m_sellModel) : m_purchaseModel);
        verticalHeader()->setDefaultSectionSize(20);
        verticalHeader()->setMinimumSectionSize(20);
        verticalHeader()->setSectionResizeMode(QHeaderView::Stretch);
        horizontalHeader()->setDefaultSectionSize(80);
        setColumnWidth(0, 55);
        setColumnWidth(1, 85);
        horizontalHeader()->setStretchLastSection(true);
        setSelectionMode(QAbstractItemView::NoSelection);
        setSelectionBehavior(QAbstractItemView::SelectRows);
    } else if (kind == 3) {
        m_bargainModel = new CommonBargainModel(this);
        setModel(m_bargainModel);
        verticalHeader()->setDefaultSectionSize(25);
        horizontalHeader()->setMinimumSectionSize(50);
        setColumnWidth(0, 60);
        setColumnWidth(1, 85);
        horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
        setSelectionMode(QAbstractItemView::NoSelection);
        setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        setFrameShadow(QFrame::Raised);
    } else {
        // Another kind stays a bare table with no model and no double-click connection.
        return;
    }
    horizontalHeader()->hide();
    verticalHeader()->hide();
    setShowGrid(false);
    setMouseTracking(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QAbstractItemView::doubleClicked, this, &MarketTableView::slotOnTableItemClicked);
}

MarketTableView::~MarketTableView() = default;

QString MarketTableView::priceText(int row)
{
    // The row limit is tested before the kind: row 10 gives an empty text even on a tick table,
    // while row 3 there gives "0".
    if (row >= 10)
        return QString();
    QAbstractItemModel *levels = m_kind == 1 ? static_cast<QAbstractItemModel *>(m_sellModel)
        : m_kind == 2                        ? static_cast<QAbstractItemModel *>(m_purchaseModel)
                                             : nullptr;
    if (m_kind != 1 && m_kind != 2)
        return QStringLiteral("0");
    if (!levels)
        return QString();
    // Reads the shown text, so the price keeps the displayed decimals; a placeholder such as
    // "--:--" fails the conversion and becomes "0".
    const QVariant value = levels->data(levels->index(row, 1), Qt::DisplayRole);
    bool ok = false;
    value.toDouble(&ok);
    return ok ? value.toString() : QStringLiteral("0");
}

void MarketTableView::slotOnTableItemClicked(QModelIndex index)
{
    if (!index.isValid() || (m_kind != 1 && m_kind != 2) || !model())
        return;
    const QVariant value = model()->data(model()->index(index.row(), 1), Qt::DisplayRole);
    bool ok = false;
    value.toDouble(&ok);
    // Unlike priceText, a row without a number sends nothing, so receivers do not get a "0" for
    // it.
    if (ok)
        emit signalOnTableItemClicked(value.toString());
}

void MarketTableView::setSellLevels(StructArray<SSellEntry> *levels, double preClose, int securityType)
{
    if (m_sellModel)
        m_sellModel->setLevels(levels, preClose, securityType);
}

void MarketTableView::setBuyLevels(StructArray<SBuyEntry> *levels, double preClose, int securityType)
{
    if (m_purchaseModel)
        m_purchaseModel->setLevels(levels, preClose, securityType);
}

void MarketTableView::setTicks(double preClose, QList<VexSecurityTransaction> ticks, int securityType)
{
    if (m_bargainModel)
        m_bargainModel->setTicks(preClose, std::move(ticks), securityType);
}
