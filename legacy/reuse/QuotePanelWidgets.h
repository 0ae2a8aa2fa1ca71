#pragma once

// The widgets the quote panel is built from: a row of labels addressed by caption keys, the two title blocks,
// the read-only depth and trade tables, and the composition of the panel with its style sheet.

#include "QuoteModels.h"
#include "VexReuseGlobal.h"

#include <QFrame>
#include <QGridLayout>
#include <QMap>
#include <QTableView>

class QLabel;

// One row of labels, one per caption key in ascending key order, object name "quotesLabel".
class VEXREUSE_EXPORT MarketDataLayout : public QGridLayout
{
public:
    explicit MarketDataLayout(const QMap<int, QString> &captions);

    QString labelText(int key) const;
    // Each applies to the key's label; false and nothing done when the row has no such key.
    bool setLabelText(int key, const QString &text);
    bool setLabelStyleSheet(int key, const QString &styleSheet);
    bool setLabelObjectName(int key, const QString &name);
    bool setFusionToolTip(const QString &toolTip); // the label of key 3
    QLabel *label(int key) const { return labels.value(key); }

private:
    QMap<int, QLabel *> labels;
};

// The security row (keys 0-3) over the price row (keys 4-6), 52 px high.
class VEXREUSE_EXPORT QuotesTitle : public QWidget
{
    Q_OBJECT

public:
    QuotesTitle(
        const QMap<int, QString> &securityCaptions, const QMap<int, QString> &priceCaptions, QWidget *parent = nullptr);

    QString labelText(int key) const;
    bool setLabelText(int key, const QString &text);
    bool setLabelStyleSheet(int key, const QString &styleSheet);
    bool setLabelObjectName(int key, const QString &name);
    bool setFusionToolTip(const QString &toolTip);

private:
    MarketDataLayout *row(int key) const { return key < 4 ? securityRow : priceRow; }
    MarketDataLayout *securityRow;
    MarketDataLayout *priceRow;
};

// Previous close and open (keys 10-13), the limits (14-17), high and low (18-21), 89 px high.
class VEXREUSE_EXPORT QuotesOneByoneTitle : public QFrame
{
    Q_OBJECT

public:
    QuotesOneByoneTitle(const QMap<int, QString> &closeOpenCaptions, const QMap<int, QString> &limitCaptions,
        const QMap<int, QString> &highLowCaptions, QWidget *parent = nullptr);

    QString labelText(int key) const;
    bool setLabelText(int key, const QString &text);
    bool setLabelStyleSheet(int key, const QString &styleSheet);

private:
    MarketDataLayout *row(int key) const { return key <= 13 ? closeOpenRow : key <= 17 ? limitRow : highLowRow; }
    MarketDataLayout *closeOpenRow;
    MarketDataLayout *limitRow;
    MarketDataLayout *highLowRow;
};

// A read-only table of the panel: kind 1 the ask levels, 2 the bid levels, 3 the trades. It owns its model.
class VEXREUSE_EXPORT MarketTableView : public QTableView
{
public:
    explicit MarketTableView(const int &kind);
    ~MarketTableView() override;

    void setSellLevels(const StructArray<SSellEntry> &levels, double preClosePrice, int securityType);
    void setPurchaseLevels(const StructArray<SBuyEntry> &levels, double preClosePrice, int securityType);
    void setTicks(double preClosePrice, const QList<VexSecurityTransaction> &ticks, int securityType);

private:
    CommonSellModel *sellModel = nullptr;
    CommonPurchaseModel *purchaseModel = nullptr;
    CommonBargainModel *bargainModel = nullptr;
};

namespace legacy {

// The parts of a composed panel; the tick column's parts are null for the snapshot variant.
struct QuotePanelParts
{
    QuotesTitle *title = nullptr;
    MarketTableView *sellTable = nullptr;
    MarketDataLayout *latestRow = nullptr;
    MarketTableView *purchaseTable = nullptr;
    QuotesOneByoneTitle *tickTitle = nullptr;
    MarketDataLayout *tradeHeading = nullptr;
    MarketTableView *tradeTable = nullptr;
};

// The 25 caption keys and their first texts.
QMap<int, QString> VEXREUSE_EXPORT quoteCaptions(int firstKey, int lastKey);

// Builds the panel into the host (a snapshot column, and for sub-type 2 the tick column beside it) and styles
// it with the library's ":/new/prefix1/qss/quotesCommon_blue.qss".
VEXREUSE_EXPORT QuotePanelParts buildQuotePanel(QWidget *host, int subType);

} // namespace legacy
