/*
 * Puts the lending limit model on the shared list page and ties it to the account choice and the
 * backstage. The refresh button only sends queries; new data comes in separately through
 * updateMarginSymbolModel and replaces the table. The account choice narrows the rows already held
 * and sends nothing.
 */
#include "MarginSymbolWidget.h"

#include "CreditQueries.h"

#include <HVCommonDelegate.h>
#include <HVHorizontalHeaderView.h>
#include <HVTableView.h>
#include <VexBusinessData.h>

#include <QComboBox>
#include <QPushButton>

namespace margindesk {

MarginSymbolWidget::MarginSymbolWidget(QWidget *parent)
    : CreditListWidget(QStringLiteral("MarginSymbolWidget"), QSize(852, 336), QStringLiteral("资金账户："),
        QStringLiteral("comboBoxFundAccount"), QStringLiteral("margin_symbol"),
        { QStringLiteral("序号"), QStringLiteral("资金账号"), QStringLiteral("证券代码"), QStringLiteral("证券名称"),
            QStringLiteral("市场类别"), QStringLiteral("可融券数量"), QStringLiteral("含到期可融券数量"),
            QStringLiteral("开始日期"), QStringLiteral("结束日期"), QStringLiteral("融券卖出头寸类型") },
        parent)
{
    auto *header = new HVHorizontalHeaderView(-1, nullptr);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Columns 0, 5 and 6 are aligned as MarginSymbolModel::data() aligns their cells, so a moved
    // column needs a change in both places.
    header->setColumnAlignment(0, int(Qt::AlignHCenter | Qt::AlignVCenter));
    header->setColumnAlignment(5, int(Qt::AlignRight | Qt::AlignVCenter));
    header->setColumnAlignment(6, int(Qt::AlignRight | Qt::AlignVCenter));
    m_model = new MarginSymbolModel(this);
    setPageModel(m_model, header, new HVCommonDelegate(-1, nullptr));
    form.table->setSelectionBehavior(QAbstractItemView::SelectRows);
    form.table->setSelectionMode(QAbstractItemView::NoSelection);
    // This entry must stay at index 0, which slotCmbBoxFundAccount reads as no filter.
    choice()->addItem(QStringLiteral("全部"));
    for (const QString &account : VexBusinessData::GetInstance()->GetCreditFundAccounts())
        choice()->addItem(account);
    for (int column = 0; column < m_model->columnCount(); ++column)
        form.table->setColumnWidth(column, column == 5 || column == 6 ? 120 : column == 9 ? 130 : 80);
    connect(btnSelect, &QPushButton::clicked, this, &MarginSymbolWidget::slotBtnSelectClicked);
    // Connected after the entries are added, so filling the box does not run the slot; the call at
    // the end of the constructor sets the first filter.
    connect(choice(), QOverload<int>::of(&QComboBox::currentIndexChanged), this,
        &MarginSymbolWidget::slotCmbBoxFundAccount);
    // A queued table is handled from the event loop in this widget's thread, even if the signal is
    // emitted in another one.
    connect(MargindeskBackstage::GetInstance(), &MargindeskBackstage::updateMarginSymbolModel, this,
        &MarginSymbolWidget::slotUpdateMarginSymbols, Qt::QueuedConnection);
    m_model->loadFromStore();
    slotCmbBoxFundAccount();
}

MarginSymbolWidget::~MarginSymbolWidget()
{
    // Called here while the model still exists: it is a child of this widget and is deleted later,
    // in the QObject destructor.
    releasePage();
}

void MarginSymbolWidget::slotBtnSelectClicked()
{
    // One query goes out per credit account, whichever account is chosen in the box.
    for (const QString &account : VexBusinessData::GetInstance()->GetCreditFundAccounts())
        credit::sendLendingLimitQuery(account);
}

void MarginSymbolWidget::slotBtnLoadOutClicked()
{
    slotBtnRecordClicked();
}

void MarginSymbolWidget::slotCmbBoxFundAccount()
{
    // Below 1 covers both the first entry and -1, the index of a box with no current entry.
    m_model->setFundAccountFilter(choice()->currentIndex() < 1 ? QString() : choice()->currentText());
}

void MarginSymbolWidget::slotUpdateMarginSymbols(QVariant data)
{
    m_model->setMarginSymbols(data);
}

} // namespace margindesk
