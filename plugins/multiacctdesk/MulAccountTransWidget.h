#pragma once

#include <QString>
#include <QWidget>

#include <memory>

class HVTableView;
class QStackedWidget;

namespace multiacctdesk {

class DistributeNumberSearchForm;
class LeftGuideWidget;
class LottertSearchForm;
class MulTransactionModel;
class NewBond;
class NewStock;
class ParamSettingWidget1;
class SplitOrderWidget;

// The desk's main widget: the navigation guide beside a stack of work pages. Page 0 is the trade page (so far
// the order parameters over the account split table of the buy side); the new-issue pages join the stack the
// first time the guide asks for them and are kept from then on.
class MulAccountTransWidget : public QWidget
{
    Q_OBJECT

public:
    explicit MulAccountTransWidget(QWidget *parent = nullptr);
    ~MulAccountTransWidget() override;

    void reloadAccounts();

    ParamSettingWidget1 *paramSetting() const { return m_params; }
    SplitOrderWidget *splitOrder() const { return m_split; }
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

private:
    LeftGuideWidget *m_guide = nullptr;
    QStackedWidget *m_stack = nullptr;
    QWidget *m_tradePage = nullptr;
    ParamSettingWidget1 *m_params = nullptr;
    SplitOrderWidget *m_split = nullptr;
    NewStock *m_newStock = nullptr;
    NewBond *m_newBond = nullptr;
    DistributeNumberSearchForm *m_distribute = nullptr;
    LottertSearchForm *m_lottery = nullptr;
    std::unique_ptr<MulTransactionModel> m_overview;
    HVTableView *m_overviewTable = nullptr;
};

} // namespace multiacctdesk
