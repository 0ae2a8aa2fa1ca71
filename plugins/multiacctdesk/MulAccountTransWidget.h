#pragma once

#include <QString>
#include <QWidget>

#include <memory>

class AlgoTaskDetailFilter;
class AlgoTaskDetailWidget;
class DealDetailWidget;
class EntrustDetailFilterBar;
class EntrustDetailWidget;
class HVTableView;
class PositionDetailWidget;
class QStackedWidget;
class QTabWidget;

namespace multiacctdesk {

class DistributeNumberSearchForm;
class LeftGuideWidget;
class LottertSearchForm;
class MulTransactionModel;
class NewBond;
class NewStock;
class TradeWidget;

// The desk's main widget: the navigation guide beside a stack of work pages. Page 0 is the trade page: the buy and
// sell order entry beside the shared order, execution, position (and algo task) views over the account overview.
// The new-issue pages join the stack the first time the guide asks for them and are kept from then on.
class MulAccountTransWidget : public QWidget
{
    Q_OBJECT

public:
    explicit MulAccountTransWidget(QWidget *parent = nullptr);
    ~MulAccountTransWidget() override;

    void reloadAccounts();

    TradeWidget *tradeWidget() const { return m_trade; }
    QTabWidget *accountTab() const { return m_tabs; }
    HVTableView *overviewTable() const { return m_overviewTable; }
    PositionDetailWidget *positionView() const { return m_positions; }
    EntrustDetailFilterBar *orderFilterBar() const { return m_orderBar; }
    LeftGuideWidget *guide() const { return m_guide; }
    QStackedWidget *stack() const { return m_stack; }
    NewStock *newStockPage() const { return m_newStock; }
    NewBond *newBondPage() const { return m_newBond; }
    DistributeNumberSearchForm *distributeNumberPage() const { return m_distribute; }
    LottertSearchForm *lotteryPage() const { return m_lottery; }
    MulTransactionModel *overviewModel() const { return m_overview.get(); }

public slots:
    void slotGuideTypeChanged(int type);
    void slotQueryFund(QString fundAccount);
    void slotSecurityIdSelected(QString fundAccount, QString securityId, QString side, double price);

private:
    LeftGuideWidget *m_guide = nullptr;
    QStackedWidget *m_stack = nullptr;
    QWidget *m_tradePage = nullptr;
    TradeWidget *m_trade = nullptr;
    QTabWidget *m_tabs = nullptr;
    PositionDetailWidget *m_positions = nullptr;
    EntrustDetailFilterBar *m_orderBar = nullptr;
    EntrustDetailWidget *m_orders = nullptr;
    DealDetailWidget *m_deals = nullptr;
    AlgoTaskDetailFilter *m_algoFilter = nullptr;
    AlgoTaskDetailWidget *m_algoTasks = nullptr;
    NewStock *m_newStock = nullptr;
    NewBond *m_newBond = nullptr;
    DistributeNumberSearchForm *m_distribute = nullptr;
    LottertSearchForm *m_lottery = nullptr;
    std::unique_ptr<MulTransactionModel> m_overview;
    HVTableView *m_overviewTable = nullptr;
};

} // namespace multiacctdesk
