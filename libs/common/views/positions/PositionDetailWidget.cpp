#include "PositionDetailWidget.h"

#include "PositionDetailFilter.h"
#include "PositionDetailModel.h"

#include <ClientConfig.h>
#include <HVCommonDelegate.h>
#include <HVHorizontalHeaderView.h>
#include <HVTableView.h>
#include <ToolsUtils.h>
#include <VexBusinessData.h>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSettings>

using namespace DetailView;

PositionDetailWidget::PositionDetailWidget(const QString &name, int api, AbstractFilterBar *bar, QWidget *parent)
    : DetailPage(parent)
{
    construct(new PositionDetailFilter(api), true, bar);
    init(name);
}

PositionDetailWidget::PositionDetailWidget(const QString &name, int api, QWidget *parent)
    : DetailPage(parent)
{
    construct(new PositionDetailFilter(api), true, nullptr);
    init(name);
}

PositionDetailWidget::PositionDetailWidget(
    const QString &name, AbstractFilter *filter, AbstractFilterBar *bar, QWidget *parent)
    : DetailPage(parent)
{
    construct(filter, false, bar);
    init(name);
}

PositionDetailWidget::PositionDetailWidget(const QString &name, AbstractFilter *filter, QWidget *parent)
    : DetailPage(parent)
{
    construct(filter, false, nullptr);
    init(name);
}

PositionDetailWidget::~PositionDetailWidget()
{
    releasePage();
    if (ownsFilter)
        delete filter;
}

void PositionDetailWidget::construct(AbstractFilter *theFilter, bool owns, AbstractFilterBar *theBar)
{
    form.setup(this, QStringLiteral("PositionDetailWidget"), QSize(824, 321),
        { { QStringLiteral("btnRecord"), QStringLiteral("导出") } });
    form.table->setFocusPolicy(Qt::NoFocus);
    filter = theFilter;
    ownsFilter = owns;
    api = filter->api();
    bar = theBar ? theBar : new PositionDetailFilterBar(api, nullptr, nullptr);
    form.topBar->insertWidget(0, bar);
    connect(bar, &AbstractFilterBar::filterConditionsChanged, this, &PositionDetailWidget::slotFilterConditionsChanged);
}

void PositionDetailWidget::init(const QString &name)
{
    QPushButton *btnRecord = form.buttons.at(0);
    btnRecord->setObjectName(QStringLiteral("btnCommon"));
    setModuleName(name);
    model = new PositionDetailModel(filter, this);
    form.table->setContextMenuPolicy(Qt::CustomContextMenu);
    form.table->setCustomMenuFuntion(
        [this](QPoint pos) { return getMenuActions(pos); }, [this](QString action) { menuAction(action); });
    createLoadingOverlay();
    model->setFilterConditions(bar->filterConditions());

    auto *header = new HVHorizontalHeaderView(-1, nullptr);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    if (api >= 0 && api <= 3) {
        header->setColumnSortable(1, Qt::AscendingOrder);
        header->setColumnAlignment(0, 132);
        const int first = api == 0 ? 6 : 7;
        for (int column = first; column <= first + 5; ++column)
            header->setColumnAlignment(column, 130);
    }
    setPageModel(model, header, new HVCommonDelegate(-1, nullptr));
    form.table->setSelectionBehavior(QAbstractItemView::SelectRows);
    form.table->setSelectionMode(QAbstractItemView::SingleSelection);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    if (api == 1 || api == 2)
        form.table->setColumnHidden(2, true);
    if (api == 0)
        setColumnWidths(form.table, { 60, 95, 200, 85, 100, 80, 120, 120, 120, 160, 160 });
    else if (api >= 1 && api <= 3)
        setColumnWidths(form.table, { 60, 95, 85, 200, 85, 100, 80, 120, 120, 120, 160, 160 });

    connect(model, &PositionDetailModel::beginLoad, this, &PositionDetailWidget::slotBeginLoad);
    connect(model, &PositionDetailModel::endLoad, this, &PositionDetailWidget::slotEndLoad);
    connect(model, &PositionDetailModel::recordResult, this, &PositionDetailWidget::slotRecordResult);
    connect(btnRecord, &QPushButton::clicked, this, &PositionDetailWidget::slotBtnRecordClicked);
    connect(form.table, &QTableView::doubleClicked, this, &PositionDetailWidget::slotSymbolSelected);
    model->slotUpdateData(0);
    getQuoteSetting();
    // The registry holds a guarded pointer: a page closed before the client exits is skipped.
    ToolsUtils::getInstance()->AddPositionWidget(this);
}

QStringList PositionDetailWidget::getMenuActions(QPoint pos)
{
    const QModelIndex index = form.table->indexAt(pos);
    contextRow = index.isValid() ? model->data(index, Qt::UserRole).toMap() : QVariantMap();
    if (moduleName() != QStringLiteral("信用交易") && moduleName() != QStringLiteral("现货交易"))
        return {};
    if (contextRow.isEmpty())
        return {};
    const int kind = int(
        VexBusinessData::GetInstance()->GetFundAccountType(contextRow.value(QStringLiteral("fundAccount")).toString()));
    if (kind == 0 || kind == 7)
        return { QStringLiteral("买入"), QStringLiteral("卖出") };
    return {};
}

void PositionDetailWidget::menuAction(QString action)
{
    const QString fundAccount = contextRow.value(QStringLiteral("fundAccount")).toString();
    const QString symbol = contextRow.value(QStringLiteral("symbol")).toString();
    double buyPrice = 0;
    double sellPrice = 0;
    quotePrices(symbol, buyPrice, sellPrice);
    const bool sell = action == QStringLiteral("卖出") || action == QStringLiteral("卖券还款");
    emit symbolSelected(fundAccount, symbol, action, sell ? sellPrice : buyPrice);
}

void PositionDetailWidget::getQuoteSetting()
{
    QSettings settings(ClientConfig::filePath(), QSettings::IniFormat);
    if (!settings.contains(QStringLiteral("Login/quoteSetting"))) {
        quoteSettingOn = false;
        return;
    }
    if (settings.value(QStringLiteral("Login/quoteSetting")).toInt() != 1) {
        quoteSettingOn = false;
        return;
    }
    quoteSettingOn = true;
    if (settings.contains(QStringLiteral("Login/quoteSettingBuyPric")))
        buyPriceLevel = settings.value(QStringLiteral("Login/quoteSettingBuyPric")).toInt();
    if (settings.contains(QStringLiteral("Login/quoteSettingSellPric")))
        sellPriceLevel = settings.value(QStringLiteral("Login/quoteSettingSellPric")).toInt();
}

void PositionDetailWidget::getPriceByConfig(
    double &buyPrice, double &sellPrice, double lastPrice, StructArray<SBuyEntry> *bids, StructArray<SSellEntry> *asks)
{
    // The level records are packed: their prices are read by value, never bound by reference.
    const auto ask = [asks, lastPrice](int level) -> double {
        if (!asks || !asks->items || asks->count < level)
            return lastPrice;
        const double price = asks->items[level - 1].Price;
        return price;
    };
    const auto bid = [bids, lastPrice](int level) -> double {
        if (!bids || !bids->items || bids->count < level)
            return lastPrice;
        const double price = bids->items[level - 1].Price;
        return price;
    };
    if (!quoteSettingOn) {
        buyPrice = ask(1);
        sellPrice = bid(1);
        return;
    }
    if (buyPriceLevel == 0)
        buyPrice = lastPrice;
    else if (buyPriceLevel >= 1 && buyPriceLevel <= 5)
        buyPrice = ask(buyPriceLevel);
    if (sellPriceLevel == 0)
        sellPrice = lastPrice;
    else if (sellPriceLevel >= 1 && sellPriceLevel <= 5)
        sellPrice = bid(sellPriceLevel);
}

void PositionDetailWidget::quotePrices(const QString &symbol, double &buyPrice, double &sellPrice)
{
    buyPrice = 0;
    sellPrice = 0;
    VexBusinessData *store = VexBusinessData::GetInstance();
    TSMdcSecurityInfoField info {};
    store->GetSecurityInfoByID(symbol, info);
    if (info.SecurityType == 2) {
        VexStockQuote quote;
        if (store->GetStockQuote(symbol, quote) == 1)
            getPriceByConfig(buyPrice, sellPrice, quote.StockRecord.LastPx, &quote.StockRecord.BuyEntry,
                &quote.StockRecord.SellEntry);
    } else if (info.SecurityType == 3) {
        VexFundQuote quote;
        if (store->GetFundQuote(symbol, quote) == 1)
            getPriceByConfig(
                buyPrice, sellPrice, quote.FundRecord.LastPx, &quote.FundRecord.BuyEntry, &quote.FundRecord.SellEntry);
    } else if (info.SecurityType == 4) {
        VexBondQuote quote;
        if (store->GetBondQuote(symbol, quote) == 1)
            getPriceByConfig(
                buyPrice, sellPrice, quote.BondRecord.LastPx, &quote.BondRecord.BuyEntry, &quote.BondRecord.SellEntry);
    }
}

bool PositionDetailWidget::isSortableColumn(int column)
{
    return model->isSortableColumn(column);
}

QString PositionDetailWidget::exportDefaultPath() const
{
    return defaultExportPath(QStringLiteral("position"));
}

void PositionDetailWidget::startExport(const QString &fileName)
{
    model->record(fileName);
}

void PositionDetailWidget::slotFilterConditionsChanged()
{
    model->setFilterConditions(bar->filterConditions());
}

void PositionDetailWidget::slotBeginLoad() { }

void PositionDetailWidget::slotSymbolSelected(QModelIndex index)
{
    const QVariantMap row = model->data(index, Qt::UserRole).toMap();
    const QString fundAccount = row.value(QStringLiteral("fundAccount")).toString();
    const QString symbol = row.value(QStringLiteral("symbol")).toString();
    if (symbol.isEmpty())
        return;
    if (moduleName() == QStringLiteral("科创板") && !symbol.startsWith(QLatin1String("688"))
        && !symbol.startsWith(QLatin1String("689")) && !symbol.startsWith(QLatin1String("785")))
        return;
    double buyPrice = 0;
    double sellPrice = 0;
    quotePrices(symbol, buyPrice, sellPrice);
    emit symbolSelected(fundAccount, symbol, QStringLiteral("卖出"), sellPrice);
}
