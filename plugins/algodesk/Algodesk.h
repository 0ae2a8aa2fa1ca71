#pragma once

#include <VexBaseWidgets.h>

namespace algodesk {

class AlgodeskControllor;
class AlgodeskWidget;

// The desk's module page, created by the client from its meta-type id "Algodesk".
class Algodesk : public VexBaseWidgets
{
    Q_OBJECT

public:
    explicit Algodesk(QWidget *parent = nullptr);
    // Meta-type copies share nothing real: the base builds a fresh page, the pointers are copied as they are.
    Algodesk(const Algodesk &other);
    ~Algodesk() override;

    void Initialize() override;

    AlgodeskWidget *desk() const { return m_desk; }
    AlgodeskControllor *controllerObject() const { return m_controller; }

    // Registers the page type under "Algodesk"; returns its meta-type id.
    static int registerPageType();

private:
    AlgodeskWidget *m_desk = nullptr;
    AlgodeskControllor *m_controller = nullptr;
};

} // namespace algodesk
