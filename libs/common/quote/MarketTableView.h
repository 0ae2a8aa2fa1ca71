#pragma once

#include <QuoteRecords.h>
#include <VexBusinessRecords.h>

#include <QList>
#include <QTableView>

class CommonSellModel;
class CommonPurchaseModel;
class CommonBargainModel;

// Level or tick table of a quote panel. Kind 1 shows sell levels, 2 buy levels, 3 ticks; the level mode 2 gives
// ten level rows, any other five. A double click on a level row reports its price.
class MarketTableView : public QTableView
{
    Q_OBJECT

public:
    MarketTableView(const int &kind, int levelMode);
    ~MarketTableView() override;

    // The displayed price of a level row; "0" when the row shows no number, "" from row 10 on.
    QString priceText(int row);

    void setSellLevels(StructArray<SSellEntry> *levels, double preClose, int securityType);
    void setBuyLevels(StructArray<SBuyEntry> *levels, double preClose, int securityType);
    void setTicks(double preClose, QList<VexSecurityTransaction> ticks, int securityType);

signals:
    void signalOnTableItemClicked(QString price);

public slots:
    void slotOnTableItemClicked(QModelIndex index);

private:
    CommonSellModel *m_sellModel = nullptr;
    CommonPurchaseModel *m_purchaseModel = nullptr;
    CommonBargainModel *m_bargainModel = nullptr;
    int m_kind;
    int m_levelMode;
};
