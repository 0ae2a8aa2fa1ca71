/*
 * Holds the state of one code edit and hands out its two remembered symbols by reference, so that
 * the caller can compare, set and clear them directly. Writing through those references emits
 * nothing; the caller has to emit the matching signal.
 */
#include "SecurityTool.h"

SecurityTool::SecurityTool(QObject *parent)
    : QObject(parent)
{
}

SecurityTool::SecurityTool(bool autoClear, QObject *parent)
    : QObject(parent)
    , m_autoClear(autoClear)
{
}

SecurityTool::SecurityTool(bool autoClear, bool flag, QObject *parent)
    : QObject(parent)
    , m_autoClear(autoClear)
    , m_flag(flag)
{
}

SecurityTool::~SecurityTool() = default;

bool SecurityTool::filter(const TSMdcSecurityInfoField &) const
{
    return true;
}

bool SecurityTool::autoClear() const
{
    return m_autoClear;
}

void SecurityTool::setAutoClear(bool on)
{
    m_autoClear = on;
}

bool SecurityTool::enableAllEtfCode() const
{
    return m_enableAllEtfCode;
}

void SecurityTool::setEnableAllEtfCode(bool on)
{
    m_enableAllEtfCode = on;
}

bool SecurityTool::flag() const
{
    return m_flag;
}

QString &SecurityTool::changedSymbol()
{
    return m_changedSymbol;
}

QString &SecurityTool::editedSymbol()
{
    return m_editedSymbol;
}

void SecurityTool::slotActivited(QString text)
{
    // A candidate equal to the remembered one is not announced again.
    if (m_editedSymbol.isEmpty() || m_editedSymbol != text) {
        // Stored before the signal, so a slot that reads the edited symbol sees the new text.
        m_editedSymbol = text;
        emit securityEdited(text);
    }
}
