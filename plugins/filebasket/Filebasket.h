#pragma once

#include <VexBaseWidgets.h>

namespace filebasket {

class FBModuleControllor;
class FilebasketPanel;

// The desk's module page, created by the client from its meta-type id "Filebasket": the two-tab panel and the
// bus endpoint whose deliveries it relays, queued, to the panel.
class Filebasket : public VexBaseWidgets
{
    Q_OBJECT

public:
    explicit Filebasket(QWidget *parent = nullptr);
    // Meta-type copies share nothing real: the base builds a fresh page, the pointers are copied as they are.
    Filebasket(const Filebasket &other);
    ~Filebasket() override;

    void Initialize() override;

    FBModuleControllor *controllerObject() const { return controller; }
    FilebasketPanel *panelWidget() const { return panel; }

    // Registers the page type under "Filebasket"; returns its meta-type id.
    static int registerPageType();

private:
    void initGuiData();
    void InitConnections();

    FBModuleControllor *controller = nullptr;
    FilebasketPanel *panel = nullptr;
};

} // namespace filebasket
