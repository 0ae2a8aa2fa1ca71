#pragma once

#include <QWidget>

class AlgoTaskDetailFilter;
class AlgoTaskDetailWidget;
class DealDetailWidget;
class EntrustDetailFilterBar;
class EntrustDetailWidget;
class HVTableView;
class PositionDetailWidget;
class QSpacerItem;
class QSplitter;
class QTabWidget;
class QToolButton;
class QVBoxLayout;

namespace margindesk {

class FinancingLiabilitiesWidget;
class FundAccountModel;
class FundAccountWidget;
class LeftGuideWidget;
class MarginDebtWidget;
class MarginSymbolWidget;
class SubjectInfoWidget;
class TradeWidget;

// The margin desk: the guide tree on the left, the trade page stack, and on the right the detail tabs above the
// credit balance panel and the fund overview. Guide clicks go to the trade stack or to a tab; a tab's view is
// built the first time the tab is shown.
class MargindeskWidget : public QWidget
{
    Q_OBJECT
public:
    explicit MargindeskWidget(QWidget *parent = nullptr);
    ~MargindeskWidget() override;

    // Read access for the desk and its tests.
    LeftGuideWidget *guide() const { return m_guide; }
    TradeWidget *trade() const { return m_trade; }
    QTabWidget *tabs() const { return m_tabs; }
    EntrustDetailFilterBar *entrustFilterBar() const { return m_entrustFilterBar; }
    FinancingLiabilitiesWidget *financingView() const { return m_financing; }
    MarginDebtWidget *marginDebtView() const { return m_marginDebt; }
    EntrustDetailWidget *entrustView() const { return m_entrust; }
    int guideWidth() const { return m_guideWidth; }
    QSplitter *tradeSplitter() const { return m_splitter; }

public slots:
    void slotSymbolSelected(QString fundAccount, QString symbol, QString side, double price);
    void slotLeftGuideChanged(int index);
    void slotTabWidgetCurrentIndexChanged(int index);
    void slotQueryFund(QString fundAccount);
    void slotHideLeftGuide();

private:
    void buildForm();
    QWidget *placeholder(const QString &name);

    PositionDetailWidget *m_position = nullptr;
    EntrustDetailWidget *m_entrust = nullptr;
    DealDetailWidget *m_deal = nullptr;
    FinancingLiabilitiesWidget *m_financing = nullptr;
    MarginDebtWidget *m_marginDebt = nullptr;
    AlgoTaskDetailWidget *m_algoTasks = nullptr;
    AlgoTaskDetailFilter *m_algoFilter = nullptr;
    SubjectInfoWidget *m_subjects = nullptr;
    MarginSymbolWidget *m_marginSymbols = nullptr;
    EntrustDetailFilterBar *m_entrustFilterBar = nullptr;
    bool m_guideShown = true;
    QSpacerItem *m_guideSpacer = nullptr;
    int m_guideWidth = 182;

    QSplitter *m_outerSplitter = nullptr;
    QSplitter *m_splitter = nullptr;
    QSplitter *m_rightSplitter = nullptr;
    QWidget *m_guideManage = nullptr;
    QVBoxLayout *m_guideLayout = nullptr;
    QWidget *m_guideTitle = nullptr;
    QToolButton *m_hideButton = nullptr;
    LeftGuideWidget *m_guide = nullptr;
    TradeWidget *m_trade = nullptr;
    QTabWidget *m_tabs = nullptr;
    FundAccountWidget *m_fund = nullptr;
    HVTableView *m_fundTable = nullptr;
};

} // namespace margindesk
