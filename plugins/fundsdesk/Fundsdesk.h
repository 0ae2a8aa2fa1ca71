#pragma once

#include <VexBaseWidgets.h>

class FundsdeskControllor;
class FundsdeskWidget;

// The fund transfer desk's module page, created by the client from its meta-type id "Fundsdesk".
class Fundsdesk : public VexBaseWidgets
{
    Q_OBJECT

public:
    explicit Fundsdesk(QWidget *parent = nullptr);
    // Meta-type copies share nothing real: the base builds a fresh page, the pointers are copied as they are.
    Fundsdesk(const Fundsdesk &other);
    ~Fundsdesk() override;

    void Initialize() override;

    FundsdeskControllor *controllerObject() const { return controller; }
    FundsdeskWidget *desk() const { return deskWidget; }

    // Registers the page type under "Fundsdesk"; returns its meta-type id.
    static int registerPageType();

private:
    FundsdeskWidget *deskWidget = nullptr;
    FundsdeskControllor *controller = nullptr;
};
