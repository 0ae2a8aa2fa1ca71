#pragma once

#include <QWidget>

class QStackedWidget;
class QVBoxLayout;

namespace margindesk {

class BatchCollateralWidget;
class MarginTradeWidget;
class SingleCollateralWidget;
class SingleTradeWidget;

// The desk's order-entry column: one stack with the collateral buy and sell pages, the margin order page and
// the single and batch collateral transfer pages. The guide's trade items choose page and side; a position chosen in
// the position view goes to the buy or the sell page. Only the buy page is built with the stack; the others are built
// the first time they are shown and then kept.
class TradeWidget : public QWidget
{
    Q_OBJECT
public:
    explicit TradeWidget(QWidget *parent = nullptr);
    ~TradeWidget() override;

    void setGuideItem(int item);
    void setAlgoEnabled(bool enabled);

    // Read access for the desk and its tests.
    int guideItem() const { return m_guideItem; }
    int currentIndex() const;
    SingleTradeWidget *buyPage() const { return m_buyPage; }
    SingleTradeWidget *sellPage() const { return m_sellPage; }
    MarginTradeWidget *marginPage() const { return m_marginPage; }
    SingleCollateralWidget *singleCollateralPage() const { return m_singleCollateralPage; }
    BatchCollateralWidget *batchCollateralPage() const { return m_batchCollateralPage; }

public slots:
    void slotSecurityIdSelected(QString fundAccount, QString securityId, QString side, double price);

private slots:
    void slotStackWidgetCurrentIndexChanged(int index);

private:
    void showIndex(int index);

    int m_guideItem = 1;
    bool m_algoEnabled = true;
    SingleTradeWidget *m_buyPage = nullptr;
    SingleTradeWidget *m_sellPage = nullptr;
    SingleCollateralWidget *m_singleCollateralPage = nullptr;
    BatchCollateralWidget *m_batchCollateralPage = nullptr;
    MarginTradeWidget *m_marginPage = nullptr;
    QStackedWidget *m_stack = nullptr;
    QVBoxLayout *m_sellLayout = nullptr;
    QVBoxLayout *m_marginLayout = nullptr;
    QVBoxLayout *m_singleCollateralLayout = nullptr;
    QVBoxLayout *m_batchCollateralLayout = nullptr;
};

} // namespace margindesk
