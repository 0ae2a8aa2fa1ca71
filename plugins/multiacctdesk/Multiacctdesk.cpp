#include "Multiacctdesk.h"

#include "MulAccountTradeControllor.h"
#include "MulAccountTradeSignalCenter.h"
#include "MulAccountTransWidget.h"

#include <QMetaType>
#include <QVBoxLayout>

namespace multiacctdesk {

Multiacctdesk::Multiacctdesk(QWidget *parent)
    : VexBaseWidgets(parent)
{
    SetTitle(QStringLiteral("多账户交易"));
}

Multiacctdesk::Multiacctdesk(const Multiacctdesk &other)
    : VexBaseWidgets(other)
    , m_controller(other.m_controller)
    , m_desk(other.m_desk)
{
}

Multiacctdesk::~Multiacctdesk() = default;

void Multiacctdesk::Initialize()
{
    if (m_controller)
        return;
    m_controller = new MulAccountTradeControllor(QStringLiteral("Multiacctdesk"), this);
    m_desk = new MulAccountTransWidget(this);
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(5, 7, 8, 5);
    layout->addWidget(m_desk);
    m_desk->reloadAccounts();
    MulAccountTradeSignalCenter *hub = MulAccountTradeSignalCenter::GetInstance();
    connect(hub, &MulAccountTradeSignalCenter::sigReLogin, this, &VexBaseWidgets::sigOpenfundAccountLogin);
    connect(hub, &MulAccountTradeSignalCenter::sigQueryFund, this, &VexBaseWidgets::sigRefreshFundAccount);
}

int Multiacctdesk::registerPageType()
{
    // Construct (default or copy) and destruct functions, the page's size, NeedsConstruction | NeedsDestruction.
    return qRegisterMetaType<Multiacctdesk>("Multiacctdesk");
}

} // namespace multiacctdesk
