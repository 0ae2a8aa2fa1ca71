#pragma once

#include "QuotePanelBase.h"

#include <QTimer>

class QHBoxLayout;
class QVBoxLayout;

// Ten-level quote panel of one security, built into a host widget: title, sell levels, the "最新" bar, buy
// levels and, with QuotesAndOneByOne, a side column with the day's prices and the latest ticks. It follows the
// snapshot messages through the shared quote endpoint and offers prices to order pages.
class CommonQuotes : public QuotePanelBase
{
    Q_OBJECT

public:
    CommonQuotes(QWidget *parent, QString name, const QuotaCommon::QuotesSubType &subType);
    ~CommonQuotes() override;

public slots:
    void tickUpdate();

protected:
    int dataKind() const override;
    bool hasSideTitle() const override;
    void clearForNewSecurity() override;
    void securityShown() override;

private:
    friend class tst_QuotePanels;

    void initWidget();
    void initStyleSheet();
    QMap<int, QString> initOneByOneDataMap();
    bool hasTickColumn() const;

    QMap<int, QString> m_oneByOneMap;

    // Guarded: the host widget deletes what it adopted when it goes first.
    QPointer<QHBoxLayout> m_mainLayout;
    QPointer<QWidget> m_quoteColumn;
    QPointer<QWidget> m_tickColumn;
    QPointer<QWidget> m_tickHeaderBar;
    QPointer<QVBoxLayout> m_quoteLayout;
    QPointer<QVBoxLayout> m_tickLayout;
    MarketDataLayout *m_tickHeader = nullptr;
    QPointer<MarketTableView> m_tickTable;

    QTimer m_tickTimer;
    QuotaCommon::QuotesSubType m_subType;
};
