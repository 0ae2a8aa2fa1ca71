#pragma once

#include "VexCommonGlobal.h"

#include <DetailViewSupport.h>
#include <QuoteRecords.h>

#include <QModelIndex>
#include <QPoint>
#include <QVariantMap>
#include <QWidget>

class AbstractFilter;
class AbstractFilterBar;
class HVCommonDelegate;
class HVHorizontalHeaderView;
class PositionDetailModel;
class VexLoadingWidget;

// The position page of one account kind: a filter bar and the export button over the position table. On the
// spot and credit desks a right click offers "买入" and "卖出", and a double click proposes selling the row;
// both propose the order through symbolSelected with a price taken from the live quote by the user's quote-price
// preference ("Login/quoteSetting", "Login/quoteSettingBuyPric", "Login/quoteSettingSellPric" in
// config/config.ini).
class VEXCOMMON_EXPORT PositionDetailWidget : public QWidget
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
    bool setColumnVisible(int column, bool visible);

signals:
    void symbolSelected(QString fundAccount, QString symbol, QString side, double price);
    void toastShown(QString title, QString content);

protected:
    void resizeEvent(QResizeEvent *event) override;
    virtual QString chooseExportFile(const QString &defaultPath);

private slots:
    void slotFilterConditionsChanged();
    void slotBeginLoad();
    void slotEndLoad();
    void slotHeaderSectionClicked(int column);
    void slotBtnRecordClicked();
    void slotRecordResult(bool success, int count);
    void slotSymbolSelected(QModelIndex index);

private:
    friend class tst_PositionView;

    void construct(AbstractFilter *filter, bool ownsFilter, AbstractFilterBar *bar);
    void init(const QString &name);
    void getPriceByConfig(double &buyPrice, double &sellPrice, double lastPrice, StructArray<SBuyEntry> *bids,
        StructArray<SSellEntry> *asks);
    void quotePrices(const QString &symbol, double &buyPrice, double &sellPrice);

    DetailView::DetailForm form;
    int api = 0;
    AbstractFilter *filter = nullptr;
    bool ownsFilter = false;
    PositionDetailModel *model = nullptr;
    HVHorizontalHeaderView *header = nullptr;
    HVCommonDelegate *delegate = nullptr;
    VexLoadingWidget *loadingOverlay = nullptr;
    AbstractFilterBar *bar = nullptr;
    QString moduleName;
    QVariantMap contextRow;
    bool quoteSettingOn = false;
    int buyPriceLevel = 1;
    int sellPriceLevel = 1;
};
