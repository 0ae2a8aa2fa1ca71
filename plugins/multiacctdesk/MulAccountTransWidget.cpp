#include "MulAccountTransWidget.h"

#include "MulAccountTradeSignalCenter.h"
#include "ParamSettingWidget1.h"
#include "SplitOrderWidget.h"

#include <QVBoxLayout>

namespace multiacctdesk {

MulAccountTransWidget::MulAccountTransWidget(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("MulAccountTransWidget"));
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    m_params = new ParamSettingWidget1(this);
    m_params->setObjectName(QStringLiteral("widget_setting"));
    m_split = new SplitOrderWidget(this);
    m_split->setObjectName(QStringLiteral("widget_splitOrder"));
    m_split->setSide(1);
    layout->addWidget(m_params);
    layout->addWidget(m_split, 1);
    connect(MulAccountTradeSignalCenter::GetInstance(), &MulAccountTradeSignalCenter::sigQueryFund, this,
        &MulAccountTransWidget::slotQueryFund);
}

MulAccountTransWidget::~MulAccountTransWidget() = default;

void MulAccountTransWidget::reloadAccounts()
{
    m_split->reloadFundAccounts();
}

void MulAccountTransWidget::slotQueryFund(QString)
{
    m_split->refreshMaxOrderQty();
}

} // namespace multiacctdesk
