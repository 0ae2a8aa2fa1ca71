#pragma once

#include <QString>
#include <QWidget>

class QStackedWidget;

namespace multiacctdesk {

class SingleTradeWidget;

// The desk's order entry: the buy panel and the sell panel in one stack.
class TradeWidget : public QWidget
{
    Q_OBJECT

public:
    explicit TradeWidget(QWidget *parent = nullptr);

    void setCurrentPage(int index);
    int currentPage() const;
    void reloadAccounts();
    void setAlgoEnabled(bool enabled);

    SingleTradeWidget *buyPage() const { return m_buy; }
    SingleTradeWidget *sellPage() const { return m_sell; }

public slots:
    void slotSecurityIdSelected(QString fundAccount, QString securityId, QString side, double price);

private:
    QStackedWidget *m_stack = nullptr;
    SingleTradeWidget *m_buy = nullptr;
    SingleTradeWidget *m_sell = nullptr;
};

} // namespace multiacctdesk
