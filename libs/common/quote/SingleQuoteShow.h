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
class QVBoxLayout;
class QWidget;
class QuotesControllor;
class QuotesOneByoneTitle;
class QuotesTitle;
class RepaintTick;

// Compact five-level quote panel of one security for the order pages: title, sell levels, the "最新" bar, buy
// levels and the day's prices, in one column. Besides the level prices it offers the last price, limits and
// previous close as numbers read from the store.
class SingleQuoteShow : public QObject
{
    Q_OBJECT

public:
    SingleQuoteShow(QWidget *parent, QString name);
    ~SingleQuoteShow() override;

    void clearUi();
    void getQuoteSetting();
    QString getBuySellPriceText(QuotaCommon::PriceIndexEnum index, QuotaCommon::PriceTypeEnum type);
    QString getLastPriceText();
    QString getUpPriceText();
    QString getDownPriceText();
    QString getYesterdayPriceText();
    double getLastPrice();
    double getUpPrice();
    double getDownPrice();
    double getYesterdayPrice();

public slots:
    void securityCodeChanged(const QString &symbol);
    // Refreshes from the store at once when the message is of the shown security.
    void quotesUpdate(const QVariantMap &data);

signals:
    void signalOnItemClicked(QString price);
    void signalPirceUpdated(QString buypirce, QString sellprice);

public:
    // The pacing of the refreshes that snapshot messages ask for (tests set its interval or flush it).
    RepaintTick *repaintTick() const { return m_repaint; }

private slots:
    // A snapshot message from the quote endpoint: marks the panel due; it refreshes once per repaint tick.
    void quoteArrived(const QVariantMap &data);

protected:
    // A new skin: the labels take its colours at once.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class tst_QuotePanels;

    double getPrice(QuotaCommon::Quotes key);
    void initWidget();
    void initStyleSheet();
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
    QuotePanelSupport::LabelPlan m_plan;

    // Guarded: the host widget deletes what it adopted when it goes first.
    QPointer<QWidget> m_newestBar;
    QPointer<QVBoxLayout> m_layout;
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
};
