/*
 * Builds the desk page in Initialize: the widget tree first, then the two signal links, then the
 * bus endpoint and last the first data request, so that the endpoint is in place before anything
 * is asked for. The page hands host texts to the desk and passes the hub's outgoing texts on
 * through its own signal.
 */
#include "Algodesk.h"

#include "AlgodeskControllor.h"
#include "AlgodeskSignalCenter.h"
#include "AlgodeskWidget.h"

#include <QMetaType>
#include <QVBoxLayout>

namespace algodesk {

Algodesk::Algodesk(QWidget *parent) : VexBaseWidgets(parent)
{
    SetTitle(QStringLiteral("算法交易"));
}

Algodesk::Algodesk(const Algodesk &other)
    : VexBaseWidgets(other)
    , m_desk(other.m_desk)
    , m_controller(other.m_controller)
{
}

Algodesk::~Algodesk() = default;

void Algodesk::Initialize()
{
    // The controller doubles as the mark that the page is built; a second call would otherwise add
    // another desk and endpoint.
    if (m_controller)
        return;
    m_desk = new AlgodeskWidget(this);
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(5, 7, 8, 5);
    layout->addWidget(m_desk);
    connect(this, &VexBaseWidgets::signalReceiveInfoFromModule, m_desk, &AlgodeskWidget::slotOnSendInfoToModule,
        Qt::QueuedConnection);
    connect(AlgodeskSignalCenter::GetInstance(), &AlgodeskSignalCenter::signalSendInfoToModule, this,
        &VexBaseWidgets::signalSendInfoToModule);
    m_controller = new AlgodeskControllor(QStringLiteral("Algodesk"), this);
    m_desk->initialLoad();
}

int Algodesk::registerPageType()
{
    // Construct (default or copy) and destruct functions, the page's size, NeedsConstruction | NeedsDestruction.
    return qRegisterMetaType<Algodesk>("Algodesk");
}

} // namespace algodesk
