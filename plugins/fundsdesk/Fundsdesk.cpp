/*
 * Assembles the desk page: Initialize creates the bus controller, the signal hub and the visible
 * widget, and registerPageType makes the page known to Qt's meta-type system.
 */
#include "Fundsdesk.h"

#include "FundsdeskControllor.h"
#include "FundsdeskSignalCenter.h"
#include "FundsdeskWidget.h"

#include <QMetaType>
#include <QVBoxLayout>

Fundsdesk::Fundsdesk(QWidget *parent)
    : VexBaseWidgets(parent)
{
}

Fundsdesk::Fundsdesk(const Fundsdesk &other)
    : VexBaseWidgets(other)
    , deskWidget(other.deskWidget)
    , controller(other.controller)
{
}

Fundsdesk::~Fundsdesk() = default;

// Until this has run, controllerObject() and desk() return null. Both objects are children of the
// page and are destroyed with it.
void Fundsdesk::Initialize()
{
    controller = new FundsdeskControllor(QStringLiteral("Fundsdesk"), this);
    FundsdeskSignalCenter::GetInstance();
    deskWidget = new FundsdeskWidget(this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(deskWidget, 0);
    layout->setSpacing(0);
    layout->setContentsMargins(5, 7, 8, 5);
    setLayout(layout);
}

int Fundsdesk::registerPageType()
{
    return qRegisterMetaType<Fundsdesk>("Fundsdesk");
}
