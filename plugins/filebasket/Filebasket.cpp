/*
 * Builds the desk page in steps and links its bus endpoint to its panel. The constructor only sets
 * the title; Initialize creates the panel and the controller, connects them and then lets
 * deliveries begin. Data runs one way here, from the controller's signals through queued
 * connections to signals of the panel, which passes them on to its tabs.
 */
#include "Filebasket.h"

#include "FBModuleControllor.h"
#include "FilebasketPanel.h"

#include <QMetaType>
#include <QVBoxLayout>

namespace filebasket {

Filebasket::Filebasket(QWidget *parent)
    : VexBaseWidgets(parent)
{
    SetTitle(QStringLiteral("文件组合交易"));
}

// Registering the page as a meta-type calls for a copy constructor, which QObject types do not
// have by themselves.
Filebasket::Filebasket(const Filebasket &other)
    : VexBaseWidgets(other)
    , controller(other.controller)
    , panel(other.panel)
{
}

Filebasket::~Filebasket() = default;

// Until this has run, controllerObject and panelWidget return null.
void Filebasket::Initialize()
{
    // The panel and the controller must both exist before InitConnections, which uses them as
    // receiver and sender.
    initGuiData();
    controller = new FBModuleControllor(QStringLiteral("Filebasket"), this);
    InitConnections();
    // Registered only now that every relay exists, so no delivery finds a missing connection.
    controller->Init();
    // Comes last, so that an automatic start finds the relays and the controller ready for the
    // replies it causes.
    panel->autoStart();
}

void Filebasket::initGuiData()
{
    panel = new FilebasketPanel(this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(panel);
    layout->setSpacing(0);
    layout->setContentsMargins(5, 7, 8, 5);
    setLayout(layout);
}

void Filebasket::InitConnections()
{
    // The controller emits on the bus dispatcher thread; the panel lives on the GUI thread.
    constexpr auto queued = Qt::QueuedConnection;
    // Signal is connected to signal: the panel re-emits the map on its own thread, and the queued
    // call carries a copy of the argument.
    connect(controller, &FBModuleControllor::signalAlgoTaskReply, panel, &FilebasketPanel::signalAlgoTaskReply, queued);
    connect(controller, &FBModuleControllor::signalAlgoOperateReply, panel, &FilebasketPanel::signalAlgoOperateReply,
        queued);
    connect(controller, &FBModuleControllor::signalAlgoTaskUpdated, panel, &FilebasketPanel::signalAlgoUpdated, queued);
    connect(controller, &FBModuleControllor::signalContractReply, panel, &FilebasketPanel::signalContractReply, queued);
    connect(controller, &FBModuleControllor::signalQuotaReply, panel, &FilebasketPanel::signalQuotaReply, queued);
    connect(controller, &FBModuleControllor::signalExecutionUpdated, panel, &FilebasketPanel::signalExecutionUpdated,
        queued);
    connect(controller, &FBModuleControllor::signalFundUpdated, panel, &FilebasketPanel::signalFundUpdated, queued);
    connect(
        controller, &FBModuleControllor::signalPositionUpdated, panel, &FilebasketPanel::signalPositionUpdated, queued);
    // The hot key comes from the page itself, not the controller; queued, it is handled after the
    // key's own event processing has returned.
    connect(this, &VexBaseWidgets::signalHotKeyDown, panel, &FilebasketPanel::signalHotKeyDown, queued);
}

int Filebasket::registerPageType()
{
    // Registering the same type again yields the same id, so repeated calls do no harm. The name
    // is given without the namespace.
    return qRegisterMetaType<Filebasket>("Filebasket");
}

} // namespace filebasket
