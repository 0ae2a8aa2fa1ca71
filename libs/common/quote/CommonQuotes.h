#pragma once

#include "QuotaCommon.h"
#include "QuotePanelSupport.h"

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariantMap>

class MarketDataLayout;
class MarketTableView;
class QHBoxLayout;
class QVBoxLayout;
class QWidget;
class QuotesControllor;
class QuotesOneByoneTitle;
class QuotesTitle;
class RepaintTick;

// Ten-level quote panel of one security, built into a host widget: title, sell levels, the "最新" bar, buy
// levels and, with QuotesAndOneByOne, a side column with the day's prices and the latest ticks. It follows the
// snapshot messages through the shared quote endpoint and offers prices to order pages.
class CommonQuotes : public QObject
{
    Q_OBJECT

public:
    CommonQuotes(QWidget *parent, QString name, const QuotaCommon::QuotesSubType &subType);
    ~CommonQuotes() override;

    void getQuoteSetting();
    QString getBuySellPriceText(QuotaCommon::PriceIndexEnum index, QuotaCommon::PriceTypeEnum type);
    QString getLastPriceText();
    QString getUpPriceText();
    QString getDownPriceText();

public slots:
    void securityCodeChanged(const QString &symbol);
    // Refreshes from the store at once when the message is of the shown security.
    void quotesUpdate(const QVariantMap &data);
    void tickUpdate();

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

    void initWidget();
    void initStyleSheet();
    QMap<int, QString> initSecurityLayoutMap();
    QMap<int, QString> initMarketDataLayoutMap();
    QMap<int, QString> initNewestMarketMap();
    QMap<int, QString> initYesterdayAndOpenMap();
    QMap<int, QString> initUpAndDownMap();
    QMap<int, QString> initHighAndLowMap();
    QMap<int, QString> initOneByOneDataMap();
    void clearSnapShot();
    void clearOneByOne();
    void updateStockQuotes();
    void updateFundQuotes();
    void updateBondQuotes();
    void showQuote(int securityType);
    void applyPlan();
    QString resultColorByCompareData(double value, double base);
    bool hasTickColumn() const;

    QMap<int, QString> m_newestMap;
    QMap<int, QString> m_securityMap;
    QMap<int, QString> m_marketDataMap;
    QMap<int, QString> m_yesterdayAndOpenMap;
    QMap<int, QString> m_upAndDownMap;
    QMap<int, QString> m_highAndLowMap;
    QMap<int, QString> m_oneByOneMap;

    QString m_symbol;
    // What the running update gives the labels (see QuotePanelSupport::LabelPlan).
    QuotePanelSupport::LabelPlan m_plan;

    // Guarded: the host widget deletes what it adopted when it goes first.
    QPointer<QHBoxLayout> m_mainLayout;
    QPointer<QWidget> m_quoteColumn;
    QPointer<QWidget> m_tickColumn;
    QPointer<QWidget> m_newestBar;
    QPointer<QWidget> m_tickHeaderBar;
    QPointer<QVBoxLayout> m_quoteLayout;
    QPointer<QVBoxLayout> m_tickLayout;
    QPointer<QuotesTitle> m_title;
    QPointer<QuotesOneByoneTitle> m_sideTitle;
    MarketDataLayout *m_tickHeader = nullptr;
    QPointer<MarketTableView> m_tickTable;
    QPointer<MarketTableView> m_sellTable;
    QPointer<MarketTableView> m_buyTable;
    MarketDataLayout *m_newestLayout = nullptr;

    QuotesControllor *m_controllor = nullptr;
    RepaintTick *m_repaint = nullptr;
    QWidget *m_host = nullptr;
    QTimer m_tickTimer;
    QuotaCommon::QuotesSubType m_subType;
    bool m_autoPrice = false;
    int m_buyPricePref = 1;
    int m_sellPricePref = 1;
};
