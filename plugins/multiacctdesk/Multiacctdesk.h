#pragma once

#include <VexBaseWidgets.h>

namespace multiacctdesk {

class MulAccountTradeControllor;
class MulAccountTransWidget;

// The desk's module page, created by the client from its meta-type id "Multiacctdesk".
class Multiacctdesk : public VexBaseWidgets
{
    Q_OBJECT

public:
    explicit Multiacctdesk(QWidget *parent = nullptr);
    // Meta-type copies share nothing real: the base builds a fresh page, the pointers are copied as they are.
    Multiacctdesk(const Multiacctdesk &other);
    ~Multiacctdesk() override;

    void Initialize() override;

    MulAccountTradeControllor *controllerObject() const { return m_controller; }
    MulAccountTransWidget *desk() const { return m_desk; }

    // Registers the page type under "Multiacctdesk"; returns its meta-type id.
    static int registerPageType();

private:
    MulAccountTradeControllor *m_controller = nullptr;
    MulAccountTransWidget *m_desk = nullptr;
};

} // namespace multiacctdesk
