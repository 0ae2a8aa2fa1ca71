#pragma once

#include "QuotePanelBase.h"

class QVBoxLayout;

// Compact five-level quote panel of one security for the order pages: title, sell levels, the "最新" bar, buy
// levels and the day's prices, in one column. Besides the level prices it offers the last price, limits and
// previous close as numbers read from the store.
class SingleQuoteShow : public QuotePanelBase
{
    Q_OBJECT

public:
    SingleQuoteShow(QWidget *parent, QString name);
    ~SingleQuoteShow() override;

    void clearUi();
    QString getYesterdayPriceText();
    double getLastPrice();
    double getUpPrice();
    double getDownPrice();
    double getYesterdayPrice();

protected:
    QString limitStyle(int securityType) const override;

private:
    friend class tst_QuotePanels;

    double getPrice(QuotaCommon::Quotes key);
    void initWidget();

    // Guarded: the host widget deletes what it adopted when it goes first.
    QPointer<QVBoxLayout> m_layout;
};
