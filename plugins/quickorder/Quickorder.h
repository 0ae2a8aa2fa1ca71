#pragma once

#include <VexBaseWidgets.h>

class QuickorderController;
class QuickorderWidget;

// The desk's module page, created by the client from its meta-type id "Quickorder".
class Quickorder : public VexBaseWidgets
{
    Q_OBJECT

public:
    explicit Quickorder(QWidget *parent = nullptr);
    // Meta-type copies share nothing real: the base builds a fresh page, the pointers are copied as they are.
    Quickorder(const Quickorder &other);
    ~Quickorder() override;

    void Initialize() override;

    QuickorderController *controllerObject() const { return controller; }
    QuickorderWidget *desk() const { return deskWidget; }

    // Registers the page type under "Quickorder"; returns its meta-type id.
    static int registerPageType();

private:
    QuickorderController *controller = nullptr;
    QuickorderWidget *deskWidget = nullptr;
};
