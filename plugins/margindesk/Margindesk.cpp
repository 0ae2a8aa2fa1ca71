/*
 * Assembles the credit trading page in two stages. The constructor only sets the title; Initialize
 * creates the controller and the desk widget, primes the backstage with contract updates and
 * passes two backstage signals on as the page's own.
 */
#include "Margindesk.h"

#include "MargindeskBackstage.h"
#include "MargindeskControllor.h"
#include "MargindeskWidget.h"

#include <MessageIdentifiers.h>

#include <QMetaType>
#include <QVBoxLayout>

namespace margindesk {

Margindesk::Margindesk(QWidget *parent)
    : VexBaseWidgets(parent)
{
    SetTitle(QStringLiteral("信用交易"));
}

Margindesk::Margindesk(const Margindesk &other)
    : VexBaseWidgets(other)
    , m_desk(other.m_desk)
    , m_controller(other.m_controller)
{
}

Margindesk::~Margindesk() = default;

void Margindesk::Initialize()
{
    // The controller pointer doubles as the "already initialized" mark, so a repeated call adds no
    // second layout or connection.
    if (m_controller)
        return;
    m_controller = new MargindeskControllor(QStringLiteral("Margindesk"), this);
    m_desk = new MargindeskWidget(this);
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(5, 7, 8, 5);
    layout->addWidget(m_desk);

    // The contract seeds: financing first, then securities lending.
    MargindeskBackstage *backstage = MargindeskBackstage::GetInstance();
    // The same map is sent twice with the value replaced. The backstage worker reacts to 1 by
    // scheduling a financing refresh and ignores 2.
    QVariantMap seed;
    seed.insert(KEY_CREDIT_IDENTIFICATION, 1);
    emit backstage->contractInfoUpdated(seed);
    seed.insert(KEY_CREDIT_IDENTIFICATION, 2);
    emit backstage->contractInfoUpdated(seed);

    connect(backstage, &MargindeskBackstage::sigReLogin, this, &VexBaseWidgets::sigOpenfundAccountLogin);
    connect(backstage, &MargindeskBackstage::sigQueryFund, this, &VexBaseWidgets::sigRefreshFundAccount);
}

int Margindesk::registerPageType()
{
    // Construct (default or copy) and destruct functions, the page's size, NeedsConstruction | NeedsDestruction.
    return qRegisterMetaType<Margindesk>("Margindesk");
}

} // namespace margindesk
