#pragma once

#include "QuotaCommon.h"
#include "QuotePanelSupport.h"

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

class MarketDataLayout;
class MarketTableView;
class QWidget;
class QuotesControllor;
class QuotesOneByoneTitle;
class QuotesTitle;
class RepaintTick;

// What the ten-level and the five-level quote panels have in common: the shown security, the title, the two level
// tables, the "最新" bar and the side title, the refresh from the store that snapshot messages ask for (paced by a
// repaint tick), the automatic order prices and the skin change. A panel builds its own widgets into the host and
// then calls finishSetup().
class QuotePanelBase : public QObject
{
    Q_OBJECT

public:
    ~QuotePanelBase() override;

    void getQuoteSetting();
    QString getBuySellPriceText(QuotaCommon::PriceIndexEnum index, QuotaCommon::PriceTypeEnum type);
    QString getLastPriceText();
    QString getUpPriceText();
    QString getDownPriceText();

    // The pacing of the refreshes that snapshot messages ask for (tests set its interval or flush it).
    RepaintTick *repaintTick() const { return m_repaint; }

public slots:
    void securityCodeChanged(const QString &symbol);
    // Refreshes from the store at once when the message is of the shown security.
    void quotesUpdate(const QVariantMap &data);

signals:
    void signalOnItemClicked(QString price);
    void signalPirceUpdated(QString buypirce, QString sellprice);

protected:
    // levels: the rows of each level table (ten or five); level 1 of the sell side is its last row.
    QuotePanelBase(QWidget *host, int levels);

    // Once the panel's widgets stand: level clicks offer prices, the price preferences are read and the host's
    // skin changes are followed.
    void finishSetup();
    // Names, alignments and widths of the title and "最新" labels, the level tables and the side title.
    void styleSharedLabels();

    // The data kind the panel subscribes for a new security.
    virtual int dataKind() const;
    // Whether the panel shows the side title (previous close, open, limits, high, low).
    virtual bool hasSideTitle() const;
    // The style pattern of the limit labels for a security type.
    virtual QString limitStyle(int securityType) const;
    // A new security: clears what the panel shows besides the levels and the side title.
    virtual void clearForNewSecurity() {}
    // A new security after its first refresh.
    virtual void securityShown() {}

    // A new skin: the labels take its colours at once.
    bool eventFilter(QObject *watched, QEvent *event) override;

    QMap<int, QString> initSecurityLayoutMap();
    QMap<int, QString> initMarketDataLayoutMap();
    QMap<int, QString> initNewestMarketMap();
    QMap<int, QString> initYesterdayAndOpenMap();
    QMap<int, QString> initUpAndDownMap();
    QMap<int, QString> initHighAndLowMap();
    void clearSnapShot();
    void clearOneByOne();
    void updateStockQuotes();
    void updateFundQuotes();
    void updateBondQuotes();
    void showQuote(int securityType);
    void applyPlan();
    QString resultColorByCompareData(double value, double base);

    QMap<int, QString> m_newestMap;
    QMap<int, QString> m_securityMap;
    QMap<int, QString> m_marketDataMap;
    QMap<int, QString> m_yesterdayAndOpenMap;
    QMap<int, QString> m_upAndDownMap;
    QMap<int, QString> m_highAndLowMap;

    QString m_symbol;
    // What the running update gives the labels (see QuotePanelSupport::LabelPlan).
    QuotePanelSupport::LabelPlan m_plan;

    // Guarded: the host widget deletes what it adopted when it goes first.
    QPointer<QWidget> m_newestBar;
    QPointer<QuotesTitle> m_title;
    QPointer<QuotesOneByoneTitle> m_sideTitle;
    QPointer<MarketTableView> m_sellTable;
    QPointer<MarketTableView> m_buyTable;
    QPointer<MarketDataLayout> m_newestLayout;

    QuotesControllor *m_controllor = nullptr;
    RepaintTick *m_repaint = nullptr;
    QWidget *m_host = nullptr;
    bool m_autoPrice = false;
    int m_buyPricePref = 1;
    int m_sellPricePref = 1;

protected slots:
    // A snapshot message from the quote endpoint: marks the panel due; it refreshes once per repaint tick.
    void quoteArrived(const QVariantMap &data);

private:
    int m_levels;
};
