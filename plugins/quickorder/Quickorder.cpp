/*
 * Gives the client its module page: registerPageType makes the class constructible from a
 * meta-type id, and Initialize later fills the page. On a page built by the default constructor,
 * controller and deskWidget stay null until Initialize has run.
 */
#include "Quickorder.h"

#include "QuickorderController.h"
#include "QuickorderSignalCenter.h"
#include "QuickorderWidget.h"

#include <QMetaType>
#include <QVBoxLayout>

Quickorder::Quickorder(QWidget *parent)
    : VexBaseWidgets(parent)
{
    SetTitle(QStringLiteral("Kalmora快手"));
}

Quickorder::Quickorder(const Quickorder &other)
    : VexBaseWidgets(other)
    , controller(other.controller)
    , deskWidget(other.deskWidget)
{
}

Quickorder::~Quickorder() = default;

void Quickorder::Initialize()
{
    connect(this, &VexBaseWidgets::sigT0ParamChanged, QuickorderSignalCenter::GetInstance(),
        &QuickorderSignalCenter::sig_T0ParamChanged);
    // Controller and desk are children of the page and go with it; a second Initialize call would
    // build another pair.
    controller = new QuickorderController(QStringLiteral("Quickorder"), this);
    deskWidget = new QuickorderWidget(this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(deskWidget);
    layout->setSpacing(0);
    layout->setContentsMargins(5, 7, 8, 5);
    setLayout(layout);
}

int Quickorder::registerPageType()
{
    // Construct (default or copy) and destruct functions, the page's size, NeedsConstruction | NeedsDestruction.
    return qRegisterMetaType<Quickorder>("Quickorder");
}
