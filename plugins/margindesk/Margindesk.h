#pragma once

#include <VexBaseWidgets.h>

namespace margindesk {

class MargindeskControllor;
class MargindeskWidget;

// The desk's module page, created by the client from its meta-type id "Margindesk".
class Margindesk : public VexBaseWidgets
{
    Q_OBJECT

public:
    explicit Margindesk(QWidget *parent = nullptr);
    // Meta-type copies share nothing real: the base builds a fresh page, the pointers are copied as they are.
    Margindesk(const Margindesk &other);
    ~Margindesk() override;

    void Initialize() override;

    MargindeskControllor *controllerObject() const { return m_controller; }
    MargindeskWidget *desk() const { return m_desk; }

    // Registers the page type under "Margindesk"; returns its meta-type id.
    static int registerPageType();

private:
    MargindeskWidget *m_desk = nullptr;
    MargindeskControllor *m_controller = nullptr;
};

} // namespace margindesk
