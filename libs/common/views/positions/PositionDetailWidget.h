#pragma once

#include "VexCommonGlobal.h"

#include <DetailPage.h>
#include <QuoteRecords.h>

#include <QModelIndex>
#include <QPoint>
#include <QVariantMap>

class AbstractFilter;
class AbstractFilterBar;
class PositionDetailModel;

// The position page of one account kind: a filter bar and the export button over the position table. On the
// spot and credit desks a right click offers "买入" and "卖出", and a double click proposes selling the row;
// both propose the order through symbolSelected with a price taken from the live quote by the user's quote-price
// preference ("Login/quoteSetting", "Login/quoteSettingBuyPric", "Login/quoteSettingSellPric" in
// config/config.ini).
class VEXCOMMON_EXPORT PositionDetailWidget : public DetailPage
{
    Q_OBJECT

public:
    PositionDetailWidget(const QString &name, int api, AbstractFilterBar *bar, QWidget *parent = nullptr);
    PositionDetailWidget(const QString &name, int api, QWidget *parent = nullptr);
    PositionDetailWidget(
        const QString &name, AbstractFilter *filter, AbstractFilterBar *bar, QWidget *parent = nullptr);
    PositionDetailWidget(const QString &name, AbstractFilter *filter, QWidget *parent = nullptr);
    ~PositionDetailWidget() override;

    QStringList getMenuActions(QPoint pos);
    void menuAction(QString action);
    void getQuoteSetting();

signals:
    void symbolSelected(QString fundAccount, QString symbol, QString side, double price);

protected:
    bool isSortableColumn(int column) override;
    QString exportDefaultPath() const override;
    void startExport(const QString &fileName) override;

private slots:
    void slotFilterConditionsChanged();
    void slotBeginLoad();
    void slotSymbolSelected(QModelIndex index);

private:
    friend class tst_PositionView;

    void construct(AbstractFilter *filter, bool ownsFilter, AbstractFilterBar *bar);
    void init(const QString &name);
    void getPriceByConfig(double &buyPrice, double &sellPrice, double lastPrice, StructArray<SBuyEntry> *bids,
        StructArray<SSellEntry> *asks);
    void quotePrices(const QString &symbol, double &buyPrice, double &sellPrice);

    int api = 0;
    AbstractFilter *filter = nullptr;
    bool ownsFilter = false;
    PositionDetailModel *model = nullptr;
    AbstractFilterBar *bar = nullptr;
    QVariantMap contextRow;
    bool quoteSettingOn = false;
    int buyPriceLevel = 1;
    int sellPriceLevel = 1;
};
